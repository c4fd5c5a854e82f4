// Database files: passwords, encryption, creation, and table definitions that survive a
// reopen.

#include "tests/platform/dao_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace dao;
using namespace daotest;

namespace {

// An empty result stands both for a file that can't be opened and for one with no content. A check
// that some text is absent would therefore also pass on a missing file, so pair it with a check
// that needs content.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DaoFiles, PlainFileOpensWithAnyPasswordProtectedOneOnlyWithItsOwn) {
    {
        // The inner block ends the Database's life before the raw bytes are read below.
        Database plain = fixtureDb({}, "plain.dat");
        addTitles(plain, {"uno"});
    }
    // The length 16 takes in the literal's closing zero byte: 15 visible characters plus the zero
    // make up the header that starts a plain SQLite file.
    EXPECT_TRUE(bytesOf(filePath("plain.dat")).startsWith(QByteArray("SQLite format 3", 16)));
    // A password given for a plain file is ignored rather than refused, even one holding the
    // separator.
    for (const QString& pwd : {QString(), QString("qualsiasi"), QString("x;y")}) {
        Database db = DBEngine::OpenDatabase(filePath("plain.dat"), false, false, connectText(pwd));
        EXPECT_EQ(title(*db.OpenRecordset(kTable)), "uno") << pwd.toStdString();
    }

    const QString secret = "Segreta;1"; // typed text may hold the separator
    // The returned Database is a temporary, destroyed at the end of this statement, so the file is
    // opened afresh below.
    fixtureDb(secret, "chiuso.dat");
    Database ok = DBEngine::OpenDatabase(filePath("chiuso.dat"), false, false, connectText(secret));
    EXPECT_TRUE(ok.TableExists(kTable));
    // The near misses matter most: one differs only in case, and "Segreta" is what would be left
    // if the password were cut at its semicolon.
    for (const QString& wrong : {QString(), QString("segreta;1"), QString("Segreta"), QString("x")})
        EXPECT_EQ(errorOf([&] {
                      DBEngine::OpenDatabase(filePath("chiuso.dat"), false, false,
                                             connectText(wrong));
                  }),
                  err::NotValidPassword)
            << wrong.toStdString();

    EXPECT_EQ(errorOf([] { DBEngine::OpenDatabase(filePath("manca.dat")); }), err::FileNotFound);
    // Some error is enough here. The exact number for content that is no database is pinned down
    // in the test on damaged files.
    testenv::writeFile("testo.dat", "non un database\n");
    EXPECT_NE(errorOf([] { DBEngine::OpenDatabase(filePath("testo.dat")); }), 0);
}

TEST(DaoFiles, ProtectedFileHoldsNoStoredTextInClear) {
    // Plain ASCII, so the Latin-1 conversion below keeps each byte, and the stored text can be
    // searched for byte by byte. It has 16 characters, too long for "titolo" (10), which is why it
    // goes into the memo column "note".
    const QByteArray marker = "RiconoscibileXYZ";
    for (const QString& pwd : {QString(), QString("chiave")}) {
        const QString file = pwd.isEmpty() ? "plain.dat" : "crypt.dat";
        {
            // The recordset and the database both end with this block, before the file is read
            // back.
            Database db = fixtureDb(pwd, file);
            auto rs = db.OpenRecordset(kTable);
            rs->AddNew();
            rs->Fields("note") = QString::fromLatin1(marker);
            rs->Update();
        }
        const QByteArray bytes = bytesOf(filePath(file));
        // The plain file shows that the search would find the text if it were there.
        EXPECT_EQ(bytes.contains(marker), pwd.isEmpty());
        // Column names are part of the stored table definition, so this covers the schema as well
        // as the rows.
        EXPECT_EQ(bytes.contains("titolo"), pwd.isEmpty());
    }
}

TEST(DaoFiles, CreateOnAnExistingFileFailsAndLeavesItUntouched) {
    // The existing file is no database at all: creation must refuse whatever already has that
    // name.
    const QString other = testenv::writeFile("altro.dat", "contenuto qualsiasi");
    EXPECT_EQ(errorOf([&] { DBEngine::CreateDatabase(other, connectText("pw")); }),
              err::AlreadyExists);
    EXPECT_EQ(bytesOf(other), "contenuto qualsiasi");

    {
        Database db = fixtureDb("pw");
        addTitles(db, {"tenuto"});
    }
    // Taken once the database has gone out of scope, so a later difference can come only from the
    // refused creation.
    const QByteArray before = bytesOf(filePath());
    // This asks for a plain file in place of a protected one. Comparing all the bytes shows that
    // neither the rows nor the encryption were touched.
    EXPECT_EQ(errorOf([] { DBEngine::CreateDatabase(filePath(), connectText({})); }),
              err::AlreadyExists);
    EXPECT_EQ(bytesOf(filePath()), before);

    // The folder "manca" is not created by this test, so creation has nowhere to put the file and
    // must raise an error.
    EXPECT_NE(errorOf([] {
                  DBEngine::CreateDatabase(testenv::root() + "/manca/x.dat", connectText({}));
              }),
              0);
}

