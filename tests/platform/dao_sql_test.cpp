// SQL over the profile files: Jet's LIKE wildcards, comparison and order without regard
// to case, and scoped transactions.

#include "tests/platform/dao_fixture.h"

#include <QFile>

// The header reads this macro while it is being included, so the definition has to come before it.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

using namespace dao;
using namespace daotest;

namespace {

// The clause is pasted in as SQL while params fill its "?" marks in order. An empty clause reads
// the whole table, and rows come in a settled order only when the clause has an ORDER BY.
QStringList titles(Database& db, const QString& where, const QVariantList& params = {}) {
    auto rs = db.OpenRecordset("SELECT titolo FROM " + QuoteName(kTable) + " " + where, params);
    QStringList out;
    for (; !rs->EOF(); rs->MoveNext())
        out << title(*rs);
    return out;
}

// Opens a new recordset on each call, so the count includes rows this connection has written but
// not yet committed.
int rowCount(Database& db) {
    return db.OpenRecordset(kTable)->RecordCount();
}

} // namespace

TEST(DaoSql, LikeTakesJetWildcardsWithoutRegardToCase) {
    Database db = fixtureDb();
    addTitles(db, {"Città Alta", "CITTÀ", "citta", "Abc1", "abc", "a*b", "Perché", "50%"});
    struct Case {
        const char* pattern;
        QStringList expected;
    };
    // Expected titles stand in insertion order, spelled as stored. "#" takes exactly one digit, so
    // "abc#" finds "Abc1" and not "abc". The range in "[!a-c]*" ignores case too: it drops "Città
    // Alta" and "CITTÀ" along with "abc", leaving "Perché" and "50%".
    const Case cases[] = {
        {"citt*", {"Città Alta", "CITTÀ", "citta"}},
        {"CITTÀ*", {"Città Alta", "CITTÀ"}}, // accents count
        {"?bc", {"abc"}},
        {"abc#", {"Abc1"}},
        {"a[*]b", {"a*b"}},
        {"[!a-c]*", {"Perché", "50%"}},
        {"*É", {"Perché"}},
        {"5_%", {}}, // "%" and "_" are plain characters here
        {"50%", {"50%"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(db, "WHERE titolo LIKE ? ORDER BY id", {c.pattern}), c.expected)
            << c.pattern;
}

TEST(DaoSql, TextComparesAndSortsWithoutRegardToCase) {
    Database db = fixtureDb();
    addTitles(db, {"zebra", "Èco", "eco", "Eva", "ape", "ECO"});
    // Case is ignored but the accent is not: "eCo" finds two rows and leaves "Èco" to the next
    // query.
    EXPECT_EQ(titles(db, "WHERE titolo = ? ORDER BY id", {"eCo"}), QStringList({"eco", "ECO"}));
    EXPECT_EQ(titles(db, "WHERE titolo = ?", {"èCO"}), QStringList({"Èco"}));
    // Accented letters sort beside their plain letter, after it.
    const QStringList sorted = titles(db, "ORDER BY titolo, id");
    // "eco" and "ECO" compare equal, so id decides between them. "Èco" was added before both and
    // still follows them.
    EXPECT_EQ(sorted, QStringList({"ape", "eco", "ECO", "Èco", "Eva", "zebra"}));
    auto distinct = db.OpenRecordset("SELECT DISTINCT titolo FROM " + QuoteName(kTable));
    // Six rows give five values, because "eco" and "ECO" count as one.
    EXPECT_EQ(distinct->RecordCount(), 5);
}

TEST(DaoSql, TransactionsRollBackUnlessCommitted) {
    Database db = fixtureDb();
    addTitles(db, {"prima"});
    {
        Transaction t(db);
        addTitles(db, {"annullata"});
        // Declared after the transaction, so the recordset is destroyed before the rollback runs.
        auto rs = db.OpenRecordset(kTable);
        rs->AddNew();
        rs->Fields("titolo") = "anche";
        rs->Update();
        // Inside the scope both ways of adding are visible: "prima", "annullata" and "anche".
        EXPECT_EQ(rowCount(db), 3);
    }
    EXPECT_EQ(titles(db, ""), QStringList({"prima"}));

    {
        // An inner scope left without Commit undoes its own rows alone: "B" goes, while "A" and
        // the committed "C" wait for the outer Commit.
        Transaction outer(db);
        addTitles(db, {"A"});
        {
            Transaction inner(db);
            addTitles(db, {"B"});
        }
        {
            Transaction inner(db);
            addTitles(db, {"C"});
            inner.Commit();
        }
        outer.Commit();
        // A second Commit on a finished transaction is an error, and the rows already committed
        // stay.
        EXPECT_EQ(errorOf([&] { outer.Commit(); }), err::InvalidOperation);
    }
    EXPECT_EQ(titles(db, "ORDER BY id"), QStringList({"prima", "A", "C"}));

    {
        // An inner Commit is final only if the outer one commits too. Here the outer scope ends
        // without it, so "D" is lost and the count stays at 3.
        Transaction outer(db);
        Transaction inner(db);
        addTitles(db, {"D"});
        inner.Commit();
    }
    EXPECT_EQ(rowCount(db), 3);

    // Bulk additions inside one transaction, committed in one step.
    {
        Transaction t(db);
        auto rs = db.OpenRecordset(kTable);
        for (int i = 0; i < 500; ++i) {
            rs->AddNew();
            rs->Fields("anno") = i;
            rs->Update();
        }
        t.Commit();
    }
    // The 3 titles from before plus the 500 rows of the loop.
    EXPECT_EQ(rowCount(db), 503);
}

// The columns' checks need nothing of ours: a bare SQLite connection (as any outside tool
// opens the file) writes valid rows and gets each refusal by the check's name.
TEST(DaoSql, ColumnChecksHoldForAnySqliteTool) {
    // The fixture is needed only to create the file with its checks, and it is closed before the
    // bare connection opens it.
    fixtureDb().Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(filePath().toUtf8().constData(), &raw), SQLITE_OK);
    // Several cases sit just past a limit: 256 for a byte, 2147483648 for a signed 32-bit long, 11
    // characters for the title, 29 February in a year that is not a leap year.
    const struct {
        const char* name;
        const char* values;    // for (titolo, "b/n", anni, tiratura, prezzo, data, codice)
        const char* refusedBy; // nullptr: stored
    } cases[] = {
        {"valid row", "'uno', '-1', 255.0, ' 12 ', '2.5', '2024-02-29 13:45:10', 'A'", nullptr},
        {"nulls", "NULL, NULL, NULL, NULL, NULL, NULL, NULL", nullptr},
        {"title too long", "'01234567890', 0, 1, 1, 1, NULL, 'A'", "3163 titolo"},
        {"true as 1", "'x', 1, 1, 1, 1, NULL, 'A'", "3421 b/n"},
        {"byte out of range", "'x', 0, 256, 1, 1, NULL, 'A'", "3349 anni"},
        {"fraction in a whole number", "'x', 0, 1.5, 1, 1, NULL, 'A'", "3421 anni"},
        {"long out of range", "'x', 0, 1, 2147483648, 1, NULL, 'A'", "3349 tiratura"},
        {"text in a number", "'x', 0, 1, 1, 'tre', NULL, 'A'", "3421 prezzo"},
        {"fraction text in a whole number", "'x', 0, '1.5', 1, 1, NULL, 'A'", "3421 anni"},
        {"two signs", "'x', 0, 1, '+-5', 1, NULL, 'A'", "3421 tiratura"},
        {"digits beyond any integer", "'x', 0, 1, '99999999999999999999', 1, NULL, 'A'",
         "3421 tiratura"},
        {"no such date", "'x', 0, 1, 1, 1, '2023-02-29 10:00:00', 'A'", "3421 data"},
        {"date in another form", "'x', 0, 1, 1, 1, '2023-02-28', 'A'", "3421 data"},
        {"empty code", "'x', 0, 1, 1, 1, NULL, ''", "3315 codice"},
        {"blob as text", "x'41', 0, 1, 1, 1, NULL, 'A'", "3421 titolo"},
    };
    for (const auto& c : cases) {
        // Values are pasted as SQL literals, not bound, so each case sets its own storage type,
        // such as x'41' for a blob.
        const QByteArray sql = "INSERT INTO \"Schede Prova\" (titolo, \"b/n\", anni, tiratura, "
                               "prezzo, data, codice) VALUES (" +
                               QByteArray(c.values) + ")";
        char* error = nullptr;
        const int rc = sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &error);
        // Copied before the free below, since SQLite owns the buffer. It stays null when the
        // insert succeeds.
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        if (c.refusedBy) {
            EXPECT_EQ(rc, SQLITE_CONSTRAINT) << c.name;
            // SQLite puts its own wording before the check's name, so only the end of the message
            // is compared.
            EXPECT_TRUE(message.endsWith(QString::fromUtf8(c.refusedBy)))
                << c.name << ": " << message.toStdString();
        } else {
            EXPECT_EQ(rc, SQLITE_OK) << c.name << ": " << message.toStdString();
        }
    }
    sqlite3_close(raw);
    Database db = DBEngine::OpenDatabase(filePath());
    // Only the first two cases were stored. The null title compares equal to an empty QString.
    EXPECT_EQ(titles(db, "ORDER BY id"), QStringList({"uno", QString()}));
    auto stored = db.OpenRecordset("SELECT typeof(tiratura) AS t, tiratura FROM " +
                                   QuoteName(kTable) + " ORDER BY id");
    EXPECT_EQ(stored->Fields("t").Value(), "integer"); // the number text became the number
    EXPECT_EQ(stored->Fields("tiratura").Value(), 12);
}

