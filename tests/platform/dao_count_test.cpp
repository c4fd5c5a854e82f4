// Counts and positions of large tables come from a narrow index over the counter: they
// must stay exact through adds, deletes, SQL writes, kills and files made before the index.

#include "dao_fixture.h"

// SQLCipher's header declares sqlite3_key only under this macro, so it must come before the
// include.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace dao;
using namespace daotest;

namespace {

// Unless this variable holds "batches" the writer test skips itself, so a run that includes
// disabled tests does not enter its endless loop.
const char* const kChildMode = "VELMORA_DAO_CHILD";
// The child runs in a test folder of its own: it is told the parent's file.
const char* const kChildFile = "VELMORA_DAO_CHILD_FILE";
const char* const kWriting = "SCRIVE\n"; // the writer's first batch is in

// What the engine itself counts, reading the table's own rows.
qint64 rowsInTable(Database& db) {
    // NOT INDEXED keeps SQLite from counting through the narrow index, so a wrong index cannot
    // confirm itself.
    auto rs = db.OpenRecordset("SELECT count(*) FROM " + QuoteName(kTable) + " NOT INDEXED");
    return rs->Fields(0).Value().toLongLong();
}

// Walks the recordset both ways and checks every position against the count.
void expectConsistent(Database& db, const char* when) {
    SCOPED_TRACE(when);
    const qint64 n = rowsInTable(db);
    EXPECT_EQ(db.CountRows(kTable), n);
    auto rs = db.OpenRecordset(kTable);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
    ASSERT_EQ(rs->RecordCount(), n);
    if (n == 0) {
        EXPECT_TRUE(rs->EOF());
        return;
    }
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), n - 1);
    // Starts at the largest value so that the first comparison holds. After that each id must be
    // smaller than the one before, which rules out a row met twice.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (qint64 i = n - 1; !rs->BOF(); --i) {
        const qint64 id = rs->Fields("id").Value().toLongLong();
        EXPECT_LT(id, previous);
        EXPECT_EQ(rs->AbsolutePosition(), i);
        previous = id;
        rs->MovePrevious();
    }
    // The walk has ended before the first row, so this jump starts off the rows. With 305 rows it
    // goes to position 152.
    rs->setAbsolutePosition(int(n / 2));
    EXPECT_EQ(rs->AbsolutePosition(), n / 2);
}

// Opens the file past the dao layer and creates it if absent; the caller closes the handle. The
// key must be given before the first read, and sqlite3_key does not test it: a wrong one shows
// only when a page is read.
sqlite3* rawOpen(const QString& path, const QByteArray& key = {}) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    if (!key.isEmpty())
        sqlite3_key(raw, key.constData(), int(key.size()));
    return raw;
}

