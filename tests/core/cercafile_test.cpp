/*
 * Checks the file search on a small folder tree that is built before each test. A search adds its
 * matches to the caller's list, raises the caller's two counters and returns the size of the
 * matches in bytes, so the tests look at all of these together. They cover order, recursion,
 * patterns, large values, missing folders and links that lead back up.
 */
#include "core/utilita.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// root: .nascosto.mp3, A.MP3, b.mp3, c.txt, LEGGIMI, sub/ (d.mp3, profonda/e.Mp3),
// z.mp3/ (a folder whose name matches, holding f.mp3).
class CercaFile : public testing::Test {
protected:
    // Each file holds four bytes, which makes the expected sizes easy to follow: three matches
    // give 12.
    void SetUp() override {
        radice = testenv::root() + "/albero";
        for (const char* f : {"b.mp3", "A.MP3", "c.txt", "LEGGIMI", ".nascosto.mp3", "sub/d.mp3",
                              "sub/profonda/e.Mp3", "z.mp3/f.mp3"})
            testenv::writeFile(QStringLiteral("albero/") + f, "1234");
    }
    QString radice;
};

} // namespace

TEST_F(CercaFile, ListsTheFolderInNameOrderAndCountsSubfolders) {
    QString cartella = radice;
    qint64 file = 0, cartelle = 0;
    // The entry already in the list must survive, because matches are appended.
    QStringList lista{"gia presente"};
    const qint64 byte = CercaFileInCartella(cartella, "*.mp3", file, cartelle, false, lista);
    EXPECT_EQ(cartella, radice + "/"); // the caller's folder gets its "/"
    EXPECT_EQ(lista, QStringList({"gia presente", radice + "/.nascosto.mp3", radice + "/A.MP3",
                                  radice + "/b.mp3"}));
    EXPECT_EQ(file, 3);
    EXPECT_EQ(cartelle, 2); // sub and z.mp3, counted without recursion too
    EXPECT_EQ(byte, 12);
}

TEST_F(CercaFile, RecursionGoesDepthFirstAfterTheFolderOwnMatches) {
    QString cartella = radice + "/";
    qint64 file = 5, cartelle = 1; // counters only grow
    QStringList lista;
    CercaFileInCartella(cartella, "*.MP3", file, cartelle, true, lista);
    EXPECT_EQ(cartella, radice + "/");
    // The matches of a folder come before those of its subfolders, and "sub" is finished,
    // "profonda" included, before "z.mp3" begins. The folder "z.mp3" fits the pattern but is not
    // listed as a file.
    EXPECT_EQ(lista, QStringList({radice + "/.nascosto.mp3", radice + "/A.MP3", radice + "/b.mp3",
                                  radice + "/sub/d.mp3", radice + "/sub/profonda/e.Mp3",
                                  radice + "/z.mp3/f.mp3"}));
    EXPECT_EQ(file, 5 + 6);
    EXPECT_EQ(cartelle, 1 + 3); // sub, z.mp3, sub/profonda
}

TEST_F(CercaFile, PatternsIgnoreCaseAndStarDotStarTakesEveryFile) {
    struct Caso {
        const char* modello;
        QStringList nomi;
    };
    // "?" stands for exactly one character, so "?.mp3" leaves out ".nascosto.mp3". "leggimi.*"
    // also fits a name without a dot. "LEGGIMI" comes after "c.txt" because the order ignores
    // case, and an empty pattern finds nothing.
    const Caso casi[] = {
        {"*.mp3", {".nascosto.mp3", "A.MP3", "b.mp3"}},
        {"?.mp3", {"A.MP3", "b.mp3"}},
        {"*.*", {".nascosto.mp3", "A.MP3", "b.mp3", "c.txt", "LEGGIMI"}},
        {"*", {".nascosto.mp3", "A.MP3", "b.mp3", "c.txt", "LEGGIMI"}},
        {"leggimi.*", {"LEGGIMI"}},
        {"C.TXT", {"c.txt"}},
        {"*.mp", {}},
        {"", {}},
    };
    for (const auto& c : casi) {
        QString cartella = radice;
        qint64 file = 0, cartelle = 0;
        QStringList lista;
        CercaFileInCartella(cartella, c.modello, file, cartelle, false, lista);
        QStringList attesi;
        for (const QString& n : c.nomi)
            attesi << radice + "/" + n;
        EXPECT_EQ(lista, attesi) << c.modello;
        EXPECT_EQ(file, attesi.size()) << c.modello;
    }
}

TEST_F(CercaFile, CountersAndSizesPassSixteenAndThirtyTwoBits) {
    QFile grande(radice + "/grande.mp3");
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    ASSERT_TRUE(grande.resize(5LL * 1024 * 1024 * 1024)); // sparse: takes no space
    grande.close();
    QString cartella = radice;
    // Both counters start at the largest signed 16-bit value, so the first match already goes past
    // it.
    qint64 file = 32767, cartelle = 32767;
    QStringList lista;
    const qint64 byte = CercaFileInCartella(cartella, "*.mp3", file, cartelle, false, lista);
    EXPECT_EQ(file, 32767 + 4);
    EXPECT_EQ(cartelle, 32767 + 2);
    // 5 GiB is more than 32 bits can hold; the 12 bytes are the three small files.
    EXPECT_EQ(byte, 5LL * 1024 * 1024 * 1024 + 12);
}

TEST_F(CercaFile, UnreadableOrMissingFoldersAndLinkLoopsEndQuietly) {
    QString manca = radice + "/manca";
    qint64 file = 0, cartelle = 0;
    QStringList lista;
    EXPECT_EQ(CercaFileInCartella(manca, "*.mp3", file, cartelle, true, lista), 0);
    // The slash is added even when the folder does not exist.
    EXPECT_EQ(manca, radice + "/manca/");
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_EQ(file + cartelle, 0);

    // A link back to the top is a folder like any other, but it is not searched again.
    ASSERT_TRUE(QFile::link(radice, radice + "/sub/su"));
    QString cartella = radice;
    // Following the link would lead through sub/su/sub/su without end. The link raises the folder
    // count from 3 to 4, and the files stay at 6.
    CercaFileInCartella(cartella, "*.mp3", file, cartelle, true, lista);
    EXPECT_EQ(file, 6);
    EXPECT_EQ(cartelle, 4);
    EXPECT_EQ(lista.size(), 6);
    EXPECT_EQ(lista.filter("/su/").size(), 0);
}
