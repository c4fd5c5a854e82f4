// Recordsets over real files: moves, positions, additions, deletions, clones, finds, and
// the column rules that hold for recordset and SQL writes alike.

#include "tests/platform/dao_fixture.h"

#include <QDateTime>
#include <QFile>

#include <optional>

using namespace dao;
using namespace daotest;

namespace {

// Gives each of its tests a database with the five titles "a" to "e" and a table recordset already
// standing on "a". Ids run from 1, so the title at position p has id p + 1.
class DaoRecordset : public testing::Test {
protected:
    void SetUp() override {
        db = fixtureDb();
        addTitles(db, {"a", "b", "c", "d", "e"});
        rs = db.OpenRecordset(kTable);
    }
    // The database is declared before the recordset because members are destroyed in reverse
    // order: the recordset goes first, while its database still exists.
    Database db;
    std::unique_ptr<Recordset> rs;
};

} // namespace

TEST_F(DaoRecordset, MovesStopAtBothEnds) {
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    EXPECT_EQ(title(*rs), "a");

    // Stepping back from the first row is not an error: it leaves the recordset before the first
    // row, at position -1 with no current record. Only a second step in the same direction raises
    // one.
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    EXPECT_FALSE(rs->EOF());
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    EXPECT_EQ(errorOf([&] { title(*rs); }), err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->MovePrevious(); }), err::NoCurrentRecord);
    // From before the first row, a step forward lands on the first row, not the second. Line by
    // line the same holds at the other end, where a step back from EOF returns to "e".
    rs->MoveNext();
    EXPECT_EQ(title(*rs), "a");

    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF());
    EXPECT_FALSE(rs->BOF());
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->Bookmark(); }), err::NoCurrentRecord);
    rs->MovePrevious();
    EXPECT_EQ(title(*rs), "e");

    rs->setAbsolutePosition(2);
    EXPECT_EQ(title(*rs), "c");
    // With five rows the valid positions are 0 to 4, so 5 is refused. The refused call must leave
    // "c" current, because the bookmark taken next is expected to lead back to "c".
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(5); }), err::InvalidArgument);
    const qint64 mark = rs->Bookmark();
    rs->MoveFirst();
    rs->setBookmark(mark);
    EXPECT_EQ(title(*rs), "c");
    // A bookmark names a row, not a position; one that belongs to no row of the recordset raises
    // its own error instead of moving to an end.
    EXPECT_EQ(errorOf([&] { rs->setBookmark(mark + 100); }), err::InvalidBookmark);
}

TEST_F(DaoRecordset, AddedRowGoesToTheEndAndTheFormerRowStaysCurrent) {
    // Starting from the second row rather than the first lets the later checks tell "stayed where
    // it was" apart from "went back to the start".
    rs->setAbsolutePosition(1);
    rs->AddNew();
    EXPECT_EQ(rs->EditMode(), dbEditAdd);
    EXPECT_FALSE(rs->Fields("id").Value().isValid()); // assigned when stored
    rs->Fields("titolo") = "nuovo";
    // While an addition is pending, reading a field gives the pending value, not that of the row
    // "b" which was current before AddNew.
    EXPECT_EQ(rs->Fields("titolo").Value().toString(), "nuovo");
    EXPECT_EQ(errorOf([&] { rs->Fields("id") = 99; }), err::FieldNotUpdatable);
    rs->Update();
    EXPECT_EQ(rs->EditMode(), dbEditNone);
    EXPECT_EQ(title(*rs), "b");
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(rs->RecordCount(), 6);
    rs->MoveLast();
    EXPECT_EQ(title(*rs), "nuovo");
    // LastModified names the row just stored even though Update left "b" current, so it is the way
    // to reach an added row without moving to the end. Ids 1 to 5 were taken, hence 6 for this
    // one.
    EXPECT_EQ(rs->Bookmark(), rs->LastModified());
    EXPECT_EQ(rs->Fields("id").Value().toInt(), 6);

    // A move drops a pending addition; Update and CancelUpdate need one.
    rs->AddNew();
    rs->Fields("titolo") = "perso";
    rs->MoveFirst();
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(errorOf([&] { rs->Update(); }), err::UpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { rs->CancelUpdate(); }), err::UpdateWithoutEdit);
    // After the move no edit is open, so even assigning a field fails: a write needs Edit or
    // AddNew first.
    EXPECT_EQ(errorOf([&] { rs->Fields("titolo") = "x"; }), err::UpdateWithoutEdit);

    rs->Edit();
    rs->Fields("titolo") = "A1";
    rs->CancelUpdate();
    EXPECT_EQ(title(*rs), "a");
    rs->Edit();
    rs->Fields("titolo") = "A2";
    rs->Update();
    // The title is read through a second recordset, so the check shows that Update wrote to the
    // table and did not merely change what rs holds.
    EXPECT_EQ(title(*db.OpenRecordset(kTable)), "A2");
}

