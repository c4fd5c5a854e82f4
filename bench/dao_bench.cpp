// Recordset costs on a table shaped like the largest collection (24 columns), at 1,000
// and 100,000 rows, plain and encrypted. Targets: a move costs the same at 100,000 rows
// as at 1,000 (within 1.5x); opening 100,000 rows takes under 3x what the engine itself
// needs to list their row ids (BM_EngineRowIds).

#include "platform/dao.h"

// The header declares sqlite3_key, called in BM_EngineRowIds, only when this is defined, so the
// define has to stay above the include.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

// The space in the name means SQL text must carry it through dao::QuoteName, while OpenRecordset
// gets it bare.
const QString kTable = QStringLiteral("Ovini Prova");

// Adds up to the 24 columns as id, two texts, ten pairs of name and flag, and a date. The fill in
// fixture() binds its values by position, so a column added or moved here needs the same change
// there.
dao::TableDef shape() {
    using namespace dao;
    TableDef td(kTable);
    FieldDef id = td.CreateField("id", dbLong);
    id.Attributes = dbAutoIncrField;
    td.Append(id);
    auto text = [&](const QString& name) {
        FieldDef f = td.CreateField(name, dbText);
        f.AllowZeroLength = true;
        td.Append(f);
    };
    text("collezione");
    text("immagine");
    for (int i = 1; i <= 10; ++i) {
        text(QStringLiteral("nome_personaggio_%1").arg(i));
        td.Append(td.CreateField(QStringLiteral("posseduto_personaggio_%1").arg(i), dbBoolean));
    }
    td.Append(td.CreateField("data_inserimento", dbDate));
    return td;
}

// Path and password stay beside the open database so that BM_EngineRowIds can open a second
// connection to the same file.
struct Fixture {
    QString path;
    QString password;
    dao::Database db;
};

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// One filled file per size and protection, made on first use and kept for the run.
Fixture& fixture(int rows, bool encrypted) {
    folder(); // made before the files and so removed after them
    static std::map<std::pair<int, bool>, std::unique_ptr<Fixture>> made;
    // The slot is a reference into the map, so filling it stores the fixture. Later calls with the
    // same pair return that one object, and the benchmarks share its open database.
    auto& slot = made[{rows, encrypted}];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    Fixture& f = *slot;
    f.path = folder().path() + QStringLiteral("/bench_%1_%2.dat").arg(rows).arg(encrypted);
    f.password = encrypted ? QStringLiteral("chiave") : QString();
    const QString connect = ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=" + f.password;
    f.db = dao::DBEngine::CreateDatabase(f.path, connect);
    const dao::TableDef td = shape();
    f.db.AppendTableDef(td);
    QStringList cols, marks;
    // Starts at 1 to leave out id, which the counter fills in. That gives 23 columns and 23 marks,
    // matched by the 2 + 10 * 2 + 1 values bound for each row.
    for (size_t i = 1; i < td.Fields.size(); ++i) {
        cols << dao::QuoteName(td.Fields[i].Name);
        marks << "?";
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(dao::QuoteName(kTable), cols.join(", "), marks.join(", "));
    // One transaction spans the whole fill, so up to 100,000 inserts are committed together and
    // not one at a time.
    dao::Transaction t(f.db);
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 0));
    for (int r = 0; r < rows; ++r) {
        QVariantList v{QStringLiteral("Serie %1").arg(r),
                       QStringLiteral("/foto/serie%1.jpg").arg(r)};
        for (int i = 1; i <= 10; ++i) {
            v << QStringLiteral("Personaggio %1 della serie %2").arg(i).arg(r);
            // The flags alternate along the row and from row to row: row 0 has the even-numbered
            // ones set, row 1 the odd-numbered ones.
            v << ((r + i) % 2 == 0);
        }
        v << when.addSecs(r);
        f.db.Execute(insert, v);
    }
    t.Commit();
    return f;
}

// Argument 0 is the row count and argument 1 the encryption flag, in the order sizes() passes
// them.
int rowsOf(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}
bool encryptedOf(const benchmark::State& state) {
    return state.range(1) != 0;
}

