// Recordsets over tables larger than the rows read at once, checked against the list of
// rows they must hold, and query results changed under them before they were read whole.

#include "tests/platform/dao_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <set>

using namespace dao;
using namespace daotest;

namespace {

constexpr int kRows = 3000; // several windows of row ids

// A protected table of kRows titles "0".."2999" (ids 1..3000), or of as many as asked.
Database largeDb(int rows = kRows) {
    // The ids start at 1 while titles and positions start at 0, so position p holds id p + 1 and
    // title p. The tests below take their expected numbers from this rule. All inserts share one
    // transaction, which would be undone at its end without the Commit.
    Database db = fixtureDb("segreta");
    Transaction t(db);
    for (int i = 0; i < rows; ++i)
        db.Execute("INSERT INTO " + QuoteName(kTable) + " (titolo) VALUES (?)",
                   {QString::number(i)});
    t.Commit();
    return db;
}

// The table name contains a space, so SQL text needs it quoted.
QString table() {
    return QuoteName(kTable);
}

// This reads a field, so it raises RecordDeleted when the current row is no longer stored.
// Bookmark() still answers for such a row, and the checks below rely on that difference.
qint64 idOf(Recordset& rs) {
    return rs.Fields("id").Value().toLongLong();
}

// The rows the recordset must hold, by position: the id, and whether it is still stored.
struct Expected {
    // An id in both members keeps its position but can't be read. An id erased from the list has
    // no position, and the rows after it move up by one.
    std::vector<qint64> ids;
    std::set<qint64> gone;
};

// The list straight after opening: position p holds id p + 1, and no row is gone.
Expected allIds() {
    Expected e;
    for (qint64 id = 1; id <= kRows; ++id)
        e.ids.push_back(id);
    return e;
}

// Every position reached by a jump, then by moves both ways, holds the expected row.
void expectRows(Recordset& rs, const Expected& e) {
    // A failed ASSERT leaves just this function, or just the lambda below, and the calling test
    // goes on.
    ASSERT_EQ(rs.RecordCount(), int(e.ids.size()));
    auto check = [&](int at) {
        ASSERT_EQ(rs.AbsolutePosition(), at);
        EXPECT_EQ(rs.Bookmark(), e.ids[size_t(at)]) << "at " << at;
        if (e.gone.count(e.ids[size_t(at)]))
            EXPECT_EQ(errorOf([&] { idOf(rs); }), err::RecordDeleted) << "at " << at;
        else
            EXPECT_EQ(idOf(rs), e.ids[size_t(at)]) << "at " << at;
    };
    const int n = int(e.ids.size());
    // Jumps come before the walks, in no regular order, so that positions are reached without
    // passing through the rows between. With 3000 rows they are 2999, 0, 1500, 511, 512, 1537,
    // 2487 and 1. In a shorter list those out of range are skipped: with 509 rows, n - 513 is -4.
    for (int at : {n - 1, 0, n / 2, 511, 512, 1537, n - 513, 1}) {
        if (at < 0 || at >= n)
            continue;
        rs.setAbsolutePosition(at);
        check(at);
    }
    rs.MoveLast();
    // The step runs once more after position 0, which must lead to BOF. The forward walk below
    // ends at EOF in the same way.
    for (int at = n - 1; at >= 0; --at, rs.MovePrevious())
        check(at);
    EXPECT_TRUE(rs.BOF());
    rs.MoveFirst();
    for (int at = 0; at < n; ++at, rs.MoveNext())
        check(at);
    EXPECT_TRUE(rs.EOF());
    for (int at : {n - 1, 7, n / 3}) {
        if (at < 0 || at >= n)
            continue;
        rs.MoveFirst();
        // Starting from the first row, the recordset has to work out the position from the id.
        // This holds for deleted rows too: after the SQL delete of every seventh id, position 1000
        // holds id 1001, which is 7 * 143.
        rs.setBookmark(e.ids[size_t(at)]);
        EXPECT_EQ(rs.AbsolutePosition(), at);
    }
}

} // namespace

