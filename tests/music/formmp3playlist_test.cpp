// The related-records window as the entry window's lookups open it, its playlists and its
// copy of a row.

#include "entry/profilo.h"
#include "entry/ui/visualizzarecord.h"
#include "music/playlist.h"
#include "music/ui/finestremusica.h"
#include "music/ui/formmp3playlist.h"
#include "platform/dialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using Righe = std::vector<QStringList>;

// What a lookup's window held when it was shown.
struct Vista {
    QString titolo;
    QStringList colonne;
    Righe righe;
    bool frame = false;
    int altezza = 0;
    // True when Caricato() pointed at this very window while it was open. It has to be noted at
    // that moment, because Caricato() is null again once the lookup has returned.
    bool caricata = false;
};

class Playlist : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        InstallaFinestreMusica();
        // Takes the place of the blocking display. The snapshot is stored before azione runs, so
        // viste holds the window as it opened, not as the test's clicks leave it. The lambda
        // captures this and sits in a static member, so TearDown has to clear it.
        FormMP3Playlist::MostraModale = [this](FormMP3Playlist& w) {
            viste.push_back({w.windowTitle(), w.Intestazioni(), w.Righe(),
                             w.Frame[0]->isVisibleTo(&w), w.height(),
                             FormMP3Playlist::Caricato() == &w});
            if (azione)
                azione(w);
        };
        // Liga's song goes in first, so it is the one on screen. The three others differ in the
        // case of the artist's name and in what they lack: B has an empty album, C has neither
        // album nor duration, and its path contains a space.
        crea(colCanzoni);
        aggiungi(colCanzoni, {{"titolo", "Altro"}, {"artista", "Liga"}, {"album", "Buon"}});
        aggiungi(colCanzoni, {{"titolo", "A"},
                              {"artista", "Vasco"},
                              {"album", "Albachiara"},
                              {"durata", 225},
                              {"filemp3", "/m/a.mp3"}});
        aggiungi(colCanzoni, {{"titolo", "B"},
                              {"artista", "vasco"},
                              {"album", ""},
                              {"durata", 180},
                              {"filemp3", "/m/b.mp3"}});
        aggiungi(colCanzoni, {{"titolo", "C"}, {"artista", "VASCO"}, {"filemp3", "/m/c d.mp3"}});
        f().CaricaSchedeDaDatabase();
        f().setTab(colCanzoni);
        VisualizzaRecord(colCanzoni);
    }
    void TearDown() override {
        // The hooks are static and outlive the test: a lambda left here would reach into a
        // destroyed fixture.
        FormMP3Playlist::MostraModale = nullptr;
        FormMP3Playlist::ApriEditorTag = nullptr;
        frmInserimento::FinestraSimili = nullptr;
        Profilo::TearDown();
    }

    // The songs of the artist named in the artist box.
    void cercaArtista(const QString& artista) {
        f().txtCanzoni[1]->setText(artista);
        QTest::mouseClick(f().ImagePLAYlist[0], Qt::LeftButton);
    }

    dialogs::ScriptGuard script;
    std::vector<Vista> viste;
    std::function<void(FormMP3Playlist&)> azione;
};

// TitleN is the artist, " - " and the album, not the song's title; without an album the dash goes
// too, as in Title2. A missing duration leaves "Length3=" with nothing after it, and a path with a
// space is written without quotes.
const QString plsTreBrani = "[playlist]\r\n"
                            "File1=/m/a.mp3\r\nTitle1=Vasco - Albachiara\r\nLength1=225\r\n"
                            "File2=/m/b.mp3\r\nTitle2=vasco\r\nLength2=180\r\n"
                            "File3=/m/c d.mp3\r\nTitle3=VASCO\r\nLength3=\r\n"
                            "NumberOfEntries=3\r\nVersion=2\r\n";