int pageSize(const QString& path, const QByteArray& key, int cipherPageSize) {
    sqlite3* raw = rawOpen(path, key);
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(cipherPageSize);
    sqlite3_exec(raw, pragma.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    int size = -1;
    if (sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
        size = sqlite3_column_int(s, 0);
    // The column is read before this call because finalizing the statement ends its row. A
    // statement that was never prepared is null, which finalize accepts.
    sqlite3_finalize(s);
    sqlite3_close_v2(raw);
    return size;
}

} // namespace

// Not a test: the job of the process that the kill test below starts and kills.
TEST(DaoCountWriter, DISABLED_Run) {
    if (qEnvironmentVariable(kChildMode) != "batches")
        GTEST_SKIP();
    Database db = DBEngine::OpenDatabase(qEnvironmentVariable(kChildFile), false, false,
                                         connectText("segreta"));
    for (int batch = 0;; ++batch) {
        // A kill before Commit must undo the whole batch, in the table and in the index alike.
        Transaction t(db);
        for (int i = 0; i < 50; ++i)
            db.Execute("INSERT INTO " + QuoteName(kTable) + " (titolo) VALUES (?)",
                       {QStringLiteral("b%1").arg(batch)});
        // Batches 2, 5, 8 and so on also delete, so a kill can fall between the inserts and the
        // delete of one transaction.
        if (batch % 3 == 2)
            db.Execute("DELETE FROM " + QuoteName(kTable) + " WHERE id % 7 = 0");
        t.Commit();
        if (batch == 0) {
            std::fputs(kWriting, stdout);
            // Output to a pipe is buffered, so without the flush the parent could go on waiting
            // for the marker.
            std::fflush(stdout);
        }
    }
}

TEST(DaoCount, ExactThroughAddsDeletesAndSqlWrites) {
    Database db = fixtureDb("segreta");
    expectConsistent(db, "empty");
    QStringList titles;
    for (int i = 0; i < 300; ++i)
        titles << QStringLiteral("t%1").arg(i);
    addTitles(db, titles);
    expectConsistent(db, "after SQL inserts");

    auto rs = db.OpenRecordset(kTable);
    for (int i = 0; i < 20; ++i) {
        rs->AddNew();
        rs->Fields("titolo") = QStringLiteral("n%1").arg(i);
        rs->Update();
    }
    EXPECT_EQ(rs->RecordCount(), 320);
    rs->MoveFirst();
    for (int i = 0; i < 15; ++i) {
        rs->Delete();
        // Delete does not move to the next row by itself; this step does. Fifteen rounds take the
        // 320 rows to 305.
        rs->MoveNext();
    }
    EXPECT_EQ(rs->RecordCount(), 305);
    expectConsistent(db, "after recordset adds and deletes");

    db.Execute("DELETE FROM " + QuoteName(kTable) + " WHERE id % 3 = 0");
    expectConsistent(db, "after an SQL delete");
    {
        // The batch empties the table before it is undone, so a count kept from inside it would be
        // zero while the rows are back.
        Transaction t(db);
        addTitles(db, {"x", "y"});
        db.Execute("DELETE FROM " + QuoteName(kTable));
    } // rolled back
    expectConsistent(db, "after a rolled-back batch");
}

TEST(DaoCount, KilledWriterLeavesCountsExact) {
    { fixtureDb("segreta"); }
    // The file is kept between rounds, so each writer goes on from what the killed one left.
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(testenv::avviaFiglio(child, "DaoCountWriter.DISABLED_Run",
                                         {{kChildMode, "batches"}, {kChildFile, filePath()}}));
        // Once its first batch is in, the writer is killed at a random moment of the next.
        const QByteArray out = testenv::attendiUscita(child, kWriting);
        ASSERT_TRUE(out.contains(kWriting)) << out.toStdString();
        // The delay runs from 0 to 899 milliseconds, so the kills fall at different points of the
        // writer's work.
        QThread::msleep(QRandomGenerator::global()->bounded(900));
        child.kill(); // SIGKILL, in the middle of a batch more often than not
        // The writer has to be gone before the file is opened again, or rows could still change
        // while they are counted.
        child.waitForFinished(testenv::kAttesa);

        Database db = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
        expectConsistent(db, "after a kill");
    }
}

