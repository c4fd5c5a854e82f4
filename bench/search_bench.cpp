// Searching 100,000 records: the builder and the record layer against the same SQL stepped
// through the bare SQLite C API (with the layer's LIKE and collation registered), and the
// result grid shown over a 100,000-row result against the query that produced it.
// Targets: layer / bare API <= 1.5; grid / query <= 2.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/statologin.h"
#include "search/elaborasql.h"
#include "search/modellorisultati.h"
// The layer's own LIKE and collation, registered on the bare connection too.
#include "platform/dao_p.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRighe = 100000;

// A profile whose films collection holds 100,000 records; one in ten plots speaks of red
// without blue.
struct Profilo {
    QTemporaryDir dir;
    QString path;
    Profilo() {
        qputenv("VELMORA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("bench.dat");
        path = PercorsoProgramma + FileUtenteCorrente;
        CreaDatabaseUtente(path, QString());
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        CreaTabellaCollezione(colFilm, NomeCollezione(colFilm));
        dao::Transaction t(DatabaseCorrente);
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colFilm));
        const QString trame[] = {QStringLiteral("Un amore rosso nella notte"),
                                 QStringLiteral("Rosso e blu"),
                                 QStringLiteral("Una storia qualsiasi di gente comune")};
        for (int i = 0; i < kRighe; ++i) {
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film numero %1").arg(i);
            rs->Fields(QStringLiteral("regista")) = QStringLiteral("Regista %1").arg(i % 500);
            rs->Fields(QStringLiteral("anno")) = 1900 + i % 120;
            rs->Fields(QStringLiteral("genere")) = i % 11;
            rs->Fields(QStringLiteral("trama")) = trame[i % 10 == 0 ? 0 : i % 10 == 1 ? 1 : 2];
            rs->Update();
        }
        t.Commit();
    }
    ~Profilo() { DatabaseCorrente.Close(); }
};

Profilo& profilo() {
    static Profilo p;
    return p;
}

dao::TableDef definizione() {
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Name == NomeCollezione(colFilm))
            return td;
    return dao::TableDef();
}

SqlParametrico query(const char* colonna, const char* testo) {
    RichiestaRicerca r;
    r.criteri = {{QString::fromUtf8(colonna), QString::fromUtf8(testo)}};
    r.ordina = QStringLiteral("titolo");
    return ElaboraSql(definizione(), r);
}

// Range 0: one plot in ten found; range 1: every record found.
SqlParametrico caso(int64_t tutti) {
    return tutti ? query("titolo", "film") : query("trama", "+rosso -blu");
}

void BM_RicercaStrato(benchmark::State& state) {
    profilo();
    int righe = 0;
    for (auto _ : state) {
        auto rs = EseguiRicerca(DatabaseCorrente, caso(state.range(0)));
        rs->MoveLast();
        rs->MoveFirst();
        righe = rs->RecordCount();
    }
    state.counters["righe"] = righe;
}
BENCHMARK(BM_RicercaStrato)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RicercaApiC(benchmark::State& state) {
    const QString path = profilo().path;
    const SqlParametrico q = caso(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    dao::detail::registerFunctions(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &s, nullptr);
    std::vector<QByteArray> testi; // kept alive while bound
    for (int i = 0; i < q.valori.size(); ++i) {
        const QVariant& v = q.valori[i];
        if (v.typeId() == QMetaType::QString) {
            testi.push_back(v.toString().toUtf8());
            sqlite3_bind_text(s, i + 1, testi.back().constData(), int(testi.back().size()),
                              SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        }
    }
    int righe = 0;
    for (auto _ : state) {
        righe = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++righe;
        sqlite3_reset(s);
    }
    state.counters["righe"] = righe;
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_RicercaApiC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The grid over the 100,000-row result: the model, the view, the columns sized to their
// contents and the first page painted.
void BM_Griglia(benchmark::State& state) {
    profilo();
    auto rs = EseguiRicerca(DatabaseCorrente, caso(1));
    QTreeView vista;
    vista.setUniformRowHeights(true);
    vista.setRootIsDecorated(false);
    vista.resize(600, 200);
    vista.show();
    for (auto _ : state) {
        auto* m = new ModelloRisultati(*rs, colFilm, &vista);
        vista.setModel(m);
        for (int c = 0; c < m->columnCount(); ++c)
            vista.resizeColumnToContents(c);
        vista.viewport()->repaint();
        state.PauseTiming();
        vista.setModel(nullptr);
        delete m;
        state.ResumeTiming();
    }
    state.counters["righe"] = rs->RecordCount();
}
BENCHMARK(BM_Griglia)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
