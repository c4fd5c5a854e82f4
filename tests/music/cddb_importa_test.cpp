// Reading a CDDB entry and importing it into the songs collection, with the CD title cache.

#include "cddb_serverfinto.h"
#include "cdrom_immagine.h"
#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "music/cachecdplayer.h"
#include "music/cddb.h"
#include "music/cddbimporta.h"

#include <QDate>
#include <QFile>

namespace {

// Feeds reply texts to the CDDB parser and checks what comes out, then imports an entry against a
// two-track disc image and checks what is left behind. LeggiVoceCDDB and CategoriaDaRiga are
// tested on plain strings. The ImportaCddb fixture adds a songs collection and a disc image that
// matches the scripted reply, so titles come from the reply and lengths from the disc. Its tests
// read back the songs, the shared recordset and the CD title cache file.
TEST(VoceCddb, TitlesCategoryAndContinuedLines) {
    struct Caso {
        const char* nome;
        QString righe; // after the first line
        QString artista, album;
        std::map<int, QString> titoli;
    };
    // A missing artist or track title gets a default name, and without a separator the whole
    // DTITLE serves as both artist and album. Repeated keys are joined with nothing in between,
    // and a lone CR ends a line as LF does. Track keys need upper case and a number below 100;
    // track 2 stays absent from the map and is not filled in.
    const Caso casi[] = {
        {"artist and album",
         "DTITLE=Artist Name / Album Title\nTTITLE0=Uno\n",
         "Artist Name",
         "Album Title",
         {{0, "Uno"}}},
        {"no artist", "DTITLE= / Album Title\n", "Nuovo Cantante", "Album Title", {}},
        {"no separator", "DTITLE=Solo Testo\n", "Solo Testo", "Solo Testo", {}},
        {"title over two lines",
         "DTITLE=Un Artista / Un Al\rDTITLE=bum Lungo\r",
         "Un Artista",
         "Un Album Lungo",
         {}},
        {"no DTITLE", "TTITLE0=Uno\n", "Nuovo Cantante", "", {{0, "Uno"}}},
        {"tracks by the number in the key",
         "TTITLE1=Due\nTTITLE0=Uno, \nTTITLE0=continua\nTTITLE3=\nttitle2=minuscolo\n"
         "TTITLE=senza numero\nTTITLE100=troppo\nEXTT0=altro\n",
         "Nuovo Cantante",
         "",
         {{0, "Uno, continua"}, {1, "Due"}, {3, "Nuovo Brano"}}},
        {"control characters dropped",
         QString("DTITLE=A\x01rtista / Al\tbum\nTTITLE0=Ti\x1btolo\x7f\n"),
         "Artista",
         "Album",
         {{0, "Titolo"}}},
    };
    for (const Caso& c : casi) {
        const VoceCDDB v =
            LeggiVoceCDDB("210 rock 0b01fc02 CD database entry follows\r\n" + c.righe, "0b01fc02");
        EXPECT_EQ(v.Categoria, "rock") << c.nome;
        EXPECT_EQ(v.Artista, c.artista) << c.nome;
        EXPECT_EQ(v.Album, c.album) << c.nome;
        EXPECT_EQ(v.Titoli, c.titoli) << c.nome;
    }
}

TEST(VoceCddb, CategoryFromTheFirstLine) {
    struct Caso {
        QString riga;
        QString categoria;
    };
    // The id is compared without regard to case but in full: ab01fc02 differs only in its first
    // digit and yields no category. A slash in the category or an empty word in its place is
    // refused too.
    for (const Caso& c : {Caso{"210 rock 0b01fc02 entry follows", "rock"},
                          Caso{"210 newage 0B01FC02 entry", "newage"},
                          Caso{"210 ro/ck 0b01fc02 entry", ""}, Caso{"210 rock ab01fc02", ""},
                          Caso{"210  0b01fc02", ""}, Caso{"210 0b01fc02", ""}, Caso{"", ""}})
        EXPECT_EQ(CategoriaDaRiga(c.riga, "0b01fc02"), c.categoria) << c.riga.toStdString();
}

class ImportaCddb : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        cd = CreaDiscoDueTracce();
    }

    QStringList importa() {
        QStringList stati;
        ImportaVoceCDDB(QString::fromLatin1(VoceCddb), "0b01fc02", cd,
                        [&](const QString& l) { stati << l; });
        return stati;
    }

    // The text (none) stands for a file that cannot be opened, which keeps "no cache written"
    // apart from "written but empty".
    static QString cache() {
        QFile f(CacheCdPlayer::Percorso());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(none)");
    }

    QString cd;
};

