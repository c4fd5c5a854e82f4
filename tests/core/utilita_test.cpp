/*
 * Checks small helpers for text, numbers, durations and files, mostly through tables of input and
 * expected result. The file tests create what they need below testenv::root(), so the paths they
 * compare are known in advance. The last test depends on the environment and on order: it looks at
 * the folder before the call that creates it, then removes a variable and asks again.
 */
#include "core/utilita.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Joins the parts around an explicit NUL, since a conversion from const char* would stop at one
// inside a literal. ConNul("ab", "cd") has 5 characters.
QString ConNul(const char* prima, const char* dopo) {
    return QString::fromUtf8(prima) + QChar(0) + QString::fromUtf8(dopo);
}

} // namespace

TEST(Utilita, TroncaAlNullCutsAtTheFirstNul) {
    struct Caso {
        QString testo, atteso;
    };
    const Caso casi[] = {
        {"abc", "abc"}, {ConNul("ab", "cd"), "ab"}, {ConNul("", "x"), ""}, {"", ""}};
    for (const auto& c : casi) {
        EXPECT_EQ(TroncaAlNull(c.testo), c.atteso) << c.testo.toStdString();
        // A copy, because TroncaAlNullRif changes its argument as well as returning the cut text,
        // and the table is const.
        QString variabile = c.testo;
        EXPECT_EQ(TroncaAlNullRif(variabile), c.atteso);
        EXPECT_EQ(variabile, c.atteso); // the caller's text is cut too
    }
}

TEST(Utilita, ParolaBassaAndMaggioreTra) {
    EXPECT_EQ(ParolaBassa(-1), -1);
    // Only the low 16 bits count, read as a signed number: 0xFFFF is -1, and 0x8000 below is
    // -32768, the lowest value possible.
    EXPECT_EQ(ParolaBassa(0x0001FFFF), -1);
    EXPECT_EQ(ParolaBassa(0x00018000), -32768);
    EXPECT_EQ(ParolaBassa(0x00017FFF), 32767);
    EXPECT_EQ(ParolaBassa(240), 240);
    EXPECT_EQ(MaggioreTra(3, 7), 7);
    EXPECT_EQ(MaggioreTra(7, 3), 7);
    EXPECT_EQ(MaggioreTra(-5, -9), -5);
}

TEST(Utilita, FormattaDurata) {
    struct Caso {
        const char* secondi;
        const char* atteso;
    };
    // The number at the start is rounded to whole seconds before it is split: 89.5 becomes 90,
    // hence 1 and 30, never 1 and 29.5. Reading stops at the first character that cannot belong to
    // the number, so "3:25" is 3 seconds, while "1e2" is 100. The split truncates toward zero, so
    // -65 gives -1 and -5.
    const Caso casi[] = {
        {"", ""},
        {"205", "3mim. 25sec."},
        {"59", "0mim. 59sec."},
        {"60", "1mim. 0sec."},
        {"3127", "52mim. 7sec."},
        {"0", "0mim. 0sec."},
        {"abc", "0mim. 0sec."},   // no leading number
        {" ", "0mim. 0sec."},     // not empty, so formatted
        {"89.5", "1mim. 30sec."}, // halves go to the even neighbour
        {"90.5", "1mim. 30sec."},
        {"90.51", "1mim. 31sec."},
        {"  125 secondi", "2mim. 5sec."},
        {"3:25", "0mim. 3sec."},
        {"1e2", "1mim. 40sec."},
        {"-65", "-1mim. -5sec."}, // seconds keep the sign
        {"-30", "0mim. -30sec."},
        {"7200", "120mim. 0sec."},
    };
    for (const auto& c : casi)
        EXPECT_EQ(FormattaDurata(c.secondi), QString::fromUtf8(c.atteso)) << c.secondi;
}

TEST(Utilita, ContaOccorrenze) {
    struct Caso {
        const char* riga;
        const char* separatore;
        int atteso;
    };
    // Separators are counted, not fields, so one at the end counts as well. Letter case matters:
    // "aAa" holds "a" twice. An empty separator gives 0.
    const Caso casi[] = {
        {";;;", ";", 3}, {";a;b", ";", 2}, {"a;b;c;", ";", 3}, {"", ";", 0},
        {"a,b", ";", 0}, {"aAa", "a", 2},  {"a;b", "", 0},
    };
    for (const auto& c : casi)
        EXPECT_EQ(ContaOccorrenze(c.riga, c.separatore), c.atteso) << c.riga;
}