TEST(DaoRecordsetEmpty, AdditionToAnEmptyRecordsetLeavesNoCurrentRecordUntilAMove) {
    Database db = fixtureDb();
    auto rs = db.OpenRecordset(kTable);
    // BOF and EOF are both true only when there is no row to stand on, which is how callers
    // recognise an empty recordset.
    EXPECT_TRUE(rs->BOF() && rs->EOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), err::NoCurrentRecord);
    // AddNew needs no current row, unlike Edit, which has just been refused.
    rs->AddNew();
    rs->Fields("titolo") = "primo";
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 1);
    // Update goes back to the former position, and here there was none. The count is already 1,
    // yet both flags stay true until a move, so these flags alone do not prove that the recordset
    // is empty.
    EXPECT_TRUE(rs->BOF() && rs->EOF());
    EXPECT_EQ(errorOf([&] { title(*rs); }), err::NoCurrentRecord);
    rs->MoveLast();
    EXPECT_EQ(title(*rs), "primo");
    EXPECT_EQ(rs->Fields("id").Value().toInt(), 1);
}

TEST_F(DaoRecordset, DeletedRowStaysCurrentUntilAMove) {
    // Deletes "c", the middle row, to check both neighbours. The deleted row leaves the count and
    // has no position, but remains a place to move from: the next row is "d", which has shifted
    // from position 3 to 2, and the one before it is "b".
    rs->setAbsolutePosition(2);
    rs->Delete();
    EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
    EXPECT_EQ(errorOf([&] { rs->Delete(); }), err::RecordDeleted);
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    EXPECT_EQ(rs->RecordCount(), 4);
    rs->MoveNext();
    EXPECT_EQ(title(*rs), "d");
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->MovePrevious();
    EXPECT_EQ(title(*rs), "b");

    rs->MoveLast();
    rs->Delete();
    // Moving on from a deleted last row reaches EOF, and stepping back from there finds "d", since
    // "e" no longer takes part in moves.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF());
    rs->MovePrevious();
    EXPECT_EQ(title(*rs), "d");

    // The rows left are "a", "b" and "d", so three rounds empty the recordset. MoveFirst is needed
    // in each round because Delete does not advance, and a second Delete on the same row would
    // raise RecordDeleted.
    for (int i = 0; i < 3; ++i) {
        rs->MoveFirst();
        rs->Delete();
    }
    // A move off the last deleted row is allowed even though nothing is left; it ends in the state
    // of an empty recordset.
    rs->MoveNext();
    EXPECT_TRUE(rs->BOF() && rs->EOF());
    EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), 0);
}

TEST_F(DaoRecordset, ClonesShareRowsButNotPosition) {
    rs->setAbsolutePosition(1);
    auto clone = rs->Clone();
    // A clone does not inherit the position of its source. It starts with no current record and
    // must be moved before a row can be read.
    EXPECT_EQ(errorOf([&] { title(*clone); }), err::NoCurrentRecord);
    clone->MoveLast();
    EXPECT_EQ(title(*clone), "e");
    EXPECT_EQ(title(*rs), "b");
    // The search ignores case, so "B" finds the row "b", the very row rs stands on. Deleting it
    // through the clone must show in rs at once, both as a deleted current row and in the count.
    clone->FindFirst("titolo", "B");
    clone->Delete();
    EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
    EXPECT_EQ(rs->RecordCount(), 4);
    rs->MoveNext();
    EXPECT_EQ(title(*rs), "c");
    // Closing the clone ends only the clone; the rows it shared stay usable through rs.
    clone->Close();
    EXPECT_EQ(title(*rs), "c");
    EXPECT_EQ(errorOf([&] { clone->MoveFirst(); }), err::ObjectClosed);
}

TEST_F(DaoRecordset, SeesChangesMadeThroughSql) {
    rs->setAbsolutePosition(3);
    EXPECT_EQ(title(*rs), "d");
    // The recordset stays on the same row and reads its new content without a move or a reopening.
    db.Execute("UPDATE " + QuoteName(kTable) + " SET titolo = ? WHERE titolo = ?", {"D", "d"});
    EXPECT_EQ(db.RecordsAffected(), 1);
    EXPECT_EQ(title(*rs), "D");
    // The row now holds "D", so deleting where the title equals "d" also shows that SQL comparison
    // on this column ignores case.
    db.Execute("DELETE FROM " + QuoteName(kTable) + " WHERE titolo = ?", {"d"});
    EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
}