TEST(DaoLargeTable, PositionsCountsAndBookmarksHoldThroughChanges) {
    // A change works on the open recordset and edits the expected list to match. Deletes made by
    // the recordset itself erase ids, while deletes made elsewhere mark them as gone.
    struct Case {
        const char* name;
        // Changes the table while `rs` is open, and the expected rows to match.
        std::function<void(Database&, Recordset&, Expected&)> change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Database&, Recordset&, Expected&) {}},
        {"rows deleted through the recordset, far apart",
         [](Database&, Recordset& rs, Expected& e) {
             // Going from the end to the start, a delete doesn't shift the positions still to
             // come.
             for (int at : {2900, 1600, 700, 0}) {
                 rs.setAbsolutePosition(at);
                 rs.Delete();
                 e.ids.erase(e.ids.begin() + at);
             }
             // After a delete there is no current position, but the place is remembered: with id 1
             // deleted, MoveNext lands on id 2.
             EXPECT_EQ(rs.AbsolutePosition(), -1);
             rs.MoveNext();
             EXPECT_EQ(idOf(rs), 2);
         }},
        {"rows added through the recordset after a jump to the start",
         [](Database&, Recordset& rs, Expected& e) {
             rs.MoveFirst();
             for (int i = 0; i < 3; ++i) {
                 rs.AddNew();
                 rs.Fields("titolo") = "nuovo";
                 rs.Update();
                 // A row added through the recordset joins the end of its list, wherever the
                 // current row stands. Here the current row stays at position 0.
                 e.ids.push_back(rs.LastModified());
             }
             EXPECT_EQ(rs.AbsolutePosition(), 0);
         }},
        {"rows deleted through SQL stay, as deleted",
         [](Database& db, Recordset& rs, Expected& e) {
             // Position 1000 is id 1001, itself among the deleted rows, so the recordset is
             // standing on a row that disappears.
             rs.setAbsolutePosition(1000);
             db.Execute("DELETE FROM " + table() + " WHERE id % 7 = 0");
             for (qint64 id : e.ids)
                 if (id % 7 == 0)
                     e.gone.insert(id);
         }},
        {"rows added through SQL are not in the recordset",
         [](Database& db, Recordset& rs, Expected&) {
             // From the last row, MoveNext must reach EOF rather than the two rows that SQL has
             // just added.
             rs.MoveLast();
             addTitles(db, {"x", "y"});
             rs.MoveNext();
             EXPECT_TRUE(rs.EOF());
         }},
        {"rows added through SQL, then through the recordset",
         [](Database& db, Recordset& rs, Expected& e) {
             // The SQL rows take the ids that follow 3000, so the recordset's own row comes next
             // in its list without having the next id.
             addTitles(db, {"x", "y"});
             rs.AddNew();
             rs.Fields("titolo") = "mio";
             rs.Update();
             e.ids.push_back(rs.LastModified());
         }},
        {"rows added through the recordset and rolled back stay, as deleted",
         [](Database& db, Recordset& rs, Expected& e) {
             {
                 // With no Commit, the block's end rolls the inserts back. The ids stay in the
                 // recordset's list, but their rows can't be read.
                 Transaction t(db);
                 for (int i = 0; i < 2; ++i) {
                     rs.AddNew();
                     rs.Update();
                     e.ids.push_back(rs.LastModified());
                     e.gone.insert(rs.LastModified());
                 }
             }
         }},
        {"a row deleted through the recordset and rolled back stays out",
         [](Database& db, Recordset& rs, Expected& e) {
             {
                 // The rollback stores the row again, yet this recordset goes on without it. The
                 // recordset opened afterwards does contain it.
                 Transaction t(db);
                 rs.setAbsolutePosition(2000);
                 rs.Delete();
             }
             e.ids.erase(e.ids.begin() + 2000);
         }},
        {"rows deleted through another recordset of the table",
         [](Database& db, Recordset&, Expected& e) {
             // Another recordset opened on the table counts as an outsider: position 1200 is id
             // 1201, which keeps its place here as a deleted row.
             auto other = db.OpenRecordset(kTable);
             other->setAbsolutePosition(1200);
             other->Delete();
             e.gone.insert(1201);
         }},
        {"a clone deletes in another part",
         [](Database&, Recordset& rs, Expected& e) {
             rs.setAbsolutePosition(10);
             // A clone works on the same list, so its delete takes the row out of this recordset
             // too instead of leaving it as deleted. The clone's position is its own: this
             // recordset stays at 10.
             auto clone = rs.Clone();
             clone->MoveLast();
             clone->MovePrevious();
             clone->Delete();
             e.ids.erase(e.ids.end() - 2);
             EXPECT_EQ(idOf(rs), 11);
             EXPECT_EQ(rs.AbsolutePosition(), 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases don't share data. The file is removed at the end of each round, because creating a
        // database over an existing file fails.
        Database db = largeDb();
        auto rs = db.OpenRecordset(kTable);
        Expected e = allIds();
        c.change(db, *rs, e);
        expectRows(*rs, e);
        // A recordset opened now holds what is stored.
        auto fresh = db.OpenRecordset(kTable);
        // Built from a query on the stored rows, so it doesn't depend on the list the change
        // edited. Nothing is marked as gone: a new recordset has no deleted rows in it.
        Expected now;
        auto stored = db.OpenRecordset("SELECT id FROM " + table() + " ORDER BY id");
        for (; !stored->EOF(); stored->MoveNext())
            now.ids.push_back(stored->Fields(0).Value().toLongLong());
        expectRows(*fresh, now);
        db.Close();
        QFile::remove(filePath());
    }
}

TEST(DaoLargeTable, FindsMoveToTheRightPositions) {
    Database db = largeDb();
    auto rs = db.OpenRecordset(kTable);
    // A title equals its position, so each search has one right answer.
    rs->FindFirst("titolo", "2500");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 2500);
    // The value must match as a whole: going back from 2500, titles such as "2493" also contain a
    // 3 but are passed over.
    rs->FindPrevious("titolo", "3");
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    rs->FindNext("titolo", "1999");
    EXPECT_EQ(rs->AbsolutePosition(), 1999);
    rs->MoveNext();
    EXPECT_EQ(title(*rs), "2000");
    rs->FindLast("titolo", "0");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // A search without a match sets NoMatch and leaves the recordset where it was, at 0.
    rs->FindNext("titolo", "assente");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 0);
}

