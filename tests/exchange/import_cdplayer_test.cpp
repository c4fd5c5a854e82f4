/*
 * Writes a cdplayer.ini into the Windows folder, imports it into the songs collection and checks
 * the rows, the shared record set and the closing message. Records added beforehand show that an
 * import appends and does not move the current record.
 */
#include "import_profilo.h"

#include "core/utilita.h"
#include "entry/conversioni.h"
#include "exchange/ui/importazioni.h"

#include <QFile>

namespace {

class ImportCDPlayer : public ProfiloImport {
protected:
    // Returns void because ASSERT_TRUE can only be used in such a function. The file closes on
    // return, before the import reads it.
    static void elenco(const QByteArray& testo) {
        QFile f(CartellaWindows() + "cdplayer.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
};

TEST_F(ImportCDPlayer, EveryNamedTrackBecomesASongEachTime) {
    // The 300-character title is on the sixth line, counting "[1]" as the first, which is where
    // "Riga 6" in the message comes from.
    elenco("[1]\r\nartist=I Gatti\r\ntitle=Sere\r\nnumtracks=3\r\n0=Primo\r\n1=" +
           QByteArray(300, 't') + "\r\n2=Terzo\r\n");
    crea(colCanzoni);
    aggiungi(colCanzoni, {{"titolo", "mia"}});
    aggiungi(colCanzoni, {{"titolo", "tua"}});
    f().setTab(colCanzoni);
    RecordsetCollezione(colCanzoni)->MoveLast();

    ImportaCDPlayer();
    std::vector<int> righe = ids(colCanzoni);
    ASSERT_EQ(righe.size(), 4u); // the track too long for its column is left out
    // The shared recordset sees the songs and stays on the record it was on.
    dao::Recordset* rs = RecordsetCollezione(colCanzoni);
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->Fields("titolo").Value(), "tua");

    // Indexes 0 and 1 are the songs added by hand, so the imported ones start at 2.
    const QVariantMap a = riga(colCanzoni, righe[2]);
    EXPECT_EQ(a["titolo"], "Primo");
    EXPECT_EQ(a["artista"], "I Gatti");
    EXPECT_EQ(a["album"], "Sere");
    EXPECT_EQ(a["supporto"], "CD");
    EXPECT_EQ(a["giudizio"], 6);
    EXPECT_EQ(a["genere"], 7);
    EXPECT_EQ(a["anno"], QDate::currentDate().year());
    EXPECT_EQ(a["data_inserimento"].toDateTime(), Oggi());
    EXPECT_EQ(a["durata"], 0);
    EXPECT_EQ(a["autore"], "");
    EXPECT_EQ(a["note"], "");
    EXPECT_EQ(a["filemp3"], "");
    EXPECT_EQ(riga(colCanzoni, righe[3])["titolo"], "Terzo");

    // The track left out is told, with its line and column.
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Importazione terminata");
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Importati 2 record.\r\nRecord non inseriti: 1\r\n\r\n"
              "Riga 6, colonna titolo: record non inserito");

    // Importing the same list again adds its two valid tracks once more, 4 + 2 = 6: songs already
    // present are not skipped.
    ImportaCDPlayer();
    EXPECT_EQ(conta(colCanzoni), 6);
    EXPECT_EQ(script->count("msgbox"), 2);
}

TEST_F(ImportCDPlayer, AMissingListAddsNothing) {
    crea(colCanzoni);
    ImportaCDPlayer();
    EXPECT_EQ(conta(colCanzoni), 0);
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_TRUE(script->last("msgbox")->Prompt.endsWith("cdplayer.ini"));
}

} // namespace
