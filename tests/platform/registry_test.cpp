/*
 * Tests a registry kept as one text file per hive, in the format of regedit's exports. Most tests
 * change the store through its key, value or setting calls, then call reopenStoreFromDisk so that
 * the checks read the file and not memory. The tests for concurrent writers start this same
 * program a second time and pass it the store's folder through the environment. The rest feed in
 * files made on Windows, edited by hand or damaged. Exact lists of keys and values hold only
 * because each test begins with an empty store.
 */
#include "platform/registry.h"

#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace registry;

namespace registry {
// Found by the test framework through the value's namespace.
void PrintTo(const Value& v, std::ostream* os);
// Prints all four fields, since two values can show the same text and still differ in type or
// bytes.
void PrintTo(const Value& v, std::ostream* os) {
    *os << "type " << v.Type << " text \"" << v.Text.toStdString() << "\" number " << v.Number
        << " bytes " << v.Bytes.toHex(',').toStdString();
}
} // namespace registry

namespace {

const QString kApp = QStringLiteral("Velmora");
// The key behind the section "Settings\MARIO" of kApp. Tests use it to reach the same values
// through the lower-level calls.
const QString kUser = QStringLiteral("Software\\Velmora\\Settings\\MARIO");

QByteArray hiveText(Hive hive = Hive::CurrentUser) {
    QFile f(HiveFilePath(hive));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Moves the store to a fresh folder holding a copy of the hive files, so the next access
// parses them from disk as a newly started program would.
void reopenStoreFromDisk() {
    // Counts on across the tests of one run, so a second reopening in the same test gets a new
    // folder as well.
    static int n = 0;
    const QString to = testenv::root() + QString("/config%1").arg(++n);
    QDir().mkpath(to + "/velmora");
    // The copying must come before the variable changes, because HiveFilePath follows
    // XDG_CONFIG_HOME and would otherwise name the new, empty folder as the source. A hive that
    // was never written has no file, and its failed copy is ignored.
    for (Hive h : {Hive::CurrentUser, Hive::ClassesRoot, Hive::LocalMachine})
        QFile::copy(HiveFilePath(h), to + "/velmora/" + HiveName(h) + ".reg");
    qputenv("XDG_CONFIG_HOME", to.toUtf8());
}

// These helpers leave the unused fields at zero or empty, so a value read from the store can be
// compared as a whole.
Value text(const QString& s) {
    return Value{REG_SZ, s, 0, {}};
}
Value dword(quint32 n) {
    return Value{REG_DWORD, {}, n, {}};
}
Value bytes(int type, const QByteArray& b) {
    return Value{type, {}, 0, b};
}

// ---- a second process writing into the same store ---------------------------------------

const char* const kChildMode = "VELMORA_REG_CHILD";
// Carries the parent's store folder under a name of its own; the child copies it into
// XDG_CONFIG_HOME before it touches the store.
const char* const kChildConfig = "VELMORA_REG_CHILD_CONFIG";

// Repeats the number 3000 times, so longValue(7) is "7|7|7|..." with 6000 characters. A cut value
// or a mix of two writes can then be recognised from the text alone.
QString longValue(int i) {
    return QString(QString::number(i) + '|').repeated(3000);
}

// Starts this test program again, running only the writer below against this test's store.
std::unique_ptr<QProcess> startWriter(const QString& mode) {
    // The caller must keep the returned pointer while the writer is needed, because destroying a
    // QProcess kills its running process.
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(testenv::avviaFiglio(
        *p, "RegistryWriter.DISABLED_Run",
        {{kChildMode, mode}, {kChildConfig, qEnvironmentVariable("XDG_CONFIG_HOME")}}));
    return p;
}

} // namespace

// Not a test: the job of the second process that the tests below start.
TEST(RegistryWriter, DISABLED_Run) {
    // Without a mode this was not started by a parent test, for example when someone runs the
    // disabled tests too, and there is nothing to do.
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP();
    qputenv("XDG_CONFIG_HOME", qgetenv(kChildConfig));
    if (mode == "once") {
        // The section is spelled in lower case here, while the parent reads it as MARIO.
        SaveSetting(kApp, "Settings\\mario", "DaAltroProcesso", "sì");
    } else if (mode == "keys") {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(SaveSetting(kApp, "Concorrenza", QString("c%1").arg(i), "x"));
    } else if (mode.startsWith("long:")) {
        // Has no end condition: the parent stops it by killing the process. "long:8" starts with
        // the value for 8 and goes up by one with each write.
        for (int i = mode.mid(5).toInt();; ++i)
            SaveSetting(kApp, "Interrotto", "Valore", longValue(i));
    }
}

TEST(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    ASSERT_EQ(CreateKey(Hive::CurrentUser, "Software\\Velmora\\Settings\\Mario"), ERROR_SUCCESS);
    // Just the last segment is new; the others must match existing keys despite their spelling, or
    // a second branch would appear in the lists below.
    ASSERT_EQ(CreateKey(Hive::CurrentUser, "SOFTWARE\\velmora\\settings\\MARIO\\Finestra"),
              ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(Hive::CurrentUser, ""), QStringList{"Software"});
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "software\\VELMORA\\Settings"), QStringList{"Mario"});
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "software\\velmora\\settings\\mario\\FINESTRA"));
    EXPECT_FALSE(KeyExists(Hive::ClassesRoot, "Software"));

    const QString key = "Software\\Velmora\\Settings\\Mario";
    ASSERT_EQ(SetValue(Hive::CurrentUser, key, "modalitàFacilitata", text("2")), ERROR_SUCCESS);
    // The names differ in à and À too, so folding ASCII letters alone would create a second value.
    ASSERT_EQ(SetValue(Hive::CurrentUser, key, "MODALITÀFACILITATA", text("4")), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(Hive::CurrentUser, key), QStringList{"modalitàFacilitata"});
    EXPECT_EQ(
        GetValue(Hive::CurrentUser, "SOFTWARE\\VELMORA\\SETTINGS\\MARIO", "ModalitàFacilitata"),
        text("4"));
    // GetSetting puts the application's key in front of the section and so reaches the value set
    // above through SetValue.
    EXPECT_EQ(GetSetting(kApp, "SETTINGS\\mario", "modalitàfacilitata", "2"), "4");

    reopenStoreFromDisk();
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software\\Velmora\\Settings"), QStringList{"Mario"});
    EXPECT_EQ(ValueNames(Hive::CurrentUser, key), QStringList{"modalitàFacilitata"});
}