void BM_OpenAndReadFirst(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    for (auto _ : state) {
        // Opened inside the loop, so each iteration pays for opening the recordset, reading one
        // row and releasing it again.
        auto rs = f.db.OpenRecordset(kTable);
        for (int i = 0; i < rs->FieldCount(); ++i)
            benchmark::DoNotOptimize(rs->Fields(i).Value());
    }
}

void BM_MoveNextAll(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    auto rs = f.db.OpenRecordset(kTable);
    for (auto _ : state) {
        rs->MoveFirst();
        while (!rs->EOF())
            rs->MoveNext();
    }
    // An iteration is a whole walk, so counting rows as items gives a rate per move that can be
    // compared between the two sizes.
    state.SetItemsProcessed(state.iterations() * rs->RecordCount());
}

// The entry window's case: each move followed by reading the row.
void BM_MoveNextReadingRow(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    auto rs = f.db.OpenRecordset(kTable);
    // Capped at 1,000 so that both table sizes make the same number of moves and their times
    // compare directly.
    const int n = std::min(rs->RecordCount(), 1000);
    for (auto _ : state) {
        rs->MoveFirst();
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < rs->FieldCount(); ++c)
                benchmark::DoNotOptimize(rs->Fields(c).Value());
            rs->MoveNext();
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The entry window's "Record n di m" after each move: a position and the count, both
// checked against the file for another program's commits.
void BM_MoveNextTellingPosition(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    auto rs = f.db.OpenRecordset(kTable);
    const int n = std::min(rs->RecordCount(), 1000);
    for (auto _ : state) {
        rs->MoveFirst();
        for (int i = 0; i < n; ++i) {
            // Position and count are asked before the move, while the recordset still stands on a
            // record; after the last move of the 1,000-row table it is at the end.
            benchmark::DoNotOptimize(rs->AbsolutePosition());
            benchmark::DoNotOptimize(rs->RecordCount());
            rs->MoveNext();
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_MoveLastAndCount(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    auto rs = f.db.OpenRecordset(kTable);
    for (auto _ : state) {
        // Going back to the first record makes every MoveLast cross the whole table; without it,
        // later iterations would start already on the last one.
        rs->MoveFirst();
        rs->MoveLast();
        benchmark::DoNotOptimize(rs->RecordCount());
    }
}

void BM_FindFirstById(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    auto rs = f.db.OpenRecordset(kTable);
    // The fixed seed repeats the same sequence of ids on every run, so that runs can be compared.
    std::mt19937 rng(7);
    // Relies on the counter having numbered the rows from 1 to the row count without gaps; an id
    // that is missing ends the benchmark with an error.
    std::uniform_int_distribution<int> pick(1, rowsOf(state));
    for (auto _ : state) {
        rs->FindFirst("id", pick(rng));
        if (rs->NoMatch())
            state.SkipWithError("id not found");
    }
}

// The reference: the engine itself listing the row ids on a connection of its own.
void BM_EngineRowIds(benchmark::State& state) {
    Fixture& f = fixture(rowsOf(state), encryptedOf(state));
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The key has to be given before the first statement reads the file. Opening and keying stay
    // outside the timed loop.
    if (!f.password.isEmpty()) {
        const QByteArray key = f.password.toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
    }
    const QByteArray sql =
        ("SELECT rowid FROM " + dao::QuoteName(kTable) + " ORDER BY rowid").toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        // The ids are collected, not just stepped over, so the reference also pays for building a
        // list of them.
        std::vector<qint64> ids;
        while (sqlite3_step(s) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(s, 0));
        // Finalized in every iteration, as the statement is prepared in every one; none is left
        // open when the connection closes.
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(ids.data());
    }
    sqlite3_close_v2(db);
}

// Registers four runs for each benchmark: 1,000 and 100,000 rows plain, then the same two
// encrypted. The names follow the order of the arguments.
void sizes(benchmark::internal::Benchmark* b) {
    for (int encrypted : {0, 1})
        for (int rows : {1000, 100000})
            b->Args({rows, encrypted});
    b->ArgNames({"rows", "encrypted"});
}

} // namespace

// In milliseconds like BM_OpenAndReadFirst below, so the two can be read side by side for the 3x
// target.
BENCHMARK(BM_EngineRowIds)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadFirst)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveNextAll)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveNextReadingRow)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveNextTellingPosition)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveLastAndCount)->Apply(sizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FindFirstById)->Apply(sizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