TEST_F(Playlist, EachLookupLoadsAFreshWindowTallerForSongs) {
    cercaArtista("vasco");
    // The artist box still reads "vasco", but this lookup goes by the album "Buon" of Liga's song,
    // so the typed artist must not narrow it.
    QTest::mouseClick(f().ImagePLAYlist[1], Qt::LeftButton); // album of the song on screen
    crea(colFilm);
    aggiungi(colFilm, {{"titolo", "Amarcord"}, {"regista", "Fellini"}});
    f().CaricaSchedeDaDatabase();
    f().setTab(colFilm);
    QTest::mouseClick(f().ImageFilmPLS, Qt::LeftButton);

    ASSERT_EQ(viste.size(), 3u);
    const int alta = FormMP3Playlist::AltezzaProgetto + FormMP3Playlist::AltezzaFrame;
    // At the usual 15 twips to a pixel, 500 / 15 is 33.3 and the fraction is dropped.
    EXPECT_EQ(FormMP3Playlist::AltezzaFrame, 33); // 500 twips
    EXPECT_EQ(viste[0].titolo, "Visualizzazione rapida record inerenti...");
    // The field searched by comes first: artista here, album in the second lookup, regista in the
    // third.
    EXPECT_EQ(viste[0].colonne, (QStringList{"artista", "album", "titolo", "durata", "filemp3"}));
    EXPECT_EQ(viste[0].righe, (Righe{{"Vasco", "Albachiara", "A", "225", "/m/a.mp3"},
                                     {"vasco", "", "B", "180", "/m/b.mp3"},
                                     {"VASCO", "", "C", "", "/m/c d.mp3"}}));
    EXPECT_TRUE(viste[0].frame);
    EXPECT_EQ(viste[0].altezza, alta);
    EXPECT_TRUE(viste[0].caricata);

    EXPECT_EQ(viste[1].colonne, (QStringList{"album", "artista", "titolo", "durata", "filemp3"}));
    EXPECT_EQ(viste[1].righe, (Righe{{"Buon", "Liga", "Altro", "", ""}}));
    EXPECT_TRUE(viste[1].frame);
    EXPECT_EQ(viste[1].altezza, alta);

    // Nothing of the song lookups stays: no rows, no frame, the height as designed.
    EXPECT_EQ(viste[2].colonne, (QStringList{"regista", "titolo", "attori"}));
    EXPECT_EQ(viste[2].righe, (Righe{{"Fellini", "Amarcord", ""}}));
    EXPECT_FALSE(viste[2].frame);
    EXPECT_EQ(viste[2].altezza, FormMP3Playlist::AltezzaProgetto);
    EXPECT_EQ(FormMP3Playlist::Caricato(), nullptr);

    // The songs page still shows its first song.
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->AbsolutePosition(), 0);
    EXPECT_EQ(f().txtCanzoni[0]->Text(), "Altro");
}

TEST_F(Playlist, WithoutAStandInTheWindowIsModalWithoutOwnerAndUnloadedWhenClosed) {
    FormMP3Playlist::MostraModale = nullptr;
    bool modale = false;
    // Queued before the lookup because cercaArtista blocks until the window closes. The modal loop
    // itself fires the timer, so the window is already up when the lambda looks for it.
    QTimer::singleShot(0, [&] {
        FormMP3Playlist* w = FormMP3Playlist::Caricato();
        ASSERT_NE(w, nullptr);
        modale = w->isVisible() && w->isModal() && w->parentWidget() == nullptr;
        // Ends the modal loop; without it cercaArtista would not return.
        w->close();
    });
    cercaArtista("Vasco");
    // modale starts out false, so this also fails when the timer found no window.
    EXPECT_TRUE(modale);
    EXPECT_EQ(FormMP3Playlist::Caricato(), nullptr);
}