// A row added in a transaction that is rolled back stays in the recordsets that held it, as
// deleted. Another connection's counter hands its id out again, and that row never shows in
// its place, in a search result or in a table's recordset; this connection's counter moves
// past it, so rows the recordset adds itself join its end.
TEST(DaoRecordsetRollback, ATakenBackRowsIdNeverShowsAnotherRowInItsPlace) {
    enum class Set { Dynaset, Table };
    enum class Next { Sql, OtherConnection, Recordset };
    struct Case {
        const char* name;
        Set set;
        bool savepoint; // rolled back to a savepoint of a transaction that then commits
        Next next;      // how the next row is added
    };
    const Case cases[] = {
        {"search result, next row through SQL", Set::Dynaset, false, Next::Sql},
        {"search result, next row by another connection", Set::Dynaset, false,
         Next::OtherConnection},
        {"search result, savepoint, next row through SQL", Set::Dynaset, true, Next::Sql},
        {"table, next row through SQL", Set::Table, false, Next::Sql},
        {"table, next row by another connection", Set::Table, false, Next::OtherConnection},
        {"table, next row through the recordset", Set::Table, false, Next::Recordset},
        {"table, savepoint, next row through the recordset", Set::Table, true, Next::Recordset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = fixtureDb("segreta");
        // These rows take ids 1 to 3, so the row that is rolled back gets 4, and the next one gets
        // 4 again or something higher depending on who adds it.
        addTitles(db, {"a", "b", "c"});
        std::unique_ptr<Recordset> rs;
        // A table recordset is opened before the transaction and gains the lost row through its
        // own AddNew. The search result is opened later, inside the transaction, and holds nothing
        // but the lost row.
        if (c.set == Set::Table)
            rs = db.OpenRecordset(kTable);
        qint64 lost = 0; // the row id
        qint64 mark = 0; // its bookmark
        {
            // When outer exists, t is nested in it and acts as a savepoint. Neither is committed
            // by leaving its scope: t is rolled back at its closing brace, while outer stays open
            // until the explicit Commit below, so the next row is added inside the same
            // transaction.
            std::optional<Transaction> outer;
            if (c.savepoint)
                outer.emplace(db);
            {
                Transaction t(db);
                if (c.set == Set::Table) {
                    rs->AddNew();
                    rs->Fields("titolo") = "perso";
                    rs->Update();
                    // Update leaves the former row current, so a move is needed to stand on the
                    // added one before its id and bookmark are read.
                    rs->MoveLast();
                } else {
                    addTitles(db, {"perso"});
                    rs = db.OpenDynaset(kTable, "WHERE titolo = ?", {"perso"});
                }
                // Both values must be taken before t ends, because afterwards reading the row
                // raises RecordDeleted.
                lost = rs->Fields("id").Value().toLongLong();
                mark = rs->Bookmark();
            }
            switch (c.next) {
            case Next::Sql:
                addTitles(db, {"nuovo"});
                break;
            // A separate connection does not know which ids the first one has handed out and taken
            // back. No case combines this with a savepoint, where the outer transaction would
            // still be open at this point.
            case Next::OtherConnection: {
                Database other =
                    DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
                addTitles(other, {"nuovo"});
                break;
            }
            case Next::Recordset:
                rs->AddNew();
                rs->Fields("titolo") = "nuovo";
                rs->Update();
                break;
            }
            if (outer)
                outer->Commit();
        }
        // The new id is looked up by a fresh query because rs is not expected to hold the row
        // unless it added it itself.
        auto added = db.OpenRecordset("SELECT id FROM " + QuoteName(kTable) + " WHERE titolo = ?",
                                      {"nuovo"});
        const qint64 next = added->Fields(0).Value().toLongLong();
        if (c.next == Next::OtherConnection)
            EXPECT_EQ(next, lost) << "the other connection's counter hands the id out again";
        else
            EXPECT_GT(next, lost);

        // A rolled-back row keeps counting, unlike one removed with Delete. The search result
        // therefore has 1 row, and the table has "a", "b", "c" and the lost row, which makes 4, or
        // 5 when the recordset added the next row itself.
        const int rows = c.set == Set::Dynaset ? 1 : 4 + (c.next == Next::Recordset ? 1 : 0);
        ASSERT_EQ(rs->RecordCount(), rows);
        rs->setBookmark(mark);
        // The old bookmark still leads to the lost row and it keeps its position, 3 after the
        // three titles or 0 in the search result. Only reading its content fails, even when the
        // file now has another row under that id.
        EXPECT_EQ(rs->AbsolutePosition(), c.set == Set::Dynaset ? 0 : 3);
        EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
        // The walk compares bookmarks instead of reading the title, which would raise an error on
        // the lost row. Moves must stop on that row too, hence the "-" in the expected text.
        QStringList seen;
        for (rs->MoveFirst(); !rs->EOF(); rs->MoveNext())
            seen << (rs->Bookmark() == mark ? QStringLiteral("-") : title(*rs));
        EXPECT_EQ(seen.join(' '), c.set == Set::Dynaset       ? "-"
                                  : c.next == Next::Recordset ? "a b c - nuovo"
                                                              : "a b c -");
        // The last check on identity: where another connection's row has taken the lost id, a
        // search that looked rows up by id alone would find "nuovo" in the lost row's place.
        rs->FindFirst("titolo", "nuovo");
        EXPECT_EQ(rs->NoMatch(), c.next != Next::Recordset);
        // The file is closed and removed so that the next case starts with a new table and its ids
        // begin at 1 again.
        db.Close();
        QFile::remove(filePath());
    }
}

// The first rows a never-used table ever had, rolled back, took its counter's row with
// them: the next row still gets an id past theirs, as on a table that already has rows, and
// joins a recordset's end instead of showing in a rolled-back row's place.
TEST(DaoRecordsetRollback, FirstRowsOfANeverUsedTableRolledBackKeepTheirIds) {
    enum class Next { Recordset, Sql, RecordsetAfterSavepoint };
    struct Case {
        const char* name;
        Next next;
    };
    const Case cases[] = {
        {"next row through the recordset", Next::Recordset},
        {"next row through SQL", Next::Sql},
        {"rolled back to a savepoint, next row through the recordset in the same transaction",
         Next::RecordsetAfterSavepoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = fixtureDb("segreta");
        // The recordset is opened on the empty table, so whatever it holds later came through its
        // own additions.
        auto rs = db.OpenRecordset(kTable);
        std::vector<qint64> lost;
        {
            std::optional<Transaction> outer;
            if (c.next == Next::RecordsetAfterSavepoint)
                outer.emplace(db);
            {
                // No Commit follows, so leaving the scope takes back all three additions. Ids 1, 2
                // and 3 are gone from the table but remain in rs as deleted rows.
                Transaction t(db);
                for (int i = 0; i < 3; ++i) {
                    rs->AddNew();
                    rs->Fields("titolo") = "perso";
                    rs->Update();
                    // Update leaves no current record here, since there was none before AddNew, so
                    // the id is taken from LastModified instead of from a field.
                    lost.push_back(rs->LastModified());
                }
            }
            // The savepoint case takes the second branch as well; it differs only in that outer is
            // still open while the row is added.
            if (c.next == Next::Sql) {
                addTitles(db, {"nuovo"});
            } else {
                rs->AddNew();
                rs->Fields("titolo") = "nuovo";
                rs->Update();
            }
            if (outer)
                outer->Commit();
        }
        ASSERT_EQ(lost, (std::vector<qint64>{1, 2, 3}));
        auto added = db.OpenRecordset("SELECT id FROM " + QuoteName(kTable));
        // The table holds the next row alone, and its id must be 4, one past the lost 1, 2 and 3.
        ASSERT_EQ(added->RecordCount(), 1);
        EXPECT_EQ(added->Fields(0).Value().toLongLong(), 4);

        const bool own = c.next != Next::Sql;
        // The three lost rows still count. The fourth appears only when rs added it: a row added
        // through SQL does not join a recordset that is already open.
        ASSERT_EQ(rs->RecordCount(), own ? 4 : 3);
        QStringList seen;
        for (rs->MoveFirst(); !rs->EOF(); rs->MoveNext())
            seen << (errorOf([&] { title(*rs); }) == err::RecordDeleted ? QStringLiteral("-")
                                                                        : title(*rs));
        EXPECT_EQ(seen.join(' '), own ? "- - - nuovo" : "- - -");
        if (own) {
            // Bookmark 4 is the new row's id, and it must lead to position 3, behind the three
            // lost rows. Had an id been reused, the bookmark would have led to one of those.
            rs->setBookmark(4);
            EXPECT_EQ(rs->AbsolutePosition(), 3);
        }
        // The counter stays past them for every connection once the next row is stored.
        db.Close();
        Database again = DBEngine::OpenDatabase(filePath(), false, false, connectText("segreta"));
        // A new connection has no memory of the rollback, so getting 5 here shows that the counter
        // is kept in the file, past the 4 stored before.
        addTitles(again, {"poi"});
        auto last = again.OpenRecordset("SELECT max(id) FROM " + QuoteName(kTable));
        EXPECT_EQ(last->Fields(0).Value().toLongLong(), 5);
        again.Close();
        QFile::remove(filePath());
    }
}

TEST(DaoRecordsetWalk, WalkingBothWaysReadsEveryRowAndSeesChangesMadeOnTheWay) {
    Database db = fixtureDb();
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QString::number(i);
    {
        // One transaction covers all 300 insertions. It needs the explicit Commit, as leaving the
        // scope without it would take them back.
        Transaction t(db);
        addTitles(db, names);
        t.Commit();
    }
    auto rs = db.OpenRecordset(kTable);
    const QString table = QuoteName(kTable);
    QStringList seen;
    for (; !rs->EOF(); rs->MoveNext()) {
        // Titles count from 0 and ids from 1, so the row at position p has title p and id p + 1.
        // Id 102 is thus position 101, the row right after the one being visited, and id 152 is
        // position 151.
        const int at = rs->AbsolutePosition();
        if (at == 100) // rows further on, possibly read ahead already
            db.Execute("UPDATE " + table + " SET titolo = 'cambiato' WHERE id = 102");
        if (at == 150)
            db.Execute("DELETE FROM " + table + " WHERE id = 152");
        // A row deleted through SQL keeps its place in an open recordset, so the walk still stops
        // on it and the rows behind it do not shift. Delete on the recordset itself behaves
        // differently and takes the row out of the positions.
        if (at == 151) {
            EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
            seen << "-";
            continue;
        }
        seen << title(*rs);
    }
    // The deleted row was recorded as "-", so the list stays as long as the original and its
    // indexes match the positions.
    ASSERT_EQ(seen.size(), 300);
    EXPECT_EQ(seen[101], "cambiato");
    EXPECT_EQ(seen[99], "99");
    EXPECT_EQ(seen[299], "299");
    rs->MoveLast();
    // The loop moves after each check, i = 0 included, so its last step goes from the first row to
    // before it, which the BOF check below relies on.
    for (int i = 299; i >= 0; --i, rs->MovePrevious()) {
        // This also holds at the deleted row, which still reports 151.
        ASSERT_EQ(rs->AbsolutePosition(), i);
        if (i == 151)
            EXPECT_EQ(errorOf([&] { title(*rs); }), err::RecordDeleted);
        else
            EXPECT_EQ(title(*rs), i == 101 ? "cambiato" : QString::number(i));
    }
    EXPECT_TRUE(rs->BOF());
}

TEST_F(DaoRecordset, FieldsByOrdinalAndByNameWithoutCase) {
    EXPECT_EQ(rs->FieldCount(), 11);
    EXPECT_EQ(rs->Fields(1).Name(), "titolo");
    // Names match without regard to case for accented letters too, and Name gives the spelling of
    // the table, not the one asked for.
    EXPECT_EQ(rs->Fields("CITTÀ").Name(), "città");
    EXPECT_EQ(rs->Fields("B/N").OrdinalPosition(), 3);
    EXPECT_EQ(errorOf([&] { rs->Fields("manca"); }), err::ItemNotFound);
    // Ordinals start at 0, so the 11 columns are 0 to 10 and 11 is the first invalid one.
    EXPECT_EQ(errorOf([&] { rs->Fields(11); }), err::ItemNotFound);
}

TEST(DaoRecordsetFind, FindsTextWithoutCaseButWithAccents) {
    Database db = fixtureDb();
    addTitles(db, {"L'ora", "Città", "citta", "CITTÀ", "Perché"});
    auto rs = db.OpenRecordset(kTable);
    struct Case {
        const char* how;
        QVariant value;
        int position; // -1: no match
    };
    // The cases run in order on one recordset, and each next or prev starts from the row the case
    // before it left. After "first città" at 1, next skips the unaccented "citta" at 2 and finds
    // "CITTÀ" at 3; another next fails and stays at 3, from where prev returns to 1. Inserting or
    // reordering cases changes the expected positions.
    const Case cases[] = {
        {"first", "l'ORA", 0},     {"first", "città", 1},  {"next", "città", 3},
        {"next", "città", -1},     {"prev", "CITTà", 1},   {"last", "citta", 2},
        {"last", "perche", -1},    {"first", "PERCHÉ", 4}, {"first", "id", -1},
        {"first", QVariant(), -1},
    };
    // Holds the expected position across cases, and is updated only on a match so that a failed
    // search is checked against the row before it.
    int position = rs->AbsolutePosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.value.toString().toStdString());
        const QString how = c.how;
        if (how == "first")
            rs->FindFirst("titolo", c.value);
        else if (how == "next")
            rs->FindNext("titolo", c.value);
        else if (how == "prev")
            rs->FindPrevious("titolo", c.value);
        else
            rs->FindLast("titolo", c.value);
        EXPECT_EQ(rs->NoMatch(), c.position < 0);
        if (c.position >= 0)
            position = c.position;
        EXPECT_EQ(rs->AbsolutePosition(), position); // no match: the row does not change
    }

    rs->FindFirst("id", 4);
    EXPECT_EQ(title(*rs), "CITTÀ");
    // The column name is matched without case, and a missing number is an ordinary failed search,
    // not an error.
    rs->FindFirst("ID", 400);
    EXPECT_TRUE(rs->NoMatch());
    rs->FindFirst("anni", QVariant());
    EXPECT_EQ(rs->AbsolutePosition(), 0); // Null finds the columns that hold Null
    // A value that cannot be converted to the column's type is a mistake in the call, so it raises
    // an error instead of setting NoMatch.
    EXPECT_EQ(errorOf([&] { rs->FindFirst("anni", "molti"); }), err::CriteriaTypeMismatch);
    EXPECT_EQ(errorOf([&] { rs->FindFirst("manca", 1); }), err::ItemNotFound);
}