TEST(Registry, ValuesOfEveryTypeSurviveTheHiveFile) {
    struct Case {
        const char* name;
        Value value;
    };
    // Picks values that put the file format to the test: quotes, a backslash at the end, line
    // breaks, empty data and the largest 32-bit number. The empty name stands for a key's default
    // value, written as @. Byte arrays with NULs need an explicit length, or they would stop at
    // the first one.
    const Case cases[] = {
        {"", text("predefinito")},
        {"citazione", text("disse \"ciao\" a C:\\Dati\\")},
        {"finale", text("C:\\")},
        {"accenti", text("città €uro ß 日本")},
        {"vuoto", text("")},
        {"righe", text("prima\r\nseconda\n")},
        {"con \"virgolette\" e \\", text("x")},
        {"dieci", dword(10)},
        {"massimo", dword(0xffffffffu)},
        {"byte", bytes(REG_BINARY, QByteArray("\x01\x02\xff", 3))},
        {"nessun byte", bytes(REG_BINARY, {})},
        {"multi", bytes(REG_MULTI_SZ, QByteArray("a\0\0\0\0\0", 6))},
    };
    // The key has to exist first, because SetValue does not create it.
    ASSERT_EQ(CreateKey(Hive::LocalMachine, "Software\\Prova"), ERROR_SUCCESS);
    for (const Case& c : cases)
        ASSERT_EQ(SetValue(Hive::LocalMachine, "Software\\Prova", c.name, c.value), ERROR_SUCCESS)
            << c.name;

    const QString file = QString::fromUtf8(hiveText(Hive::LocalMachine));
    EXPECT_TRUE(file.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"));
    EXPECT_TRUE(file.contains("[HKEY_LOCAL_MACHINE\\Software\\Prova]\r\n@=\"predefinito\"\r\n"));
    EXPECT_TRUE(file.contains(R"("citazione"="disse \"ciao\" a C:\\Dati\\")"));
    // The doubled backslash matters most at the end of a text: a single one would escape the
    // closing quote.
    EXPECT_TRUE(file.contains(R"("finale"="C:\\")"));
    EXPECT_TRUE(file.contains("\"accenti\"=\"città €uro ß 日本\"")); // UTF-8 text, not escapes
    EXPECT_TRUE(file.contains(R"("con \"virgolette\" e \\"="x")"));
    // The number 10 is written as eight hexadecimal digits.
    EXPECT_TRUE(file.contains("\"dieci\"=dword:0000000a\r\n"));
    EXPECT_TRUE(file.contains("\"byte\"=hex:01,02,ff\r\n"));
    // Types without a notation of their own carry their number in brackets, here 7, while
    // REG_BINARY is plain hex.
    EXPECT_TRUE(file.contains("\"multi\"=hex(7):61,00,00,00,00,00\r\n"));
    EXPECT_FALSE(file.contains("prima\r\nseconda")); // a line break would split the line

    reopenStoreFromDisk();
    // The count would reveal a value lost, or one split in two by its line break.
    EXPECT_EQ(ValueNames(Hive::LocalMachine, "Software\\Prova").size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(GetValue(Hive::LocalMachine, "software\\prova", c.name), c.value) << c.name;
    // An empty text still has a size of one, unlike empty binary data it might be confused with.
    EXPECT_EQ(StoredSize(*GetValue(Hive::LocalMachine, "Software\\Prova", "vuoto")), 1);
}

TEST(Registry, KeysAndValuesAreRemovedOnlyWhereThatIsAllowed) {
    const QString verb = "Software\\Classes\\Folder\\shell\\Edit VelmoraTag ID3";
    ASSERT_EQ(CreateKey(Hive::LocalMachine, verb + "\\command"), ERROR_SUCCESS);

    // A key with subkeys can't be deleted, so a branch has to be taken down from its deepest key
    // upwards, as the next calls do.
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, verb), ERROR_ACCESS_DENIED); // still has "command"
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, verb + "\\command"));
    // The empty path means the hive itself, which can't be removed.
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, verb + "\\COMMAND"), ERROR_SUCCESS);
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, verb), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, verb));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, "Software\\Classes\\Folder\\shell"));
    // Deleting again reports a missing key and does not pass for success.
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, verb), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(SetValue(Hive::ClassesRoot, ".mp3", "", text("mp3file")), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(QFile::exists(HiveFilePath(Hive::ClassesRoot))); // nothing was written
    // "Software" exists by now, so the error is about the line break in the value's name and not
    // about the key.
    EXPECT_EQ(SetValue(Hive::LocalMachine, "Software", "a\nb", text("x")), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(SetValue(Hive::LocalMachine, "Software", "Nome", text("x")), ERROR_SUCCESS);
    EXPECT_EQ(DeleteValue(Hive::LocalMachine, "software", "NOME"), ERROR_SUCCESS);
    EXPECT_EQ(DeleteValue(Hive::LocalMachine, "software", "Nome"), ERROR_FILE_NOT_FOUND);
    // The removals must have reached the file as well; otherwise the value and the key would come
    // back here.
    reopenStoreFromDisk();
    EXPECT_TRUE(ValueNames(Hive::LocalMachine, "Software").isEmpty());
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, verb));
}