// A file whose checks call the layer's own function still opens, reads and keeps its rules.
TEST(DaoSql, FilesWhoseChecksCallTheLayersFunctionStillWork) {
    const QString path = filePath("vecchio.dat");
    ASSERT_TRUE(
        QFile::copy(VELMORA_SOURCE_DIR "/tests/fixtures/platform/colonne-con-funzione.dat", path));
    // The copy takes over the source's permissions, and the inserts below need a writable file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Database db = DBEngine::OpenDatabase(path);
    EXPECT_EQ(titles(db, ""), QStringList({"uno"}));
    db.Execute("INSERT INTO " + QuoteName(kTable) + " (titolo, anni) VALUES (?, ?)", {"due", 12});
    // 300 is past the byte range of anni, and the failed check must surface as the layer's
    // overflow error.
    EXPECT_EQ(errorOf([&] {
                  db.Execute("INSERT INTO " + QuoteName(kTable) + " (anni) VALUES (?)", {300});
              }),
              err::NumericOverflow);
    auto rs = db.OpenRecordset(kTable);
    rs->AddNew();
    rs->Fields("codice") = "B2";
    rs->Update();
    // "uno", "due" and the "B2" row; the refused 300 left nothing behind.
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(titles(db, "WHERE titolo LIKE 'D*'"), QStringList({"due"}));
}