// What a column accepts: each value written through a recordset, then the same value
// through SQL (where the engine's conversion of the recordset does not apply).
TEST(DaoRecordsetValues, ColumnsHoldOnlyWhatTheirTypeAllows) {
    struct Case {
        const char* column;
        QVariant value;
        int error;     // 0: stored
        QVariant read; // what reads back when stored
        int sqlError;  // the same value as an SQL parameter; -1 when it differs
    };
    // 29 February exists in 2024 but not in 2023, so this value is stored while the text with the
    // same day in 2023 is refused below.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    // Text limits count characters, not UTF-16 units: 255 of these take 510 units in a QString and
    // still fit a column of 255.
    const QString clef = QString::fromUtf8("\U0001D11E"); // one character, two UTF-16 units
    // Most columns appear with the last value that fits and the first that does not, such as 255
    // and 256 for "anni" or 10 and 11 characters for "titolo". The empty text is accepted by
    // "titolo" and refused by "codice", so that rule belongs to the column and not to its type.
    const Case cases[] = {
        {"anni", 255, 0, 255, 0},
        {"anni", 256, err::NumericOverflow, {}, err::NumericOverflow},
        {"anni", -1, err::NumericOverflow, {}, err::NumericOverflow},
        {"anni", 2.5, 0, 2, -1}, // whole-number columns round half to even
        {"anni", 3.5, 0, 4, -1},
        {"anni", " 12 ", 0, 12, -1},
        {"anni", "12", 0, 12, 0},
        {"anni", "dodici", err::TypeConversion, {}, err::TypeConversion},
        {"anno", -32768, 0, -32768, 0},
        {"anno", 32768, err::NumericOverflow, {}, err::NumericOverflow},
        {"tiratura", 2147483647, 0, 2147483647, 0},
        {"tiratura", qint64(2147483648LL), err::NumericOverflow, {}, err::NumericOverflow},
        {"tiratura", -2.5, 0, -2, -1},
        {"prezzo", "3.25", 0, 3.25, 0},
        {"prezzo", "tre", err::TypeConversion, {}, err::TypeConversion},
        {"b/n", true, 0, true, 0},
        {"b/n", false, 0, false, 0},
        {"b/n", 5, 0, true, err::TypeConversion}, // SQL must write -1 or 0 itself
        {"data", when, 0, when, 0},
        {"data", "domani", err::TypeConversion, {}, err::TypeConversion},
        {"data", "2023-02-29 10:00:00", err::TypeConversion, {}, err::TypeConversion},
        {"titolo", "0123456789", 0, "0123456789", 0},
        {"titolo", "01234567890", err::FieldTooSmall, {}, err::FieldTooSmall},
        {"titolo", "", 0, "", 0},
        {"città", QString(255, 'x'), 0, QString(255, 'x'), 0},
        {"città", QString(256, 'x'), err::FieldTooSmall, {}, err::FieldTooSmall},
        {"città", clef.repeated(255), 0, clef.repeated(255), 0},
        {"codice", "", err::ZeroLengthNotAllowed, {}, err::ZeroLengthNotAllowed},
        {"note", QString(5000, 'n'), 0, QString(5000, 'n'), 0},
    };
    // One database serves all the cases, so rows accumulate and the count has to be carried along.
    Database db = fixtureDb();
    auto rs = db.OpenRecordset(kTable);
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().left(20).toStdString());
        rs->AddNew();
        // The title is filled first so that, when "titolo" is the column under test, a refused
        // value has something to destroy: the pending value must still be "prima" afterwards, not
        // empty or cut short.
        rs->Fields("titolo") = "prima";
        const QVariant before = rs->Fields(c.column).Value();
        EXPECT_EQ(errorOf([&] { rs->Fields(c.column) = c.value; }), c.error);
        if (c.error) {
            EXPECT_EQ(rs->Fields(c.column).Value(), before); // nothing of it was taken
            rs->CancelUpdate();
        } else {
            rs->Update();
            ++rows;
            // Update does not move to the new row, so the stored value is read after moving to the
            // end, where the recordset puts its own additions.
            rs->MoveLast();
            EXPECT_EQ(rs->Fields(c.column).Value(), c.read);
        }
        if (c.sqlError >= 0) {
            const int sqlGot = errorOf([&] {
                db.Execute("INSERT INTO " + QuoteName(kTable) + " (" + QuoteName(c.column) +
                               ") VALUES (?)",
                           {c.value});
            });
            EXPECT_EQ(sqlGot, c.sqlError);
            rows += sqlGot == 0 ? 1 : 0;
        }
        // A recordset opened anew counts the rows from both ways of writing; rs would miss those
        // added through SQL. It also shows that a refused value left no row behind.
        EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), rows);
    }

    // True is stored as -1; '' stays apart from Null.
    auto check = db.OpenRecordset("SELECT " + QuoteName("b/n") + " + 0 AS v FROM " +
                                  QuoteName(kTable) + " WHERE " + QuoteName("b/n") + " <> 0");
    ASSERT_GT(check->RecordCount(), 0);
    EXPECT_EQ(check->Fields("v").Value().toInt(), -1);
    // The empty text finds only a stored empty text and does not stop at a Null title. In the row
    // found, "titolo" is valid though empty, while "città", which was not written there, is Null.
    rs->FindFirst("titolo", "");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_TRUE(rs->Fields("titolo").Value().isValid());
    EXPECT_FALSE(rs->Fields("città").Value().isValid());
    auto nulls =
        db.OpenRecordset("SELECT count(*) FROM " + QuoteName(kTable) + " WHERE titolo IS NULL");
    auto empties =
        db.OpenRecordset("SELECT count(*) FROM " + QuoteName(kTable) + " WHERE titolo = ''");
    // The Null titles come from the SQL insertions that name only another column. The two empty
    // ones come from the single empty title case, written once through the recordset and once
    // through SQL.
    EXPECT_GT(nulls->Fields(0).Value().toInt(), 0);
    EXPECT_EQ(empties->Fields(0).Value().toInt(), 2);
}

