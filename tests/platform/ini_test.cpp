/*
 * Writes keys to an INI file one at a time, compares the file byte for byte, then reads values
 * back with other spellings and with defaults. Each write works on the file the earlier ones left,
 * so their order decides the expected text.
 */
#include "platform/ini.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Ini, KeysAreWrittenInPlaceAndReadWithoutRegardToCase) {
    QTemporaryDir cartella;
    const QString f = cartella.filePath("modello.wzd");
    // The file does not exist yet, which gives the default and no error.
    EXPECT_EQ(ini::GetPrivateProfileString("tabella", "nome", "nulla", f), "nulla");
    ASSERT_TRUE(ini::WritePrivateProfileString("tabella", "nome", "Libri", f));
    ASSERT_TRUE(ini::WritePrivateProfileString("campi", "nome1", "titolo", f));
    ASSERT_TRUE(ini::WritePrivateProfileString("Tabella", "descrizione", "d'autore", f));
    // Replaces the first key where it stands: the line takes the new spelling NOME, while the
    // header stays [tabella].
    ASSERT_TRUE(ini::WritePrivateProfileString("TABELLA", "NOME", "Fumetti", f));
    ASSERT_TRUE(ini::WritePrivateProfileString("campi", "vuoto", "", f));
    // The CR LF pair becomes one blank, since a real line break would end the value.
    ASSERT_TRUE(ini::WritePrivateProfileString("campi", "righe", "una\r\ndue", f));
    QFile letto(f);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), "[tabella]\r\nNOME=Fumetti\r\ndescrizione=d'autore\r\n"
                               "[campi]\r\nnome1=titolo\r\nvuoto=\r\nrighe=una due\r\n");
    const struct {
        const char *sezione, *chiave, *atteso;
    } casi[] = {{"TABELLA", "nome", "Fumetti"},
                {"tabella", "Descrizione", "d'autore"},
                {"campi", "vuoto", ""},
                {"campi", "manca", "?"},
                {"altra", "nome", "?"}};
    for (const auto& c : casi)
        EXPECT_EQ(ini::GetPrivateProfileString(c.sezione, c.chiave, "?", f), c.atteso) << c.chiave;

    // Blanks and quotes around a value go; a value is cut to 254 characters.
    const QString x = testenv::writeFile(
        "x.ini", "[s]\n k = \"  tra virgolette \" \nlungo=" + QByteArray(300, 'a') + "\n");
    // The quotes protect the blanks inside them; the blanks outside are dropped.
    EXPECT_EQ(ini::GetPrivateProfileString("s", "k", "", x), "  tra virgolette ");
    EXPECT_EQ(ini::GetPrivateProfileString("s", "lungo", "", x).size(), 254);
    // A missing folder is not created, so the write fails.
    EXPECT_FALSE(ini::WritePrivateProfileString("s", "k", "v", cartella.filePath("no/x.ini")));
}