TEST(Registry, SettingsHaveDefaultsAndNestedSections) {
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "SaveAlways", "no"), "no");
    EXPECT_FALSE(QFile::exists(HiveFilePath(Hive::CurrentUser))); // reading writes nothing
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "SaveAlways", "yes"));
    // "Settings" is a section with values of its own and at the same time the parent of
    // "Settings\MARIO".
    ASSERT_TRUE(SaveSetting(kApp, "Settings", "versione", "1"));
    EXPECT_EQ(GetSetting(kApp, "settings\\mario", "saveALWAYS", "no"), "yes");
    EXPECT_EQ(GetSetting(kApp, "Settings", "SaveAlways", "no"), "no"); // not inherited
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software\\Velmora\\Settings"), QStringList{"MARIO"});
    EXPECT_EQ(SettingsKey(kApp, "Settings\\MARIO"), kUser);

    // A value typed by hand as a number still reads as its text.
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser, "MainLeft", dword(1200)), ERROR_SUCCESS);
    // The number comes back in decimal, although the file holds it as 000004b0.
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "MainLeft", "1000"), "1200");

    // Many keys of a section at once; a bad name anywhere saves none of them.
    ASSERT_TRUE(SaveSettings(kApp, "7", {{"Text1(1)", "10"}, {"Text1(2)", "11"}}));
    // "Text1(3)" is a good name, but the bad one beside it rejects the whole call. The list read
    // from disk below must therefore end at "Text1(2)".
    EXPECT_FALSE(SaveSettings(kApp, "7", {{"Text1(3)", "12"}, {"riga\nrotta", "13"}}));
    reopenStoreFromDisk();
    EXPECT_EQ(ValueNames(Hive::CurrentUser, SettingsKey(kApp, "7")),
              (QStringList{"Text1(1)", "Text1(2)"}));
    EXPECT_EQ(GetSetting(kApp, "7", "text1(2)"), "11");
}