// Texts reach the file as UTF-8 whichever way they are written: through a recordset or as
// a bound value, with accents, characters beyond the BMP and a lone surrogate (mended as
// the encoder mends it).
TEST(DaoRecordsetValues, TextsAreStoredAsTheirUtf8) {
    Database db = fixtureDb();
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"ascii", "Rosso e blu"},
        {"accents", QString::fromUtf8("città più")},
        {"beyond the BMP", QString::fromUtf8("note 😀")},
        {"lone surrogate", QString(QChar(0xD800)) + "x"},
    };
    auto rs = db.OpenRecordset(kTable);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray utf8 = c.text.toUtf8();
        rs->AddNew();
        rs->Fields("note") = c.text;
        rs->Update();
        db.Execute("INSERT INTO " + QuoteName(kTable) + " (note) VALUES (?)", {c.text});
        // The cast returns the stored bytes with no decoding on the way. The last two ids are the
        // pair just written for this case, one through each route, and both must match the
        // encoder's output.
        auto stored = db.OpenRecordset("SELECT CAST(note AS BLOB) AS b FROM " + QuoteName(kTable) +
                                       " ORDER BY id DESC LIMIT 2");
        for (int row = 0; row < 2; ++row, stored->MoveNext())
            EXPECT_EQ(stored->Fields("b").Value().toByteArray(), utf8);
    }
}