TEST(Utilita, LeggiFileTestoEndsEveryLineWithCrLf) {
    struct Caso {
        QByteArray contenuto;
        QString atteso;
    };
    // CR, LF and CR LF each end a line, so "a\r\r\nb" is a, an empty line and b. A last line
    // without a break gets one, but an empty file stays empty. Bytes that are not valid UTF-8,
    // such as E0 followed by a space, make the text be read as Windows-1252, where 80 is the euro
    // sign.
    const Caso casi[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"}, // no final line break
        {"a\rb", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"}, // files written on Linux
        {"\r\n\r\n", "\r\n\r\n"}, // empty lines are kept
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"citt\xc3\xa0", QString::fromUtf8("citt\xc3\xa0\r\n")},               // UTF-8
        {"citt\xe0 \x80", QString::fromUtf8("citt\xc3\xa0 \xe2\x82\xac\r\n")}, // Windows-1252
        {"\xef\xbb\xbfuno", "uno\r\n"},                                        // BOM dropped
    };
    int n = 0;
    for (const auto& c : casi) {
        const QString percorso =
            testenv::writeFile(QStringLiteral("f%1.txt").arg(n++), c.contenuto);
        EXPECT_EQ(LeggiFileTesto(percorso), c.atteso) << c.contenuto.toStdString();
    }
    // A missing file reads as empty text, so the result alone cannot tell it from an empty file.
    EXPECT_EQ(LeggiFileTesto(testenv::root() + "/manca.txt"), "");
    EXPECT_EQ(LeggiFileTesto(testenv::root()), ""); // a folder is no file
    const QString percorso = testenv::writeFile("spazi.txt", "x");
    // Spaces around the path are dropped before the file is opened.
    EXPECT_EQ(LeggiFileTesto("  " + percorso + " "), "x\r\n");
}

TEST(Utilita, FileEsiste) {
    const QString file = testenv::writeFile("dati/file.txt", "x");
    const QString nascosto = testenv::writeFile("dati/.nascosto", "x");
    const QString sola = testenv::writeFile("dati/sola.txt", "x");
    // The file can no longer be written, but it must still count as existing.
    QFile::setPermissions(sola, QFile::ReadOwner);
    const QString cartella = testenv::root() + "/dati";
    QFile::link(file, cartella + "/collegamento");
    // The target does not exist. Links are followed, so this one must count as missing while the
    // one above counts as a file.
    QFile::link(cartella + "/manca", cartella + "/rotto");
    struct Caso {
        QString percorso;
        bool atteso;
    };
    // Only something that ends at a file counts: a folder does not, and a slash after a file's
    // name makes the path fail too. A path of spaces is the same as an empty one.
    const Caso casi[] = {
        {file, true},
        {"  " + file + "  ", true},
        {nascosto, true},
        {sola, true},
        {cartella + "/collegamento", true},
        {cartella + "/rotto", false},
        {cartella, false},
        {cartella + "/", false},
        {file + "/", false},
        {cartella + "/manca.txt", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(FileEsiste(c.percorso), c.atteso) << "'" << c.percorso.toStdString() << "'";
}

TEST(Utilita, CartellaWindowsIsOursAndCreated) {
    const QString attesa = testenv::root() + "/data/velmora/windows/";
    // Has to come before the call below, which creates the folder; afterwards it would prove
    // nothing.
    EXPECT_FALSE(QFileInfo::exists(attesa));
    EXPECT_EQ(CartellaWindows(), attesa);
    EXPECT_TRUE(QFileInfo(attesa).isDir());

    // The second call must give another path in the same process, so the answer may not be kept
    // from the first.
    qunsetenv("XDG_DATA_HOME"); // the XDG default under HOME
    EXPECT_EQ(CartellaWindows(), testenv::root() + "/home/.local/share/velmora/windows/");
    EXPECT_TRUE(QFileInfo(testenv::root() + "/home/.local/share/velmora/windows").isDir());
}
