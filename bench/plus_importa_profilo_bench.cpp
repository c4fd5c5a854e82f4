// The add-on's import of a main-program profile: every table of a profile of 1,000 tables
// (a few rows each) becomes a collection, as "Importa Tutte le Collezioni" does. Target:
// the whole import of 1,000 tables within 2 s (the profile's schema is read once, and all
// tables are written in one transaction). schema_ms is the part spent reading the schema.

#include "platform/dao.h"
#include "plus/ambiente.h"
#include "plus/importazioni.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kConnect = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=");

// A profile of n tables shaped like the main program's: id, data columns, insertion date.
QString profilo(const QString& cartella, int n) {
    const QString path = cartella + QStringLiteral("/profilo_%1.dat").arg(n);
    dao::Database db = dao::DBEngine::CreateDatabase(path, kConnect);
    for (int t = 0; t < n; ++t) {
        using namespace dao;
        TableDef td(QStringLiteral("Collezione %1").arg(t));
        FieldDef id = td.CreateField("id", dbLong);
        id.Attributes = dbAutoIncrField;
        td.Append(id);
        for (const char* nome : {"titolo", "autore", "note"}) {
            FieldDef f = td.CreateField(nome, dbText);
            f.AllowZeroLength = true;
            td.Append(f);
        }
        td.Append(td.CreateField("prezzo", dbDouble));
        td.Append(td.CreateField("letto", dbBoolean));
        td.Append(td.CreateField("data_inserimento", dbDate));
        db.AppendTableDef(td);
        for (int r = 0; r < 3; ++r)
            db.Execute(QStringLiteral("insert into [%1] (titolo, autore, note, prezzo, letto, "
                                      "data_inserimento) values (?, ?, ?, ?, ?, ?)")
                           .arg(td.Name),
                       {QStringLiteral("Titolo %1").arg(r), QStringLiteral("Autore"), QString(),
                        1234567.891 + r, r % 2 == 0, QDate(2020, 1, 2)});
    }
    db.Close();
    return path;
}

void BM_ImportaTutteLeTabelle(benchmark::State& state) {
    const int n = int(state.range(0));
    QTemporaryDir cartella;
    const QString sorgente = profilo(cartella.path(), n);
    int giro = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString archivio = cartella.path() + QStringLiteral("/plus_%1.pls").arg(giro++);
        CreaDatabaseCollezioni(archivio, QStringLiteral("KwNoTe53"));
        ApriDatabase(archivio, QStringLiteral("KwNoTe53"));
        state.ResumeTiming();

        // As the import window does: the schema once, then each table.
        dao::Database db = ApriProfiloDaImportare(sorgente, QString());
        QElapsedTimer cronometro;
        cronometro.start();
        const std::vector<dao::TableDef> schema = SchemaProfilo(db);
        state.counters["schema_ms"] = double(cronometro.elapsed());
        QStringList tabelle;
        for (const dao::TableDef& t : schema)
            tabelle << t.Name;
        int fatte = 0;
        ImportaTabelleVelmora(
            db, schema, tabelle, [](const QString&) {},
            [&](const Collezione& c) { fatte += c.id > 0; });
        db.Close();
        if (fatte != n)
            state.SkipWithError("not every table became a collection");

        state.PauseTiming();
        ChiudiDatabase();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportaTutteLeTabelle)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
