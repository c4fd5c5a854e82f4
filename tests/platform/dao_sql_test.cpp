// SQL over the profile files: Jet's LIKE wildcards, comparison and order without regard
// to case, and scoped transactions.

#include "tests/platform/dao_fixture.h"

using namespace dao;
using namespace daotest;

namespace {

QStringList titles(Database& db, const QString& where, const QVariantList& params = {}) {
    auto rs = db.OpenRecordset("SELECT titolo FROM " + QuoteName(kTable) + " " + where, params);
    QStringList out;
    for (; !rs->EOF(); rs->MoveNext())
        out << title(*rs);
    return out;
}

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
    EXPECT_EQ(titles(db, "WHERE titolo = ? ORDER BY id", {"eCo"}), QStringList({"eco", "ECO"}));
    EXPECT_EQ(titles(db, "WHERE titolo = ?", {"èCO"}), QStringList({"Èco"}));
    // Accented letters sort beside their plain letter, after it.
    const QStringList sorted = titles(db, "ORDER BY titolo, id");
    EXPECT_EQ(sorted, QStringList({"ape", "eco", "ECO", "Èco", "Eva", "zebra"}));
    auto distinct = db.OpenRecordset("SELECT DISTINCT titolo FROM " + QuoteName(kTable));
    EXPECT_EQ(distinct->RecordCount(), 5);
}

TEST(DaoSql, TransactionsRollBackUnlessCommitted) {
    Database db = fixtureDb();
    addTitles(db, {"prima"});
    {
        Transaction t(db);
        addTitles(db, {"annullata"});
        auto rs = db.OpenRecordset(kTable);
        rs->AddNew();
        rs->Fields("titolo") = "anche";
        rs->Update();
        EXPECT_EQ(rowCount(db), 3);
    }
    EXPECT_EQ(titles(db, ""), QStringList({"prima"}));

    {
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
        EXPECT_EQ(errorOf([&] { outer.Commit(); }), err::InvalidOperation);
    }
    EXPECT_EQ(titles(db, "ORDER BY id"), QStringList({"prima", "A", "C"}));

    {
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
    EXPECT_EQ(rowCount(db), 503);
}