TEST(DaoFiles, TableDefinitionsSurviveAReopen) {
    // Built by the same function that fixtureDb uses, so it describes what was asked for before
    // anything was stored.
    const TableDef expected = fixtureDef();
    {
        Database db = fixtureDb("pw");
        // "Zeta" is added before "Alfa" so that creation order and alphabetical order give
        // different lists.
        TableDef second("Zeta");
        second.Append(second.CreateField("nome", dbText));
        db.AppendTableDef(second);
        TableDef third("Alfa");
        third.Append(third.CreateField("valore", dbDouble));
        db.AppendTableDef(third);
    }
    Database db = DBEngine::OpenDatabase(filePath(), false, false, connectText("pw"));
    const std::vector<TableDef> defs = db.TableDefs();
    ASSERT_EQ(defs.size(), 3u); // user tables only, in creation order
    EXPECT_EQ(defs[0].Name, kTable);
    EXPECT_EQ(defs[1].Name, "Zeta");
    EXPECT_EQ(defs[2].Name, "Alfa");
    // The field was created without a size. The stored definition gives the default instead.
    EXPECT_EQ(defs[1].Fields[0].Size, dbDefaultTextSize);
    EXPECT_FALSE(defs[1].Fields[0].AllowZeroLength);

    const TableDef& got = defs[0];
    // Fatal on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(got.Fields.size(), expected.Fields.size());
    auto rs = db.OpenRecordset("schede PROVA"); // table names without regard to case
    for (size_t i = 0; i < expected.Fields.size(); ++i) {
        const FieldDef& e = expected.Fields[i];
        const FieldDef& g = got.Fields[i];
        SCOPED_TRACE(e.Name.toStdString());
        EXPECT_EQ(g.Name, e.Name);
        EXPECT_EQ(g.Type, e.Type);
        // Text keeps its size, and 0 asks for the default: "titolo" stays 10, "codice" stays 5,
        // "città" goes from 0 to dbDefaultTextSize. Columns of other types are expected to report
        // 0.
        EXPECT_EQ(g.Size, e.Type == dbText ? (e.Size ? e.Size : dbDefaultTextSize) : 0);
        EXPECT_EQ(g.Attributes, e.Attributes);
        EXPECT_EQ(g.AllowZeroLength, e.AllowZeroLength);
        EXPECT_EQ(g.OrdinalPosition, int(i));
        // The same facts are read again through an open recordset, which must agree with the
        // stored definition.
        Field& f = rs->Fields(int(i));
        EXPECT_EQ(f.Name(), e.Name);
        EXPECT_EQ(f.Type(), e.Type);
        EXPECT_EQ(f.Attributes(), e.Attributes);
    }
    // A recordset field reports a size for numbers too: "anno" gives 2 here, while its definition
    // gives 0 above.
    EXPECT_EQ(rs->Fields("titolo").Size(), 10);
    EXPECT_EQ(rs->Fields("città").Size(), 255);
    EXPECT_EQ(rs->Fields("anno").Size(), 2);
}

TEST(DaoFiles, TableCreationIsAllOrNothing) {
    Database db = fixtureDb();
    addTitles(db, {"resta"});
    // An existing name, in any case: 3010, and its rows stay.
    EXPECT_EQ(errorOf([&] { db.AppendTableDef(fixtureDef("SCHEDE prova")); }), err::TableExists);
    EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), 1);

    // A positive error is the exact number expected; -1 accepts any error, for the case where the
    // engine itself refuses.
    struct Case {
        const char* what;
        TableDef def;
        int error;
    };
    TableDef badType("Nuova");
    // The good column comes first, so the failure is met after part of the definition has been
    // found valid. Append takes the unknown type without complaint; AppendTableDef is what must
    // refuse it.
    badType.Append(badType.CreateField("a", dbText));
    badType.Append(badType.CreateField("b", 99));
    TableDef twoCounters("Nuova");
    for (const char* n : {"a", "b"}) {
        FieldDef f = twoCounters.CreateField(n, dbLong);
        f.Attributes = dbAutoIncrField;
        twoCounters.Append(f);
    }
    TableDef tooLong("Nuova");
    // One more than the longest text column allowed, 255.
    tooLong.Append(tooLong.CreateField("a", dbText, 256));
    TableDef reserved("sqlite_nuova"); // refused by the engine itself, after the checks
    reserved.Append(reserved.CreateField("a", dbText));
    const Case cases[] = {
        {"unknown type", badType, err::InvalidFieldType},
        {"two counters", twoCounters, err::InvalidFieldType},
        {"text over 255", tooLong, err::InvalidArgument},
        {"no columns", TableDef("Nuova"), err::NoFields},
        {"reserved name", reserved, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int got = errorOf([&] { db.AppendTableDef(c.def); });
        if (c.error > 0)
            EXPECT_EQ(got, c.error);
        else
            EXPECT_NE(got, 0);
        // The fixture table must be the sole one left, and MSysColumns must hold no row for the
        // refused name. Columns recorded before the failure would otherwise describe a table that
        // doesn't exist.
        EXPECT_EQ(db.TableDefs().size(), 1u);
        auto meta =
            db.OpenRecordset("SELECT count(*) FROM MSysColumns WHERE TableName = ?", {c.def.Name});
        EXPECT_EQ(meta->Fields(0).Value().toInt(), 0);
    }
    // Raised while the definition is being built, with no database involved. "A" and "a" count as
    // one name although their types differ.
    EXPECT_EQ(errorOf([&] {
                  TableDef t("x");
                  t.Append(t.CreateField("A", dbText));
                  t.Append(t.CreateField("a", dbLong));
              }),
              err::DuplicateField);
}