TEST(Registry, AnotherProcessesWritesAreSeenAndUnchangedFilesNotReparsed) {
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Prima", "1"));
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Prima"), "1");
    // Counts how often a hive file was parsed. Comparing it before and after tells a cached read
    // from a fresh one.
    const quint64 loads = HiveFileLoads();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Prima"), "1");
    EXPECT_EQ(HiveFileLoads(), loads); // our own write left the cache current

    auto writer = startWriter("once");
    ASSERT_TRUE(writer->waitForFinished(testenv::kAttesa));
    // A failed assertion in the child gives a non-zero exit code, which is how it reaches this
    // process.
    ASSERT_EQ(writer->exitCode(), 0);
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "DaAltroProcesso"), "sì");
    // One more load and no more: the changed file was noticed and then parsed a single time.
    EXPECT_EQ(HiveFileLoads(), loads + 1);

    // Our next write starts from the other program's file, not from our older copy.
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Dopo", "2"));
    reopenStoreFromDisk();
    // Names come back in the order they were added, and all three must be there. Saving from an
    // older copy would have dropped the middle one.
    EXPECT_EQ(ValueNames(Hive::CurrentUser, kUser),
              (QStringList{"Prima", "DaAltroProcesso", "Dopo"}));
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    // Both processes add names to the same key, c0 to c99 there and p0 to p99 here. Since they
    // share one hive file, a save based on a stale copy would wipe out names the other had just
    // added.
    auto writer = startWriter("keys");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(SaveSetting(kApp, "Concorrenza", QString("p%1").arg(i), "y"));
    // Waits twice the usual time, as the two writers hold each other up.
    ASSERT_TRUE(writer->waitForFinished(2 * testenv::kAttesa));
    ASSERT_EQ(writer->exitCode(), 0);

    reopenStoreFromDisk();
    const QStringList names = ValueNames(Hive::CurrentUser, SettingsKey(kApp, "Concorrenza"));
    // 100 names from each side; a smaller number means a lost update.
    EXPECT_EQ(names.size(), 200);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(names.contains(QString("c%1").arg(i))) << i;
        EXPECT_TRUE(names.contains(QString("p%1").arg(i))) << i;
    }
}