// The raw reads give a text's stored UTF-8 and a whole number as stored, on the current row
// of a table or a query, and nothing for Null, for other kinds of column and while the row
// is being edited.
TEST(DaoRecordsetValues, RawReadsGiveStoredTextsAndWholeNumbersOnly) {
    Database db = fixtureDb();
    db.Execute("INSERT INTO " + QuoteName(kTable) + " (titolo, anno, note) VALUES (?, ?, ?)",
               {QString::fromUtf8("più"), 1999, QVariant()});
    db.Execute("INSERT INTO " + QuoteName(kTable) + " (titolo, note) VALUES (?, ?)",
               {"b", QString::fromUtf8("città 😀")});
    // The same checks run on the table itself and on a query over it. Only the first can be
    // edited, which is why the editing part asks Updatable.
    for (const QString& source : {kTable, "SELECT * FROM " + QuoteName(kTable)}) {
        SCOPED_TRACE(source.toStdString());
        auto rs = db.OpenRecordset(source);
        // The raw reads take ordinals, so these numbers have to follow the order of the columns in
        // the test table.
        const int titolo = 1, anni = 4, anno = 5, note = 9;
        // The view does not own its bytes, so each result is compared before the recordset moves
        // on.
        QByteArrayView bytes;
        ASSERT_TRUE(rs->TextBytes(titolo, bytes));
        EXPECT_EQ(bytes, QString::fromUtf8("più").toUtf8());
        EXPECT_FALSE(rs->TextBytes(note, bytes)) << "Null";
        EXPECT_FALSE(rs->TextBytes(anno, bytes)) << "a number column";
        qint64 number = 0;
        ASSERT_TRUE(rs->StoredInteger(anno, number));
        EXPECT_EQ(number, 1999);
        EXPECT_FALSE(rs->StoredInteger(titolo, number)) << "a text column";
        EXPECT_FALSE(rs->StoredInteger(anni, number)) << "Null";
        rs->MoveNext();
        ASSERT_TRUE(rs->TextBytes(note, bytes));
        EXPECT_EQ(bytes, QString::fromUtf8("città 😀").toUtf8());
        EXPECT_EQ(rs->Fields(note).Value().toString(), QString::fromUtf8("città 😀"));
        if (rs->Updatable()) {
            rs->Edit();
            // The same column gave its bytes just before Edit. During an edit the row's content
            // may be pending and not what is stored, so the raw reads refuse, and a caller must
            // fall back on Fields.
            EXPECT_FALSE(rs->TextBytes(note, bytes)) << "while edited";
            EXPECT_FALSE(rs->StoredInteger(anno, number)) << "while edited";
            rs->CancelUpdate();
        }
        try {
            // A column that does not exist raises an error, unlike a Null or a column of another
            // kind, where the result is merely false.
            rs->TextBytes(rs->FieldCount(), bytes);
            ADD_FAILURE() << "no error for a column past the last";
        } catch (const DaoError& e) {
            EXPECT_EQ(e.Number(), err::ItemNotFound);
        }
    }
}