TEST(DaoCount, FileWithoutTheIndexOpensCountsAndGetsIt) {
    // A table as files made before the index have it.
    {
        Database db = fixtureDb("segreta");
        addTitles(db, {"a", "b", "c", "d"});
        db.Execute("DELETE FROM " + QuoteName(kTable) + " WHERE titolo = 'b'");
    }
    sqlite3* raw = rawOpen(filePath(), "segreta");
    // Files made through the dao layer have 4096-byte cipher pages, so the size must be stated
    // after the key and before the first read.
    sqlite3_exec(raw, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(raw, "DROP INDEX \"MSysOrder Schede Prova\"", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(raw);

    {
        // The read-only open comes first, because a writable one makes the index and would leave
        // nothing to show here.
        Database ro = DBEngine::OpenDatabase(filePath(), false, true, connectText("segreta"));
        expectConsistent(ro, "read-only, without the index");
        // The star is the Access wildcard, where SQLite's own LIKE wants a percent sign. The same
        // query finds the index further down, so an empty result here means there is none.
        auto rs = ro.OpenRecordset("SELECT name FROM sqlite_master WHERE name LIKE 'MSysOrder*'");
        EXPECT_TRUE(rs->EOF()) << "a read-only open writes nothing";
    }
    Database db = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
    expectConsistent(db, "writable, index made on first use");
    auto rs = db.OpenRecordset("SELECT name FROM sqlite_master WHERE name LIKE 'MSysOrder*'");
    ASSERT_FALSE(rs->EOF());
    EXPECT_EQ(rs->Fields(0).Value().toString(), "MSysOrder Schede Prova");
    // The index is no table of the profile.
    for (const TableDef& td : db.TableDefs())
        EXPECT_EQ(td.Name, kTable);
}

TEST(DaoCount, ProtectedPageSizesOldAndNew) {
    { fixtureDb("segreta", "nuovo.dat"); }
    EXPECT_EQ(pageSize(filePath("nuovo.dat"), "segreta", 4096), 4096);

    // A protected file with the engine's default pages, as earlier versions made them.
    sqlite3* raw = rawOpen(filePath("vecchio.dat"), "segreta");
    // No cipher page size is stated, so the file gets the library's default, which the check below
    // finds to be 1024.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT);"
                           "INSERT INTO t (a) VALUES ('uno'), ('due');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(raw);
    EXPECT_EQ(pageSize(filePath("vecchio.dat"), "segreta", 1024), 1024);

    // The caller passes only the password, so the dao layer has to cope with either page size by
    // itself.
    Database vecchio =
        DBEngine::OpenDatabase(filePath("vecchio.dat"), false, false, connectText("segreta"));
    EXPECT_EQ(vecchio.CountRows("t"), 2);
    EXPECT_EQ(vecchio.OpenRecordset("t")->RecordCount(), 2);
    vecchio.Close();
    for (const char* file : {"nuovo.dat", "vecchio.dat"}) {
        try {
            DBEngine::OpenDatabase(filePath(file), false, false, connectText("sbagliata"));
            ADD_FAILURE() << file << " opened with a wrong password";
        } catch (const DaoError& e) {
            // The number must be the same for both kinds, so a wrong password is not reported as
            // some other fault on files with old pages.
            EXPECT_EQ(e.Number(), 3031) << file;
        }
    }
}

// The standard shell opens both kinds with the key and, for new files, the page size.
TEST(DaoCount, StandardShellReadsBothKinds) {
    if (QStandardPaths::findExecutable("sqlcipher").isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    {
        Database db = fixtureDb("segreta", "nuovo.dat");
        addTitles(db, {"a", "b"});
    }
    sqlite3* raw = rawOpen(filePath("vecchio.dat"), "segreta");
    sqlite3_exec(raw, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');", nullptr, nullptr,
                 nullptr);
    sqlite3_close_v2(raw);

    // Sends the script through standard input and closes the channel, so that the shell meets the
    // end of input and exits. Anything on its error output fails the test; the result is the
    // trimmed standard output.
    auto shell = [](const QString& file, const QString& script) {
        QProcess p;
        p.start("sqlcipher", {filePath(file)});
        p.write(script.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(testenv::kAttesa);
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // One of two rows is deleted, which leaves 1. The shell knows nothing of the dao layer, so
    // SQLite itself must keep the index in step, and the last check of this test confirms it.
    EXPECT_EQ(shell("nuovo.dat", "PRAGMA key = 'segreta';\nPRAGMA cipher_page_size = 4096;\n"
                                 "DELETE FROM \"Schede Prova\" WHERE id = 1;\n"
                                 "SELECT count(*) FROM \"Schede Prova\";\n"),
              "1");
    EXPECT_EQ(shell("vecchio.dat", "PRAGMA key = 'segreta';\nSELECT count(*) FROM t;\n"), "1");
    Database db =
        DBEngine::OpenDatabase(filePath("nuovo.dat"), false, false, connectText("segreta"));
    expectConsistent(db, "after the shell's delete");
}