TEST(DaoFiles, DeletedTableLeavesNoTraceAndTheNameCanBeUsedAgain) {
    Database db = fixtureDb();
    addTitles(db, {"via"});
    db.DeleteTableDef(kTable);
    EXPECT_FALSE(db.TableExists(kTable));
    EXPECT_EQ(errorOf([&] { db.DeleteTableDef(kTable); }), err::TableNotFound);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset(kTable); }), err::TableNotFound);

    // The new table has one column of another type, so any column description or row left from the
    // deleted table would show in the counts below.
    TableDef again(kTable);
    again.Append(again.CreateField("solo", dbMemo));
    db.AppendTableDef(again);
    const std::vector<TableDef> defs = db.TableDefs();
    ASSERT_EQ(defs.size(), 1u);
    ASSERT_EQ(defs[0].Fields.size(), 1u);
    EXPECT_EQ(defs[0].Fields[0].Type, dbMemo);
    EXPECT_EQ(db.OpenRecordset(kTable)->RecordCount(), 0);
}

TEST(DaoFiles, TwoOpeningsOfOneFileShareItsRows) {
    Database main = fixtureDb("pw");
    Database addOn = DBEngine::OpenDatabase(filePath(), false, false, connectText("pw"));
    addTitles(main, {"dal primo"});
    EXPECT_EQ(title(*addOn.OpenRecordset(kTable)), "dal primo");
    addOn.Close();
    EXPECT_FALSE(addOn.IsOpen());
    // Closing one opening leaves the other working: main still opens a recordset just below.
    EXPECT_EQ(errorOf([&] { addOn.TableDefs(); }), err::ObjectClosed);

    auto rs = main.OpenRecordset(kTable);
    // Closing a database also closes its recordsets. The pointer stays valid, but using the
    // recordset raises ObjectClosed.
    main.Close();
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), err::ObjectClosed);
}

TEST(DaoFiles, FileThatIsNoDatabaseUnderAnyKeyIsDamagedNotAWrongPassword) {
    QByteArray noise(8192, '\0');
    // The fixed seed gives the same noise in every run, so the expected errors can't vary by
    // chance.
    QRandomGenerator random(3);
    for (char& ch : noise)
        ch = char(random.bounded(256));
    // 16 header bytes and 4080 others make 4096: the start is right, but nothing after it is.
    QByteArray damagedHeader = QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x7f');
    const struct {
        const char* name;
        QByteArray content;
        int error;
    } cases[] = {
        {"empty", {}, err::NotAValidDatabase},
        {"512 bytes of noise", noise.left(512), err::NotAValidDatabase},
        {"a page and a half of noise", noise.left(1536), err::NotAValidDatabase},
        {"a page of zeros", QByteArray(4096, '\0'), err::NotAValidDatabase},
        {"two pages of text", QByteArray(8192, 'x'), err::NotAValidDatabase},
        {"plain header, damaged rest", damagedHeader, err::NotAValidDatabase},
        // Whole pages of noise look like cipher text: only the key could tell.
        {"two pages of noise", noise, err::NotValidPassword},
    };
    for (const auto& c : cases) {
        const QString path = testenv::writeFile("junk.dat", c.content);
        // The expected error is the same with and without a password, so the answer depends on the
        // content alone. Size doesn't settle it either: 8192 bytes of one letter are no database,
        // while 8192 bytes of noise are a wrong password.
        for (const QString& pwd : {QString(), QString("pw")})
            EXPECT_EQ(
                errorOf([&] { DBEngine::OpenDatabase(path, false, false, connectText(pwd)); }),
                c.error)
                << c.name << " / " << pwd.toStdString();
    }
}

TEST(DaoFiles, CreationLeavesNoTemporaryAndClearsOnesLeftByAKilledCreation) {
    // Leftovers carry the target's name, then ".new-" and a suffix; a journal may lie beside them.
    testenv::writeFile("nuovo.dat.new-Ab12Cd", QByteArray(4096, '\0'));
    testenv::writeFile("nuovo.dat.new-Ab12Cd-journal", "x");
    testenv::writeFile("altro.dat.new-Zz99Zz", "x"); // another file's: not ours to clear
    fixtureDb("pw", "nuovo.dat");
    // Comparing the whole listing checks both halves at once: nothing of "nuovo.dat" remains but
    // the finished file, and the other file's leftover is still there.
    EXPECT_EQ(QDir(testenv::root()).entryList(QDir::Files),
              QStringList({"altro.dat.new-Zz99Zz", "nuovo.dat"}));
}