TEST(Registry, AWriterKilledMidWayLeavesAWholeStore) {
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Resta", "sì"));
    std::mt19937 random(7);
    // Captures the first number and demands it 2999 more times, 3000 in all, as longValue writes
    // it. A truncated value or one made of two writes does not match.
    static const QRegularExpression whole("^(\\d+)\\|(\\1\\|){2999}$");
    int last = 0;
    int killedWhileWriting = 0;
    for (int round = 0; round < 5; ++round) {
        // Starting above the last stored number lets this round's writes be told from the previous
        // round's. If 12 was stored last, the child begins at 13 and the loop waits until 15 is
        // seen.
        const int first = last + 1;
        auto writer = startWriter(QString("long:%1").arg(first));
        // Let it get going, then kill it at a random moment of its write loop.
        int seen = 0;
        const QDeadlineTimer limit(testenv::kAttesa);
        while (seen < first + 2 && !limit.hasExpired()) {
            QThread::msleep(5);
            // Reads while the child is writing. Before the very first write there is no value, so
            // nothing matches and seen stays 0.
            const auto m = whole.match(GetSetting(kApp, "Interrotto", "Valore"));
            seen = m.hasMatch() ? m.captured(1).toInt() : 0;
        }
        ASSERT_GE(seen, first + 2) << "the writer made no progress";
        // The fixed seed repeats the same delays of 0 to 25 ms, but where they hit the write loop
        // still depends on the machine's timing.
        QThread::msleep(std::uniform_int_distribution<int>(0, 25)(random));
        // On Unix this is SIGKILL, which gives the child no chance to finish its write or remove
        // its lock.
        writer->kill();
        // The process must be gone before the lock and the hive are looked at, or they could still
        // change.
        ASSERT_TRUE(writer->waitForFinished(testenv::kAttesa));
        // The lock file stays behind when the kill caught the writer inside a write.
        killedWhileWriting += QFile::exists(HiveFilePath(Hive::CurrentUser) + ".lock") ? 1 : 0;

        const QByteArray file = hiveText();
        ASSERT_TRUE(file.startsWith("Windows Registry Editor Version 5.00\r\n"));
        // The file closes with a blank line after its last key, so a file cut short inside a value
        // would fail here.
        ASSERT_TRUE(file.endsWith("\r\n\r\n"));
        const auto m = whole.match(GetSetting(kApp, "Interrotto", "Valore"));
        ASSERT_TRUE(m.hasMatch()) << "round " << round;
        // The child may have saved more between the last look and the kill, so the number can be
        // higher than seen but never lower.
        EXPECT_GE(m.captured(1).toInt(), seen);
        EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Resta"), "sì");
        last = m.captured(1).toInt();
    }
    // At least one of the five kills has to fall inside a write; otherwise the rounds would show
    // nothing about interrupted writes.
    EXPECT_GT(killedWhileWriting, 0);
    // The lock the killed writer held does not stand in the way.
    ASSERT_TRUE(SaveSetting(kApp, "Interrotto", "Valore", longValue(last + 1)));
    reopenStoreFromDisk();
    EXPECT_EQ(GetSetting(kApp, "Interrotto", "Valore"), longValue(last + 1));
}

TEST(Registry, ExportAndImportMatchKeysWithoutRegardToCase) {
    // Creates "Finestre" on the way. "Opzioni" gets no value, which checks that empty keys are
    // exported too.
    ASSERT_EQ(CreateKey(Hive::CurrentUser, kUser + "\\Finestre\\Opzioni"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser, "modalitàFacilitata", text("4")), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser, "Percorso", text("C:\\Mp3\\\"nuovi\"")),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser + "\\Finestre", "Larghezza", dword(9500)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser, "ftppass", text("segreto")), ERROR_SUCCESS);
    // A neighbouring key that must stay out of the export.
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\ANNA", "SaveAlways", "yes"));

    // Exported under the profile file's spelling, as the backup names it.
    const QString reg = testenv::root() + "/Mario.dat.reg";
    ASSERT_TRUE(
        ExportKey(Hive::CurrentUser, "Software\\Velmora\\Settings\\Mario", reg, {"FTPPASS"}));
    QFile f(reg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(f.readAll());
    // The header shows the spelling that was asked for, Mario, although the store has MARIO.
    EXPECT_TRUE(exported.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\Mario]\r\n"));
    EXPECT_TRUE(exported.contains(
        "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\Mario\\Finestre\\Opzioni]\r\n"));
    EXPECT_TRUE(exported.contains("\"modalitàFacilitata\"=\"4\"\r\n"));
    EXPECT_FALSE(exported.contains("ANNA"));
    EXPECT_FALSE(exported.contains("segreto"));
    EXPECT_FALSE(ExportKey(Hive::CurrentUser, "Software\\Nessuno", reg + ".2"));

    // Back into a store where the values changed meanwhile.
    ASSERT_EQ(SetValue(Hive::CurrentUser, kUser, "modalitàFacilitata", text("1")), ERROR_SUCCESS);
    // With one value changed and one removed, the import has to both overwrite and add.
    ASSERT_EQ(DeleteValue(Hive::CurrentUser, kUser + "\\Finestre", "Larghezza"), ERROR_SUCCESS);
    ASSERT_TRUE(ImportFile(reg));
    // The existing key keeps its spelling MARIO, and the file's Mario does not become a third key.
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software\\Velmora\\Settings"),
              (QStringList{"MARIO", "ANNA"}));
    EXPECT_EQ(GetValue(Hive::CurrentUser, kUser, "MODALITÀFACILITATA"), text("4"));
    EXPECT_EQ(GetValue(Hive::CurrentUser, kUser, "Percorso"), text("C:\\Mp3\\\"nuovi\""));
    EXPECT_EQ(GetValue(Hive::CurrentUser, kUser + "\\finestre", "Larghezza"), dword(9500));

    // And into an empty store: the key comes in with the file's spelling.
    qputenv("XDG_CONFIG_HOME", (testenv::root() + "/vuota").toUtf8());
    ASSERT_TRUE(ImportFile(reg));
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software\\Velmora\\Settings"), QStringList{"Mario"});
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "modalitàFacilitata"), "4");
    // The key without values survives the trip as well.
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, kUser + "\\Finestre\\Opzioni"));
}