// A query's rows hand back every kind of stored value exactly, whichever row is visited
// first, in a clone too, and Find compares them as stored.
TEST(DaoRecordsetQuery, EveryKindOfValueReadsBackFromAnyRow) {
    Database db = fixtureDb();
    struct Column {
        const char* name;
        const char* expression; // of the row number r (0, 1, 2)
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // builds the value that its SQL expression should give for row r.
        QVariant (*expected)(int r);
    };
    // The values are picked for what a careless copy would lose: "grande" exceeds 32 bits and is
    // Null in row 0 only, "vuoto" must not turn into Null, and "dati" starts with a zero byte,
    // hence the explicit length of 2 in its expected value.
    const Column columns[] = {
        {"nulla", "NULL", [](int) { return QVariant(); }},
        {"grande", "CASE WHEN r > 0 THEN r * 10000000000 END",
         [](int r) { return r > 0 ? QVariant(qint64(r) * 10000000000) : QVariant(); }},
        {"piccolo", "r - 1", [](int r) { return QVariant(r - 1); }},
        {"reale", "r + 0.5", [](int r) { return QVariant(r + 0.5); }},
        {"testo", "'città ✓ 😀 ' || r",
         [](int r) { return QVariant(QString::fromUtf8("città ✓ 😀 %1").arg(r)); }},
        {"vuoto", "''", [](int) { return QVariant(QString("")); }},
        {"dati", "CAST(x'00ff' || printf('%d', r) AS BLOB)",
         [](int r) { return QVariant(QByteArray("\0\xff", 2) + QByteArray::number(r)); }},
    };
    QStringList select;
    for (const Column& c : columns)
        select << QString::fromUtf8(c.expression) + " AS " + c.name;
    // The recursive part counts r up to 2, which gives exactly the three rows 0, 1 and 2 without
    // any table behind them, so each row number equals its position.
    auto q = db.OpenRecordset("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n "
                              "WHERE r < 2) SELECT " +
                              select.join(", ") + " FROM n ORDER BY r");
    ASSERT_EQ(q->RecordCount(), 3);
    auto clone = q->Clone();
    // Starting with the last row means nothing before it has been read yet. The clone visits 2 -
    // r, that is 0, 2 and 1, so for the first two rounds the two stand on different rows and would
    // show it if they shared a position.
    for (int r : {2, 0, 1}) {
        q->setAbsolutePosition(r);
        clone->setAbsolutePosition(2 - r);
        for (const Column& c : columns) {
            SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(r));
            EXPECT_EQ(q->Fields(c.name).Value(), c.expected(r));
            EXPECT_EQ(clone->Fields(c.name).Value(), c.expected(2 - r));
        }
    }
    q->FindFirst("testo", QString::fromUtf8("CITTÀ ✓ 😀 1"));
    EXPECT_EQ(q->AbsolutePosition(), 1);
    // Only row 1 holds 10000000000, so the backward search must pass over the larger value in row
    // 2 and the Null in row 0 is not reached.
    q->FindLast("grande", 10000000000LL);
    EXPECT_EQ(q->AbsolutePosition(), 1);
    q->FindFirst("nulla", QVariant());
    EXPECT_EQ(q->AbsolutePosition(), 0);
}

