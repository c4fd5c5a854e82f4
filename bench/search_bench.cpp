// Searching 100,000 and 1,000,000 films: the builder and the record layer against the same
// SQL stepped through the bare SQLite C API (with the layer's LIKE and collation registered),
// the first page of the result grid against the engine's first row, the grid shown over
// a whole result, and a whole result read row by row. Targets: layer / bare API <= 1.2 with every
// row read; first grid page / engine's first row <= 1.2; grid / query <= 2.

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

#include <map>

namespace {

// A profile whose films collection holds `righe` records; one in ten plots speaks of red
// without blue. Each size has its file; the one in use is the current database.
struct Profili {
    QTemporaryDir dir;
    std::map<int, QString> fatti;
    int corrente = 0;
    Profili() {
        qputenv("VELMORA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        InizializzaPercorsi();
    }
    ~Profili() { DatabaseCorrente.Close(); }

    QString usa(int righe) {
        QString& path = fatti[righe];
        if (corrente == righe)
            return path;
        DatabaseCorrente.Close();
        corrente = righe;
        FileUtenteCorrente = QStringLiteral("bench_%1.dat").arg(righe);
        if (!path.isEmpty()) {
            DatabaseCorrente = ApriDatabaseUtente(path, QString());
            return path;
        }
        path = PercorsoProgramma + FileUtenteCorrente;
        CreaDatabaseUtente(path, QString());
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        CreaTabellaCollezione(colFilm, NomeCollezione(colFilm));
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colFilm));
        const QString trame[] = {QStringLiteral("Un amore rosso nella notte"),
                                 QStringLiteral("Rosso e blu"),
                                 QStringLiteral("Una storia qualsiasi di gente comune")};
        for (int fatte = 0; fatte < righe;) {
            dao::Transaction t(DatabaseCorrente);
            for (int n = 0; n < 50000 && fatte < righe; ++n, ++fatte) {
                const int i = fatte;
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
        return path;
    }
};

QString profilo(int64_t righe) {
    static Profili p;
    return p.usa(int(righe));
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
    profilo(state.range(1));
    int righe = 0;
    for (auto _ : state) {
        auto rs = EseguiRicerca(DatabaseCorrente, caso(state.range(0)));
        rs->MoveLast();
        rs->MoveFirst();
        righe = rs->RecordCount();
    }
    state.counters["righe"] = righe;
}
void dimensioni(benchmark::internal::Benchmark* b) {
    for (int64_t righe : {100000, 1000000})
        for (int64_t tutti : {0, 1})
            b->Args({tutti, righe});
    b->ArgNames({"tutti", "righe"});
}

BENCHMARK(BM_RicercaStrato)->Apply(dimensioni)->Unit(benchmark::kMillisecond);

// The query's statement on a bare connection to the same file, its values bound.
struct Nuda {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::vector<QByteArray> testi; // kept alive while bound
    Nuda(const QString& path, const SqlParametrico& q) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        dao::detail::registerFunctions(db);
        sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &s, nullptr);
        testi.reserve(size_t(q.valori.size()));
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
    }
    ~Nuda() {
        sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }
};

void BM_RicercaApiC(benchmark::State& state) {
    const QString path = profilo(state.range(1));
    Nuda nuda(path, caso(state.range(0)));
    sqlite3_stmt* s = nuda.s;
    int righe = 0;
    for (auto _ : state) {
        righe = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++righe;
        sqlite3_reset(s);
    }
    state.counters["righe"] = righe;
}
BENCHMARK(BM_RicercaApiC)->Apply(dimensioni)->Unit(benchmark::kMillisecond);

// The first page of the grid: the search run, its model made and the cells of the first 30
// rows read, as the grid reads them to paint.
void BM_PrimaPagina(benchmark::State& state) {
    profilo(state.range(1));
    for (auto _ : state) {
        auto rs = EseguiRicerca(DatabaseCorrente, caso(state.range(0)));
        ModelloRisultati m(*rs, colFilm);
        for (int r = 0; r < std::min(30, m.rowCount()); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                benchmark::DoNotOptimize(m.Testo(r, c));
    }
}
BENCHMARK(BM_PrimaPagina)->Apply(dimensioni)->Unit(benchmark::kMillisecond);

// The engine's first row of the same query on the bare connection.
void BM_PrimaRigaApiC(benchmark::State& state) {
    const QString path = profilo(state.range(1));
    Nuda nuda(path, caso(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sqlite3_step(nuda.s));
        sqlite3_reset(nuda.s);
    }
}
BENCHMARK(BM_PrimaRigaApiC)->Apply(dimensioni)->Unit(benchmark::kMillisecond);

// Every value of every found row read in order, as an export of the result reads them:
// range 0 through the rows kept whole by a query, range 1 through the search's own result,
// which reads each row by its id when it is reached.
void BM_LetturaCompleta(benchmark::State& state) {
    profilo(state.range(1));
    const SqlParametrico q = caso(1);
    for (auto _ : state) {
        auto rs = state.range(0) ? EseguiRicerca(DatabaseCorrente, q)
                                 : DatabaseCorrente.OpenRecordset(q.sql, q.valori);
        for (; !rs->EOF(); rs->MoveNext())
            for (int c = 0; c < rs->FieldCount(); ++c)
                benchmark::DoNotOptimize(rs->Fields(c).Value());
    }
}
BENCHMARK(BM_LetturaCompleta)
    ->ArgsProduct({{0, 1}, {100000}})
    ->ArgNames({"ricerca", "righe"})
    ->Unit(benchmark::kMillisecond);

// The grid over the 100,000-row result: the model, the view, the columns sized to their
// contents and the first page painted.
void BM_Griglia(benchmark::State& state) {
    profilo(100000);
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