TEST(Registry, ImportReadsFilesMadeOnWindows) {
    // regedit's own export: UTF-16 with a byte-order mark, CRLF, long hex data continued
    // on the next line, removals of values and keys.
    ASSERT_EQ(CreateKey(Hive::CurrentUser, "Software\\Vecchio\\Sotto"), ERROR_SUCCESS);
    // Prepares what the file will change: a key to merge into under another spelling, a value to
    // remove and a whole branch to remove.
    ASSERT_EQ(CreateKey(Hive::CurrentUser, "Software\\Velmora"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(Hive::CurrentUser, "Software\\Velmora", "Togliere", text("x")),
              ERROR_SUCCESS);
    const QString text5 = "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\SOFTWARE\\velmora]\r\n"
                          "\"Città\"=\"Forlì\"\r\n"
                          "\"Lunga\"=hex:00,01,02,\\\r\n  03,04\r\n"
                          "\"Testo\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
                          "\"Numero\"=dword:FFFFFFFE\r\n"
                          "\"Togliere\"=-\r\n"
                          "; commento\r\n"
                          "\"Rotto\"=dword:123456789\r\n\r\n"
                          "[-HKEY_CURRENT_USER\\Software\\Vecchio]\r\n";
    // Builds little-endian UTF-16 by hand, low byte first: "C" becomes 43 00 and "à" becomes e0
    // 00. The mark FF FE in front tells the reader this byte order.
    QByteArray utf16("\xff\xfe", 2);
    for (QChar c : text5) {
        utf16 += static_cast<char>(c.unicode() & 0xff);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    ASSERT_TRUE(ImportFile(testenv::writeFile("win.reg", utf16)));
    const QString key = "Software\\Velmora";
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "città"), text("Forlì"));
    // The backslash at the line's end joins the two lines into one list of five bytes.
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "Lunga"),
              bytes(REG_BINARY, QByteArray("\0\1\2\3\4", 5)));
    // The hex data of type 1 is UTF-16 text: 61 00, 0a 00, 62 00 give "a", a line feed and "b",
    // and the final 00 00 is the terminator, which is not kept.
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "Testo"), text("a\nb"));
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "Numero"), dword(0xfffffffeu));
    EXPECT_FALSE(GetValue(Hive::CurrentUser, key, "Togliere"));
    // The number has nine digits where a dword takes eight at most. The removal after it is still
    // carried out, so one bad line does not end the import.
    EXPECT_FALSE(GetValue(Hive::CurrentUser, key, "Rotto")); // malformed line skipped
    // A removal in a file takes the subkey "Sotto" along, whereas DeleteKey refuses a key that has
    // subkeys.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Vecchio"));
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software"), QStringList{"Velmora"});

    // The older header and Windows-1252 text.
    ASSERT_TRUE(ImportFile(
        testenv::writeFile("old.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmora]\r\n"
                                      "\"Prezzo\"=\"10 \x80\"\r\n")));
    // With the older header the text is not UTF-8: the single byte 80 is the euro sign in
    // Windows-1252.
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "Prezzo"), text("10 €"));

    // No header: not a registry file, nothing imported.
    EXPECT_FALSE(ImportFile(testenv::writeFile(
        "nota.reg", "[HKEY_CURRENT_USER\\Software\\Velmora]\r\n\"Prezzo\"=\"0\"\r\n")));
    EXPECT_FALSE(ImportFile(testenv::root() + "/manca.reg"));
    // Still the earlier price and not "0", so the file without a header changed nothing.
    EXPECT_EQ(GetValue(Hive::CurrentUser, key, "Prezzo"), text("10 €"));
}

