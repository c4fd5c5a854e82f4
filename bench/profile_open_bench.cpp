// Opening a protected profile and showing the first record of a large collection, cold:
// key derivation, the collection's count, its recordset and the first row, at 1,000,
// 100,000 and 1,000,000 rows. Target: the cost stays nearly flat with the size (under
// half a second at 1,000,000 rows) and the process's peak memory under 64 MiB.
// `bench_profile_open_bench --open-once FILE` runs one open in a process of its own and
// prints its peak memory; the benchmark starts itself that way for the memory figure.

#include "platform/dao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

const QString kTable = QStringLiteral("Libri");
const QString kConnect = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=chiave");

dao::TableDef shape() {
    using namespace dao;
    TableDef td(kTable);
    FieldDef id = td.CreateField("id", dbLong);
    id.Attributes = dbAutoIncrField;
    td.Append(id);
    for (const char* name :
         {"titolo", "autore", "editore", "genere_libro", "collana", "immagine", "isbn", "note"}) {
        FieldDef f = td.CreateField(name, dbText);
        f.AllowZeroLength = true;
        td.Append(f);
    }
    td.Append(td.CreateField("anno", dbInteger));
    td.Append(td.CreateField("pagine", dbLong));
    td.Append(td.CreateField("prezzo", dbDouble));
    td.Append(td.CreateField("letto", dbBoolean));
    td.Append(td.CreateField("giudizio", dbInteger));
    FieldDef memo = td.CreateField("riassunto", dbMemo);
    memo.AllowZeroLength = true;
    td.Append(memo);
    td.Append(td.CreateField("data_inserimento", dbDate));
    return td;
}

QString fixturePath(int rows) {
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    QString& path = made[rows];
    if (!path.isEmpty())
        return path;
    path = dir.path() + QStringLiteral("/libri_%1.dat").arg(rows);
    dao::Database db = dao::DBEngine::CreateDatabase(path, kConnect);
    const dao::TableDef td = shape();
    db.AppendTableDef(td);
    QStringList cols, marks;
    for (size_t i = 1; i < td.Fields.size(); ++i) {
        cols << dao::QuoteName(td.Fields[i].Name);
        marks << "?";
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(dao::QuoteName(kTable), cols.join(", "), marks.join(", "));
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 0));
    for (int done = 0; done < rows;) {
        dao::Transaction t(db);
        for (int r = 0; r < 50000 && done < rows; ++r, ++done) {
            const QVariantList v{QStringLiteral("Titolo del libro numero %1").arg(done),
                                 QStringLiteral("Autore %1").arg(done % 5000),
                                 QStringLiteral("Editore %1").arg(done % 300),
                                 QStringLiteral("Romanzo"),
                                 QStringLiteral("Collana %1").arg(done % 40),
                                 QStringLiteral("/foto/libri/%1.jpg").arg(done),
                                 QStringLiteral("978-88-%1").arg(done, 7, 10, QLatin1Char('0')),
                                 QStringLiteral("Nota breve sul libro %1").arg(done),
                                 1950 + done % 70,
                                 100 + done % 900,
                                 9.5 + done % 30,
                                 done % 2 == 0,
                                 done % 11,
                                 QStringLiteral("Un riassunto di qualche riga per il libro %1, "
                                                "come ne scrive un collezionista.")
                                     .arg(done),
                                 when.addSecs(done)};
            db.Execute(insert, v);
        }
        t.Commit();
    }
    return path;
}

// What the program does from the login to the first record shown.
void openAndShowFirst(const QString& path) {
    dao::Database db = dao::DBEngine::OpenDatabase(path, false, false, kConnect);
    benchmark::DoNotOptimize(db.CountRows(kTable));
    auto rs = db.OpenRecordset(kTable);
    for (int i = 0; i < rs->FieldCount(); ++i)
        benchmark::DoNotOptimize(rs->Fields(i).Value());
    benchmark::DoNotOptimize(rs->AbsolutePosition());
    benchmark::DoNotOptimize(rs->RecordCount());
}

double peakMiB(const QString& path) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--open-once", path});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

void BM_OpenProtectedShowFirst(benchmark::State& state) {
    const QString path = fixturePath(static_cast<int>(state.range(0)));
    for (auto _ : state)
        openAndShowFirst(path);
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMiB(path);
}

// On a profile already open: the collection's recordset opened, record 1 shown, a move by
// one, a jump to the last record and back to the first, each with its row read. Target:
// the same at every size.
void BM_RecordsetFirstNextLast(benchmark::State& state) {
    const QString path = fixturePath(static_cast<int>(state.range(0)));
    dao::Database db = dao::DBEngine::OpenDatabase(path, false, false, kConnect);
    auto show = [](dao::Recordset& rs) {
        for (int i = 0; i < rs.FieldCount(); ++i)
            benchmark::DoNotOptimize(rs.Fields(i).Value());
        benchmark::DoNotOptimize(rs.AbsolutePosition());
    };
    for (auto _ : state) {
        auto rs = db.OpenRecordset(kTable);
        show(*rs);
        rs->MoveNext();
        show(*rs);
        rs->MoveLast();
        show(*rs);
        rs->MoveFirst();
        show(*rs);
    }
}

} // namespace

BENCHMARK(BM_RecordsetFirstNextLast)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_OpenProtectedShowFirst)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
        openAndShowFirst(QString::fromLocal8Bit(argv[2]));
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.1f\n", double(usage.ru_maxrss) / 1024.0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