TEST_F(ImportaCddb, OneSongPerTrackWithTheDiscData) {
    // With two songs already there, the imported ones must land after them, and a recordset
    // resting on the first song can be told from one resting on the first import.
    const int primo = aggiungi(colCanzoni, {{"titolo", "Esistente"}});
    aggiungi(colCanzoni, {{"titolo", "Altro"}});
    EXPECT_EQ(importa(), (QStringList{"Aggiunta Track n°1 - Primo brano con un titolo che continua",
                                      "Aggiunta Track n°2 - Secondo"}));
    const std::vector<int> tutti = ids(colCanzoni);
    ASSERT_EQ(tutti.size(), 4u);
    const QString nota = "Categoria CDDB = rock\r\nDurata Album = 8mim. 28sec.\r\nNumero Brani = 2";
    struct Atteso {
        QString titolo;
        int durata;
    };
    // Track 1 runs 18933 - 150 = 18783 frames, 250 whole seconds at 75 frames each; track 2 runs
    // 19326, giving 257. The album length in the note is worked out from the whole disc, 508
    // seconds, so it is not the sum 507.
    const Atteso attesi[] = {{"Primo brano con un titolo che continua", 250}, {"Secondo", 257}};
    for (int i = 0; i < 2; ++i) {
        const QVariantMap r = riga(colCanzoni, tutti[2 + i]);
        EXPECT_EQ(r["titolo"], attesi[i].titolo);
        EXPECT_EQ(r["durata"], attesi[i].durata);
        EXPECT_EQ(r["artista"], "Artista Prova");
        EXPECT_EQ(r["album"], "Album Prova");
        EXPECT_EQ(r["autore"], "");
        EXPECT_EQ(r["anno"], QDate::currentDate().year());
        EXPECT_EQ(r["note"], nota);
        EXPECT_EQ(r["filemp3"], "");
        EXPECT_EQ(r["supporto"], "CD");
        EXPECT_EQ(r["giudizio"], 6);
        EXPECT_EQ(r["genere"], 7);
        EXPECT_EQ(r["data_inserimento"].toDateTime().date(), QDate::currentDate());
    }
    // The songs recordset, opened by the import, rests on the first song.
    ASSERT_NE(RecordsetCollezione(colCanzoni), nullptr);
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->Fields("id").Value(), primo);
}

TEST_F(ImportaCddb, OpenRecordsetKeepsItsPosition) {
    aggiungi(colCanzoni, {{"titolo", "Uno"}});
    const int secondo = aggiungi(colCanzoni, {{"titolo", "Due"}});
    ImpostaRecordsetCollezione(colCanzoni, DatabaseCorrente.OpenRecordset("Canzoni"));
    dao::Recordset* rs = RecordsetCollezione(colCanzoni);
    // Moves off the first song, so that a recordset reopened or rewound by the import would show.
    rs->MoveNext();
    importa();
    EXPECT_EQ(RecordsetCollezione(colCanzoni), rs);
    EXPECT_EQ(rs->Fields("id").Value(), secondo);
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST_F(ImportaCddb, CacheBlockOnlyWhenTheSettingIsOne) {
    // The section name is the disc's volume serial number in decimal. Track keys count from 0,
    // although the status lines count from 1.
    const QString blocco = "[303871]\r\nartist=Artista Prova\r\ntitle=Album Prova\r\n"
                           "numtracks=2\r\n0=Primo brano con un titolo che continua\r\n"
                           "1=Secondo\r\n";
    struct Caso {
        const char* nome;
        std::optional<QString> valore;
        QString atteso;
    };
    // The order matters, because the setting and the cache file carry over from case to case:
    // "unset" has to run before a value is written, and the last case shows that a repeated import
    // appends a block and does not replace the first.
    const Caso casi[] = {{"unset", std::nullopt, "(none)"},
                         {"zero", "0", "(none)"},
                         {"two", "2", "(none)"},
                         {"one", "1", blocco},
                         {"one again: a second block", "1", blocco + blocco}};
    for (const Caso& c : casi) {
        if (c.valore)
            ScriviImpostazione(ChiaveStoreCddbToCDPlayer, *c.valore);
        importa();
        EXPECT_EQ(cache(), c.atteso) << c.nome;
    }
}

TEST_F(ImportaCddb, EmptyReplyImportsNothing) {
    // With an empty reply the import stops before it opens the songs recordset, so the pointer is
    // still null afterwards.
    ImportaVoceCDDB("", "0b01fc02", cd, nullptr);
    EXPECT_TRUE(ids(colCanzoni).empty());
    EXPECT_EQ(RecordsetCollezione(colCanzoni), nullptr);
}

} // namespace