// Another program's deletes cannot be followed row by row: the recordset takes them out of
// its list within a while, and its positions stay consistent with its count meanwhile.
TEST(DaoLargeTable, AnotherConnectionsDeletesLeaveConsistentPositions) {
    Database db = largeDb();
    auto rs = db.OpenRecordset(kTable);
    rs->setAbsolutePosition(100);
    {
        Database other = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
        // These are ids 1001 to 1100, so 100 rows at positions 1000 to 1099, all after the current
        // row.
        other.Execute("DELETE FROM " + table() + " WHERE id > 1000 AND id <= 1100");
    }
    // The recordset may take a while to notice, so the count is asked for again every 50 ms, for
    // up to a minute. The ASSERT after the loop reports the case where time ran out.
    const QDeadlineTimer deadline(60000);
    while (rs->RecordCount() != kRows - 100 && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(rs->RecordCount(), kRows - 100);
    Expected e = allIds();
    e.ids.erase(e.ids.begin() + 1000, e.ids.begin() + 1100);
    expectRows(*rs, e);
}

// Another program's writes reach the recordset whole or not at all: its deletes leave the
// list within a while, rows it adds stay out, and in the moment after its commit, before
// the recordset has looked, every step still counts its positions on the list that its
// count describes. The checks made at once hold whichever list the step used.
TEST(DaoLargeTable, AnotherConnectionsCommitNeverMixesTwoListsInOneStep) {
    // The atOnce steps run right after the other connection's commit, when the recordset may or
    // may not have noticed it. Their checks must hold in both situations.
    struct Case {
        const char* name;
        int rows;
        QString otherSql; // committed by another connection once the recordset is open
        // Steps of the recordset straight after; they add its own rows to the expected ones.
        std::function<void(Recordset&, Expected&)> atOnce;
    };
    const std::vector<Case> cases = {
        {"a row deleted after the position jumped to", kRows,
         "DELETE FROM " + table() + " WHERE id = 2500",
         [](Recordset& rs, Expected&) {
             // The deleted id 2500 lies after this position, so position 2000 is id 2001 both
             // before and after the delete is noticed.
             rs.setAbsolutePosition(2000);
             EXPECT_EQ(rs.Bookmark(), 2001);
             EXPECT_EQ(idOf(rs), 2001);
             EXPECT_EQ(rs.AbsolutePosition(), 2000);
             // The same row is reached by walking 2000 steps, so a list changed on the way would
             // show as a wrong id or position.
             auto walk = rs.Clone();
             walk->MoveFirst();
             for (int i = 0; i < 2000; ++i)
                 walk->MoveNext();
             EXPECT_EQ(walk->Bookmark(), 2001);
             EXPECT_EQ(walk->AbsolutePosition(), 2000);
         }},
        {"rows deleted from a table smaller than a window of ids", 520,
         "DELETE FROM " + table() + " WHERE id BETWEEN 100 AND 110",
         [](Recordset& rs, Expected&) {
             rs.MoveLast();
             EXPECT_EQ(rs.Bookmark(), 520);
             EXPECT_EQ(idOf(rs), 520);
             // Eleven of the 520 rows are deleted, so the last position is 519 or 508, depending
             // on whether the delete has been noticed. The check therefore compares it with the
             // count instead of a fixed number.
             EXPECT_EQ(rs.AbsolutePosition(), rs.RecordCount() - 1);
         }},
        {"a row added, then one through the recordset", kRows,
         "INSERT INTO " + table() + " (titolo) VALUES ('altro')",
         [](Recordset& rs, Expected& e) {
             rs.AddNew();
             rs.Fields("titolo") = "mio";
             rs.Update();
             e.ids.push_back(rs.LastModified());
             // The other connection's row isn't counted. The list holds the 3000 rows from opening
             // and then the recordset's own, so MovePrevious from the last row goes straight to id
             // 3000.
             EXPECT_EQ(rs.RecordCount(), kRows + 1);
             rs.MoveLast();
             EXPECT_EQ(rs.Bookmark(), rs.LastModified());
             EXPECT_EQ(title(rs), "mio");
             rs.MovePrevious();
             EXPECT_EQ(rs.Bookmark(), kRows);
             EXPECT_EQ(rs.AbsolutePosition(), kRows - 1);
             rs.setAbsolutePosition(2000);
             EXPECT_EQ(rs.Bookmark(), 2001);
         }},
        {"a row added, then three through the recordset, the middle one deleted", kRows,
         "INSERT INTO " + table() + " (titolo) VALUES ('altro')",
         [](Recordset& rs, Expected& e) {
             std::vector<qint64> mine;
             for (int i = 0; i < 3; ++i) {
                 rs.AddNew();
                 rs.Update();
                 mine.push_back(rs.LastModified());
             }
             // Deleting the middle one of the three leaves the own rows at positions 3000 and
             // 3001. MoveNext from the deleted place goes to the third, and MovePrevious from
             // there goes to the first.
             rs.setBookmark(mine[1]);
             rs.Delete();
             EXPECT_EQ(rs.RecordCount(), kRows + 2);
             rs.MoveNext();
             EXPECT_EQ(rs.Bookmark(), mine[2]);
             EXPECT_EQ(rs.AbsolutePosition(), kRows + 1);
             rs.MovePrevious();
             EXPECT_EQ(rs.Bookmark(), mine[0]);
             e.ids.push_back(mine[0]);
             e.ids.push_back(mine[2]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = largeDb(c.rows);
        auto rs = db.OpenRecordset(kTable);
        Database other = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
        other.Execute(c.otherSql);
        // The rows at opening that are still stored, then the recordset's own.
        Expected e;
        // The limit on id leaves out what the other connection added, since such rows must not
        // appear in the recordset. The atOnce step then appends the recordset's own rows, after
        // those from opening.
        auto stored = other.OpenRecordset(
            "SELECT id FROM " + table() + " WHERE id <= ? ORDER BY id", {c.rows});
        for (; !stored->EOF(); stored->MoveNext())
            e.ids.push_back(stored->Fields(0).Value().toLongLong());
        c.atOnce(*rs, e);
        const QDeadlineTimer deadline(60000);
        // Where the other connection only added rows, the count already matches and the loop ends
        // at once. Otherwise it waits for the deletes to be noticed.
        while (rs->RecordCount() != int(e.ids.size()) && !deadline.hasExpired())
            QThread::msleep(50);
        expectRows(*rs, e);
        // Both connections are closed before the file is removed, and the next case creates it
        // again under the same name.
        other.Close();
        db.Close();
        QFile::remove(filePath());
    }
}

// Straight after another program deletes rows, before the recordset would have looked on
// its own, the count and the positions it tells already leave them out: the count is never
// older than a position, whichever is asked first and wherever the recordset stood.
TEST(DaoLargeTable, AnotherConnectionsDeletesShowInTheCountAndPositionsAtOnce) {
    // Static, so that the lambdas below can hand them to EXPECT_EQ, which takes its arguments by
    // reference, without capturing them.
    static constexpr int rows = 20000;
    // The integer division gives 117 ids, and 117 * 170 is 19890.
    static constexpr int deleted = rows / 170; // ids 170, 340, ..., 19890
    struct Case {
        const char* name;
        std::function<void(Recordset&)> before; // where the recordset stood, what it read
        std::function<void(Recordset&)> atOnce;
    };
    const std::vector<Case> cases = {
        {"the count first, then a jump to the last position it gives",
         [](Recordset& rs) { rs.MoveLast(); },
         [](Recordset& rs) {
             // 20000 - 117 leaves 19883 rows. The last position is thus 19882 and still holds id
             // 20000, while 19883 is out of range.
             ASSERT_EQ(rs.RecordCount(), rows - deleted);
             rs.setAbsolutePosition(rows - deleted - 1);
             EXPECT_EQ(rs.Bookmark(), rows);
             EXPECT_EQ(errorOf([&] { rs.setAbsolutePosition(rows - deleted); }),
                       err::InvalidArgument);
         }},
        {"the position of a row read near the end, then the count",
         [](Recordset& rs) {
             rs.setAbsolutePosition(19990);
             EXPECT_EQ(idOf(rs), 19991);
         },
         [](Recordset& rs) {
             // All 117 deleted ids are below 19991, so the row moves from position 19990 to 19873
             // although the recordset itself hasn't moved.
             EXPECT_EQ(rs.AbsolutePosition(), 19990 - deleted);
             EXPECT_EQ(rs.RecordCount(), rows - deleted);
             // Nine rows follow id 19991, none of them deleted, and the walk must meet each of
             // them once.
             int after = 0;
             for (rs.MoveNext(); !rs.EOF(); rs.MoveNext())
                 ++after;
             EXPECT_EQ(after, rows - 19991);
         }},
        {"a jump into rows read before the delete",
         [](Recordset& rs) {
             rs.setAbsolutePosition(5000);
             EXPECT_EQ(idOf(rs), 5001);
         },
         [](Recordset& rs) {
             rs.setAbsolutePosition(5000);
             // Position 5000 held id 5001 before the delete. Now 29 smaller ids are missing (5001
             // / 170, rounded down), so it holds 5030. No further multiple of 170 lies between the
             // two, so the shift is still 29 there.
             EXPECT_EQ(rs.Bookmark(), 5001 + 5001 / 170);
             EXPECT_EQ(rs.AbsolutePosition(), 5000);
             EXPECT_EQ(rs.RecordCount(), rows - deleted);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = largeDb(rows);
        Database other = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
        auto rs = db.OpenRecordset(kTable);
        // The count is asked for before the delete, so an older answer exists that must not be
        // given again.
        ASSERT_EQ(rs->RecordCount(), rows);
        c.before(*rs);
        other.Execute("DELETE FROM " + table() + " WHERE id % 170 = 0");
        ASSERT_EQ(other.RecordsAffected(), deleted);
        c.atOnce(*rs);
        rs->MoveLast();
        EXPECT_EQ(rs->AbsolutePosition(), rs->RecordCount() - 1);
        other.Close();
        db.Close();
        QFile::remove(filePath());
    }
}

TEST(DaoLargeQuery, ResultKeepsItsRowsThroughChangesMadeBeforeItIsReadWhole) {
    struct Case {
        const char* name;
        std::function<void(Database&)> change;
    };
    // Each change hits rows that the open result has yet to deliver, by a different route: SQL, a
    // table recordset, dropping the table, or a rollback.
    const std::vector<Case> cases = {
        {"rows deleted through SQL",
         [](Database& db) { db.Execute("DELETE FROM " + table() + " WHERE id > 10"); }},
        {"rows added through SQL",
         [](Database& db) {
             addTitles(db, {"x", "y"});
         }},
        {"rows changed through a table recordset",
         [](Database& db) {
             auto rs = db.OpenRecordset(kTable);
             // This edits the row with id 3000 and deletes the one with id 1, the first and the
             // last rows of the descending result.
             rs->MoveLast();
             rs->Edit();
             rs->Fields("titolo") = "cambiato";
             rs->Update();
             rs->MoveFirst();
             rs->Delete();
         }},
        {"the table dropped", [](Database& db) { db.DeleteTableDef(kTable); }},
        {"a transaction rolled back",
         [](Database& db) {
             Transaction t(db);
             db.Execute("DELETE FROM " + table());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = largeDb();
        // In descending order, position p holds id 3000 - p and title 2999 - p, down to id 1 with
        // title "0".
        auto rs = db.OpenRecordset("SELECT id, titolo FROM " + table() + " ORDER BY id DESC");
        EXPECT_EQ(rs->Fields("id").Value().toInt(), kRows);
        // The clone is made before the change as well, so it must keep the old rows just as the
        // original does.
        auto clone = rs->Clone();
        c.change(db);
        ASSERT_EQ(rs->RecordCount(), kRows);
        int at = 0;
        for (rs->MoveFirst(); !rs->EOF(); rs->MoveNext(), ++at) {
            ASSERT_EQ(rs->Fields("id").Value().toInt(), kRows - at);
            ASSERT_EQ(title(*rs), QString::number(kRows - at - 1));
        }
        EXPECT_EQ(at, kRows);
        // The clone reaches the end by itself: id 1 must be there even in the cases where the
        // table has lost it.
        clone->MoveLast();
        EXPECT_EQ(clone->Fields("id").Value().toInt(), 1);
        db.Close();
        QFile::remove(filePath());
    }
}

TEST(DaoLargeQuery, PositionsFindsAndTypesBeforeTheResultIsReadWhole) {
    Database db = largeDb();
    {
        // An expression's kind comes from its first value that is not Null, however far on.
        auto rs =
            db.OpenRecordset("SELECT id, CASE WHEN id > 2500 THEN id * 2 END AS doppio FROM " +
                             table() + " ORDER BY id");
        // The CASE has no ELSE, so the first 2500 rows give Null. The type must still be right
        // while the recordset stands on the first of them.
        EXPECT_EQ(rs->Fields("doppio").Type(), dbLong);
        EXPECT_FALSE(rs->Fields("doppio").Value().isValid());
        // Position 2600 is id 2601, the first part of the check that reaches rows with a value:
        // 5202.
        rs->setAbsolutePosition(2600);
        EXPECT_EQ(rs->Fields("doppio").Value().toInt(), 2 * 2601);
    }
    auto rs =
        db.OpenRecordset("SELECT id, titolo FROM " + table() + " WHERE id > ? ORDER BY id", {1000});
    // The 2000 rows have ids from 1001, so position p holds id p + 1001. In a query result the
    // bookmark is the position, not the id: 1500 leads to id 2501.
    rs->setBookmark(1500);
    EXPECT_EQ(rs->Fields("id").Value().toInt(), 2501);
    EXPECT_EQ(rs->AbsolutePosition(), 1500);
    // One past the last row. A bad bookmark and a bad position, tried below, raise different
    // errors.
    EXPECT_EQ(errorOf([&] { rs->setBookmark(2000); }), err::InvalidBookmark);
    // Title "1999" belongs to id 2000, which is position 999 here. In the same way, title "1000"
    // is id 1001 at position 0.
    rs->FindFirst("titolo", "1999");
    EXPECT_EQ(rs->AbsolutePosition(), 999);
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(2000); }), err::InvalidArgument);
    rs->FindLast("titolo", "1000");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    EXPECT_EQ(rs->RecordCount(), 2000);
    // A result still being read when its database closes goes with it.
    auto pending = db.OpenRecordset("SELECT id FROM " + table());
    db.Close();
    EXPECT_EQ(errorOf([&] { pending->MoveLast(); }), err::ObjectClosed);
}

// A small result is read whole when opened: it holds no lock that would keep another
// connection from writing while it stays open.
TEST(DaoLargeQuery, SmallOpenResultLeavesTheFileToOtherWriters) {
    Database db = fixtureDb("segreta");
    addTitles(db, {"a", "b", "c"});
    auto rs = db.OpenRecordset("SELECT titolo FROM " + table() + " ORDER BY id");
    EXPECT_EQ(title(*rs), "a");
    // The result rs stays open while this second connection writes.
    Database other = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
    // A lock held by the result would make this fail (3218) once the wait for it ran out.
    other.Execute("INSERT INTO " + table() + " (titolo) VALUES ('d')");
    EXPECT_EQ(other.CountRows(kTable), 4);
    // The table now has four rows, but the open result keeps the three it read.
    EXPECT_EQ(rs->RecordCount(), 3);
}

// Counts made again straight after one another are answered without reading the table again,
// but never across a write, wherever it came from.
TEST(DaoLargeTable, RepeatedCountsFollowEveryWrite) {
    Database db = largeDb();
    Database other = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
    // The change is the difference the write makes to the stored count. Cases run in order on one
    // database, so the expected count carries over from one to the next.
    struct Case {
        const char* name;
        std::function<void()> write;
        int change;
    };
    const std::vector<Case> cases = {
        {"SQL insert", [&] { addTitles(db, {"x"}); }, 1},
        {"another connection's delete",
         [&] { other.Execute("DELETE FROM " + table() + " WHERE id <= 10"); }, -10},
        {"recordset addition",
         [&] {
             auto rs = db.OpenRecordset(kTable);
             rs->AddNew();
             rs->Update();
         },
         1},
        {"rolled-back delete, through SQL",
         [&] {
             // The count of 0 is true only inside the transaction. A remembered 0 must not be
             // given once the ROLLBACK has brought the rows back.
             db.Execute("BEGIN");
             db.Execute("DELETE FROM " + table());
             EXPECT_EQ(db.CountRows(kTable), 0);
             db.Execute("ROLLBACK");
         },
         0},
        {"another connection's insert",
         [&] {
             addTitles(other, {"y", "z"});
         },
         2},
    };
    qint64 expected = db.CountRows(kTable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This count is made just before the write, so there is a fresh answer that could wrongly
        // be repeated after it.
        EXPECT_EQ(db.CountRows(kTable), expected);
        c.write();
        expected += c.change;
        EXPECT_EQ(db.CountRows(kTable), expected);
        // A newly opened recordset must agree with CountRows.
        EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), expected);
    }
}

namespace {

// Titles repeat every 50 rows, so orders by title have ties to keep.
Database repeatedTitlesDb() {
    Database db = fixtureDb("segreta");
    Transaction t(db);
    // Each title is shared by 60 rows, and every third row has a Null "anno", beginning with the
    // first. The others get 1900 to 1989, so an order by that column has both ties and Nulls.
    for (int i = 0; i < kRows; ++i)
        db.Execute("INSERT INTO " + table() + " (titolo, anno) VALUES (?, ?)",
                   {QString::number(i % 50), i % 3 == 0 ? QVariant() : QVariant(1900 + i % 90)});
    t.Commit();
    return db;
}

std::vector<int> idsInOrder(Recordset& rs) {
    std::vector<int> ids;
    // An empty recordset is at BOF and EOF together. It returns here, before any move is tried on
    // it.
    if (rs.BOF() && rs.EOF())
        return ids;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
        ids.push_back(rs.Fields("id").Value().toInt());
    return ids;
}

} // namespace

// A dynaset holds the rows, in the order, that the same clauses select as a query: ties
// included, and whatever way its positions are reached.
TEST(DaoDynaset, HoldsTheRowsOfTheSameQueryInItsOrder) {
    Database db = repeatedTitlesDb();
    // The clauses are used twice, after a SELECT and as the dynaset's own, with the same
    // parameters. The query gives the expected rows, so no row order is written into the test.
    struct Case {
        const char* clauses;
        QVariantList params;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"ORDER BY titolo ASC", {}},
        {"WHERE id > ? ORDER BY titolo DESC", {100}},
        {"WHERE titolo LIKE ? ORDER BY anno ASC", {"*4*"}},
        {"WHERE anno IS NULL ORDER BY titolo DESC LIMIT ?", {700}},
        {"WHERE titolo = ?", {"nessuno"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clauses);
        auto query = db.OpenRecordset("SELECT * FROM " + table() + " " + c.clauses, c.params);
        auto dyn = db.OpenDynaset(kTable, c.clauses, c.params);
        ASSERT_EQ(dyn->FieldCount(), query->FieldCount());
        for (int i = 0; i < dyn->FieldCount(); ++i) {
            EXPECT_EQ(dyn->Fields(i).Name(), query->Fields(i).Name());
            EXPECT_EQ(dyn->Fields(i).Type(), query->Fields(i).Type());
        }
        // This walks the query to its end, while the dynaset has not been moved yet.
        const std::vector<int> expected = idsInOrder(*query);
        const int n = int(expected.size());
        // Jumps first, before the dynaset has listed all its rows.
        for (int at : {n - 1, 0, 1500, 200, 129, n / 2}) {
            // The shorter results skip some jumps: with LIMIT 700, position 1500 doesn't exist.
            // The empty result skips them all.
            if (at < 0 || at >= n)
                continue;
            dyn->setAbsolutePosition(at);
            query->setAbsolutePosition(at);
            EXPECT_EQ(dyn->AbsolutePosition(), at);
            EXPECT_EQ(dyn->Fields("id").Value(), query->Fields("id").Value()) << "at " << at;
            EXPECT_EQ(dyn->Fields("anno").Value(), query->Fields("anno").Value()) << "at " << at;
            // A bookmark taken here must lead back to the same position after the dynaset has gone
            // elsewhere.
            const qint64 mark = dyn->Bookmark();
            dyn->MoveFirst();
            dyn->setBookmark(mark);
            EXPECT_EQ(dyn->AbsolutePosition(), at);
        }
        EXPECT_EQ(idsInOrder(*dyn), expected);
        EXPECT_EQ(dyn->RecordCount(), n);
        if (n > 0) {
            std::vector<int> backwards;
            for (dyn->MoveLast(); !dyn->BOF(); dyn->MovePrevious())
                backwards.push_back(dyn->Fields("id").Value().toInt());
            // The ids gathered from last to first are reversed before being compared with the
            // expected order.
            EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), expected);
            for (const char* t : {"7", "49"}) {
                dyn->FindFirst("titolo", t);
                query->FindFirst("titolo", t);
                // Some cases don't contain the title at all: "7" has no 4 in it, so the LIKE case
                // leaves it out. Both must then report no match, and positions are compared only
                // when the query found a row.
                EXPECT_EQ(dyn->NoMatch(), query->NoMatch());
                if (!query->NoMatch()) {
                    EXPECT_EQ(dyn->AbsolutePosition(), query->AbsolutePosition());
                }
                dyn->FindLast("titolo", t);
                query->FindLast("titolo", t);
                if (!query->NoMatch()) {
                    EXPECT_EQ(dyn->AbsolutePosition(), query->AbsolutePosition());
                }
            }
        } else {
            EXPECT_TRUE(dyn->BOF() && dyn->EOF());
        }
        // The clone is made after the dynaset has been read through, and must give the same rows
        // from its own start.
        auto clone = dyn->Clone();
        EXPECT_EQ(idsInOrder(*clone), expected);
    }
}

// Its rows are listed when it opens and read when reached: a row changed since shows the
// change, a row deleted since reads as deleted in its place, a row added since is not in it.
TEST(DaoDynaset, RowsShowWhatTheyHoldWhenReached) {
    Database db = largeDb();
    // Position p holds id 3000 - p, so the changes below concern positions 0 and 2990 (updated)
    // and 1 and 2995 (deleted).
    auto rs = db.OpenDynaset(kTable, "ORDER BY id DESC");
    EXPECT_EQ(rs->Fields("id").Value().toInt(), kRows);
    auto clone = rs->Clone();
    db.Execute("UPDATE " + table() + " SET titolo = 'cambiato' WHERE id IN (3000, 10)");
    db.Execute("DELETE FROM " + table() + " WHERE id IN (2999, 5)");
    addTitles(db, {"nuovo"});
    // Neither the deletes nor the added row alter the count, as the list dates from opening.
    ASSERT_EQ(rs->RecordCount(), kRows);
    // The current row shows its new title without a move, although its id was read before the
    // update.
    EXPECT_EQ(title(*rs), "cambiato");
    rs->MoveNext();
    EXPECT_EQ(errorOf([&] { idOf(*rs); }), err::RecordDeleted);
    rs->MoveNext();
    EXPECT_EQ(idOf(*rs), 2998);
    // Position 2990 is id 10, updated before the clone came near it. Five steps on is id 5, which
    // reads as deleted but still takes up a position.
    clone->setAbsolutePosition(kRows - 10);
    EXPECT_EQ(title(*clone), "cambiato");
    clone->MoveNext();
    clone->MoveNext();
    clone->MoveNext();
    clone->MoveNext();
    clone->MoveNext();
    EXPECT_EQ(clone->AbsolutePosition(), kRows - 5);
    EXPECT_EQ(errorOf([&] { idOf(*clone); }), err::RecordDeleted);
    clone->MoveLast();
    EXPECT_EQ(idOf(*clone), 1);
    // A dynaset can be read but not written through: both editing and adding are refused.
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), err::NotUpdatable);
    EXPECT_EQ(errorOf([&] { rs->AddNew(); }), err::NotUpdatable);
    EXPECT_EQ(errorOf([&] { db.OpenDynaset("Assente", ""); }), err::TableNotFound);
    EXPECT_NE(errorOf([&] { db.OpenDynaset(kTable, "WHERE"); }), 0);
    // The clauses may not bring in a second statement. The count below confirms that nothing of it
    // ran: 3000 rows, less the two deleted, plus the one added, makes 2999.
    EXPECT_EQ(errorOf([&] { db.OpenDynaset(kTable, "; DELETE FROM " + table()); }),
              err::SyntaxError);
    EXPECT_EQ(db.CountRows(kTable), kRows - 1);
    // Still listing its rows when the database closes: it goes with it.
    auto pending = db.OpenDynaset(kTable, "ORDER BY titolo");
    db.Close();
    EXPECT_EQ(errorOf([&] { pending->MoveLast(); }), err::ObjectClosed);
}