TEST(Registry, LimitedImportTouchesNothingOutsideItsKey) {
    // One section lies inside the permitted key. The others are a key that merely begins with the
    // same letters, a removal elsewhere and a key in another hive.
    const QByteArray file = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\Mario]\r\n"
                            "\"SaveAlways\"=\"yes\"\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\VelmoraAltro]\r\n"
                            "\"x\"=\"1\"\r\n\r\n"
                            "[-HKEY_CURRENT_USER\\Software\\Conservare]\r\n\r\n"
                            "[HKEY_CLASSES_ROOT\\mp3file\\shell\\open\\command]\r\n"
                            "@=\"/bin/sh -c danno %1\"\r\n";
    ASSERT_EQ(CreateKey(Hive::CurrentUser, "Software\\Conservare"), ERROR_SUCCESS);
    // The limit is matched without regard to case. Sections outside it are passed over, and the
    // import still counts as successful.
    ASSERT_TRUE(
        ImportFile(testenv::writeFile("backup.reg", file), Hive::CurrentUser, "software\\velmora"));
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "SaveAlways"), "yes");
    // The limit works on whole path segments: "VelmoraAltro" starts with "Velmora" but does not
    // lie below it.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\VelmoraAltro"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\Conservare"));
    EXPECT_FALSE(KeyExists(Hive::ClassesRoot, "mp3file"));
}

TEST(Registry, AHandEditedHiveFileIsReadAndKept) {
    // Edited in a text editor: header line lost, LF line ends, spaces around the data.
    QDir().mkpath(StoreFolder());
    // The file is written directly, before this test's first access to the store, so that access
    // has to parse it as it stands.
    QFile f(HiveFilePath(Hive::CurrentUser));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; a mano\n[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\MARIO]\n"
            "\"SaveAlways\" = \"no\"  \n\"MainLeft\"=\"abc\"\n");
    // Closing flushes the text to disk, where the store then reads it.
    f.close();
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "SaveAlways", "yes"), "no");
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "PrimoPiano", "1"));
    reopenStoreFromDisk();
    // Saving one setting rewrites the hive, yet the values typed by hand stay and keep their
    // order.
    EXPECT_EQ(ValueNames(Hive::CurrentUser, kUser),
              (QStringList{"SaveAlways", "MainLeft", "PrimoPiano"}));
    // The lost header line is back after the write.
    EXPECT_TRUE(hiveText().startsWith("Windows Registry Editor Version 5.00\r\n"));
}

namespace {

// A Qt message handler is a plain function and can't capture local variables, so the collected
// warnings live at file level.
QStringList g_warnings;

// While installed, it drops messages of other kinds without printing them.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        g_warnings << text;
}

// The level count includes "Software" and "Velmora", so deepKey(64) adds 62 segments named a.
// deepPath must count in the same way, since the checks look up what this writes.
QByteArray deepKey(int levels) {
    return "[HKEY_CURRENT_USER\\Software\\Velmora" + QByteArray("\\a").repeated(levels - 2) +
           "]\r\n\"Profondo\"=\"x\"\r\n\r\n";
}

QString deepPath(int levels) {
    return "Software\\Velmora" + QString("\\a").repeated(levels - 2);
}

} // namespace