TEST(DaoRecordsetQuery, TextThatIsNoTableRunsAsAReadOnlyQueryWithBoundValues) {
    Database db = fixtureDb();
    addTitles(db, {"L'ora", "Bianco", "nero"});
    // Ids 1, 2 and 3 give 10, 20 and 30, so the condition with 20 keeps "Bianco" and "nero", in
    // that order by title.
    db.Execute("UPDATE " + QuoteName(kTable) + " SET anni = id * 10");
    const QString table = QuoteName(kTable);
    auto q = db.OpenRecordset("SELECT titolo, anni, anni * 2 AS doppio FROM " + table +
                                  " WHERE anni >= ? ORDER BY titolo",
                              {20});
    EXPECT_FALSE(q->Updatable());
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(title(*q), "Bianco");
    // A column taken straight from a table keeps that table's type and size in a query, as the 10
    // for "titolo" also shows.
    EXPECT_EQ(q->Fields("anni").Type(), dbByte);
    EXPECT_EQ(q->Fields("anni").Value(), QVariant(20));
    EXPECT_EQ(q->Fields("doppio").Value(), QVariant(40));
    EXPECT_EQ(q->Fields("titolo").Size(), 10);
    q->FindFirst("titolo", "NERO");
    EXPECT_EQ(q->AbsolutePosition(), 1);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one list.
    for (auto write : {+[](Recordset& r) { r.AddNew(); }, +[](Recordset& r) { r.Edit(); },
                       +[](Recordset& r) { r.Delete(); }})
        EXPECT_EQ(errorOf([&] { write(*q); }), err::NotUpdatable);

    // Bound text is compared as a value and not read as SQL: the second text contains a quote and
    // a condition that holds for any row, yet it matches none.
    for (const QString& v : {QString("L'ora"), QString("x' OR '1'='1")})
        EXPECT_EQ(
            db.OpenRecordset("SELECT * FROM " + table + " WHERE titolo = ?", {v})->RecordCount(),
            v == "L'ora" ? 1 : 0);
    // Text that is neither a table nor a statement is reported as a missing table, the same error
    // as for a query that names one.
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("Tabella Mancante"); }), err::TableNotFound);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("SELECT * FROM Mancante"); }), err::TableNotFound);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("SELECT * FROM " + table + " WHERE"); }),
              err::SyntaxError);
    EXPECT_EQ(errorOf([&] { db.Execute("SELECT * FROM " + table); }), err::InvalidOperation);
    // Two statements in one call are refused as a whole. The first must not run before the second
    // is rejected, which the final count of 3 confirms.
    EXPECT_EQ(errorOf([&] { db.Execute("DELETE FROM " + table + "; DROP TABLE " + table); }),
              err::SyntaxError);
    // A placeholder without a value is an error and is not treated as Null.
    EXPECT_EQ(errorOf([&] { db.Execute("DELETE FROM " + table + " WHERE id = ?"); }),
              err::InvalidArgument);
    EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), 3);
}