TEST(PlaylistPls, TheTextOfNoneAndOfThreeRows) {
    EXPECT_EQ(TestoPLS({}), "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
    EXPECT_EQ(TestoPLS({{"Vasco", "Albachiara", "A", "225", "/m/a.mp3"},
                        {"vasco", "", "B", "180", "/m/b.mp3"},
                        {"VASCO", "", "C", "", "/m/c d.mp3"}}),
              plsTreBrani);
}

TEST_F(Playlist, TheButtonsWriteThePlaylistAndPlayIt) {
    const QString file = testenv::root() + "/liste/vasco.pls";
    QDir().mkpath(testenv::root() + "/liste");
    const QString altro = testenv::root() + "/liste/ascolta.pls";
    // One answer for each click below, in order: cancelled, a path with blanks around it that must
    // be trimmed, the playlist to be played, and a path in "manca", which is not created.
    script->fileAnswers = {"", " " + file + " ", altro, testenv::root() + "/manca/x.pls"};
    azione = [](FormMP3Playlist& w) {
        EXPECT_TRUE(w.cmgGeneraPLS->isVisibleTo(&w));
        w.cmgGeneraPLS->click(); // cancelled
        w.cmgGeneraPLS->click();
        w.cmdAscoltaPLS->click();
        w.cmdAscoltaPLS->click(); // a folder that does not exist
    };
    cercaArtista("Vasco");

    // The last request came from cmdAscoltaPLS, so these checks are on the play button's dialog:
    // it asks where to save before it plays.
    const auto* r = script->last("file");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->File.Save);
    EXPECT_EQ(r->File.Title, "Salva Playlist con nome...");
    ASSERT_EQ(r->File.Filters.size(), 1);
    EXPECT_EQ(r->File.Filters[0].Description, "Playlist File (*.pls)");
    EXPECT_EQ(r->File.Filters[0].Pattern, "*.pls");
    EXPECT_EQ(r->File.InitialFolder, PercorsoProgramma);
    EXPECT_EQ(r->File.DefaultExtension, "pls");

    for (const QString& scritto : {file, altro}) {
        QFile f(scritto);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << scritto.toStdString();
        // The file is opened without text mode, so the "\r\n" endings are compared as they stand
        // on disk.
        EXPECT_EQ(f.readAll(), plsTreBrani.toUtf8());
    }
    // Only the written playlist is handed to the player; the failed one is reported.
    ASSERT_EQ(script->count("shell"), 1);
    EXPECT_EQ(script->last("shell")->Prompt, altro);
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
    EXPECT_TRUE(script->last("msgbox")->Prompt.endsWith("/manca/x.pls"));
}

TEST_F(Playlist, AnEmptyListWritesNothingFromTheButtonsAndThreeLinesWhenAsked) {
    const QString file = testenv::root() + "/vuota.pls";
    azione = [&](FormMP3Playlist& w) {
        w.cmgGeneraPLS->click();
        w.cmdAscoltaPLS->click();
        // An empty list has no row to double-click, so the signal is sent with a null item, which
        // must neither crash the handler nor bring up the "copied" message.
        emit w.LV1->itemDoubleClicked(nullptr, 0);
        // GeneraPLS does not refuse an empty list. The buttons do, before they ask for a file
        // name, which is why script->shown stays empty.
        EXPECT_TRUE(w.GeneraPLS(file));
    };
    cercaArtista("Nessuno");
    EXPECT_TRUE(script->shown.empty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
}

TEST_F(Playlist, ADoubleClickCopiesTheRowWithItsColumnNames) {
    azione = [](FormMP3Playlist& w) {
        QTreeWidgetItem* item = w.LV1->topLevelItem(1);
        // Emitting the signal by hand does not move the selection as a real double click would, so
        // the row is made current first.
        w.LV1->setCurrentItem(item);
        emit w.LV1->itemDoubleClicked(item, 0);
    };
    cercaArtista("Vasco");
    // Every line ends in "\r\n", the last one too, and an empty field keeps its label.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "artista: vasco\r\nalbum: \r\ntitolo: B\r\ndurata: 180\r\nfilemp3: /m/b.mp3\r\n");
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Dati Copiati negli Appunti.");
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly);
    EXPECT_EQ(script->last("msgbox")->Title, dialogs::applicationTitle());
}

TEST_F(Playlist, TheTagButtonWaitsForTheEditorAndOpensItOnTheSelectedRow) {
    FormMP3Playlist::ApriEditorTag = nullptr; // as before the music windows are installed
    azione = [](FormMP3Playlist& w) { EXPECT_FALSE(w.cmdTagID3->isEnabled()); };
    cercaArtista("Vasco");

    std::vector<QString> aperti;
    // riga counts from 1: item 2, selected below, arrives as 3 and reads Righe()[2], whose column
    // 4 is filemp3.
    FormMP3Playlist::ApriEditorTag = [&](FormMP3Playlist& w, int riga) {
        aperti.push_back(w.Righe()[static_cast<size_t>(riga - 1)][4]);
    };
    azione = [](FormMP3Playlist& w) {
        ASSERT_TRUE(w.cmdTagID3->isEnabled());
        w.LV1->setCurrentItem(w.LV1->topLevelItem(2));
        w.cmdTagID3->click();
    };
    // A second lookup opens a new window, this time with the hook set, so its button is enabled.
    cercaArtista("Vasco");
    EXPECT_EQ(aperti, (std::vector<QString>{"/m/c d.mp3"}));
}

} // namespace