// Files a user may hand-edit or restore: each is read (or its bad part refused with a
// message) without a crash, and the store goes on working.
TEST(Registry, DamagedHiveFilesAreReadOrRefusedAndTheStoreGoesOn) {
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const QByteArray kept = "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\MARIO]\r\n"
                            "\"Resta\"=\"si\"\r\n\r\n";
    QByteArray manyValues = "[HKEY_CURRENT_USER\\Software\\Velmora\\Molti]\r\n";
    for (int i = 0; i < 200000; ++i)
        manyValues +=
            "\"v" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i % 10) + "\r\n";
    // 40,000 zero bytes, each on a line of its own that ends in a continuation mark, and then one
    // ff: 40,001 bytes in one value.
    const QByteArray longHex = "[HKEY_CURRENT_USER\\Software\\Velmora\\Lungo]\r\n\"Dati\"=hex:" +
                               QByteArray("00,\\\r\n  ").repeated(40000) + "ff\r\n\r\n";
    // The fixed seed makes the junk the same in each run, so a failure can be repeated.
    QByteArray junk(65536, '\0');
    std::mt19937 random(11);
    for (char& c : junk)
        c = char(random());
    QByteArray utf16 = "\xff\xfe";
    for (QChar c : QString::fromUtf8(header + kept))
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);

    // The pair of 64 and 65 levels marks the exact limit. A key that is too deep is refused as a
    // whole and not cut to the permitted depth, which is why the 65-level case looks for the
    // 64-level path and must not find it.
    const struct {
        const char* name;
        QByteArray content;
        bool refused; // a warning names the refused part
        // Runs twice per case, first on the damaged file as read and again after the store has
        // rewritten it.
        std::function<void()> check;
    } cases[] = {
        {"key 200,000 levels deep", header + deepKey(200000) + kept, true,
         [] { EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Velmora\\a")); }},
        {"key 5,000 levels deep", header + deepKey(5000) + kept, true, [] {}},
        {"key at the deepest level kept", header + deepKey(64) + kept, false,
         [] { EXPECT_TRUE(GetValue(Hive::CurrentUser, deepPath(64), "Profondo")); }},
        {"one level deeper refused", header + deepKey(65) + kept, true,
         [] { EXPECT_FALSE(KeyExists(Hive::CurrentUser, deepPath(64))); }},
        {"200,000 values in one key", header + manyValues + kept, false,
         [] {
             EXPECT_EQ(ValueNames(Hive::CurrentUser, "Software\\Velmora\\Molti").size(), 200000);
             // Asks for the last value under another spelling; 199999 % 10 makes the expected
             // number 9.
             EXPECT_EQ(GetValue(Hive::CurrentUser, "Software\\Velmora\\Molti", "V199999"),
                       dword(199999 % 10));
         }},
        {"40,000 continuation lines", header + longHex + kept, false,
         [] {
             const auto v = GetValue(Hive::CurrentUser, "Software\\Velmora\\Lungo", "Dati");
             ASSERT_TRUE(v);
             EXPECT_EQ(v->Bytes, QByteArray(40000, '\0') + '\xff');
         }},
        {"binary junk, then a key", junk + "\r\n" + kept, false, [] {}},
        {"UTF-16 with a byte-order mark", utf16, false, [] {}},
    };
    // Returns the handler in place before, which is put back after the loop so that later warnings
    // are printed again.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_warnings.clear();
        QDir().mkpath(StoreFolder());
        // Writes over the hive in the folder the previous case moved to; opening with WriteOnly
        // empties it first.
        QFile f(HiveFilePath(Hive::CurrentUser));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // In these files the good key comes last, so finding its value proves that the parser got
        // past the bad part.
        EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Resta"), "si");
        // Exactly one warning per refused key, however deep it is. Junk bytes produce none.
        EXPECT_EQ(g_warnings.size(), c.refused ? 1 : 0) << g_warnings.join('\n').toStdString();
        c.check();
        // A write must still work after the damage, and it replaces the damaged file with one the
        // store produced itself.
        ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Nuovo", "1"));
        reopenStoreFromDisk();
        EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Resta"), "si");
        EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Nuovo"), "1");
        c.check();
    }
    qInstallMessageHandler(previous);
    // An import is held to the same depth.
    g_warnings.clear();
    qInstallMessageHandler(keepWarning);
    const QString file = testenv::writeFile("profondo.reg", header + deepKey(100) + kept);
    // The import succeeds although the 100-level key is left out; the warning below is the sign of
    // the refusal.
    EXPECT_TRUE(ImportFile(file));
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings.size(), 1);
    EXPECT_EQ(GetSetting(kApp, "Settings\\MARIO", "Resta"), "si");
    // Creating a key by call has the same limit, but reports it as an error code and not as a
    // warning.
    EXPECT_EQ(CreateKey(Hive::CurrentUser, deepPath(65)), ERROR_INVALID_PARAMETER);
}

TEST(Registry, TemporariesOfAKilledWriterAreRemovedAtTheNextWrite) {
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Uno", "1"));
    const QString hive = HiveFilePath(Hive::CurrentUser);
    // Temporary files made by Qt end in a dot and six characters like these. They are left full of
    // valid text, so it must be the name and not the content that gets them removed.
    for (const char* tail : {".Ab12Cd", ".zzzzzz"}) {
        QFile f(hive + QLatin1String(tail));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hiveText());
    }
    ASSERT_TRUE(SaveSetting(kApp, "Settings\\MARIO", "Due", "2"));
    const QString name = QFileInfo(hive).fileName();
    // The pattern would match the temporaries, the lock and the hive alike; just the hive may be
    // left.
    EXPECT_EQ(QDir(StoreFolder()).entryList({name + "*"}, QDir::Files),
              QStringList({name})); // the lock file is gone too once the write is done
}
