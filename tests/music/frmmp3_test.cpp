// The MP3 import window: scan log, list editing, drops, playback commands, the import with
// its progress and log, and the main window's menu entry that opens it.

#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "mainwin/ui/frm1.h"
#include "music/mp3prova.h"
#include "music/ui/finestremusica.h"
#include "music/ui/frmmp3.h"
#include "platform/audio.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

namespace {

using namespace mp3prova;

// Records playback commands instead of playing.
class Finto : public audio::Dispositivo {
public:
    bool Apri(const QString&) override { return true; }
    bool Suona() override { return true; }
    QString Modo() const override { return QStringLiteral("playing"); }
};

class FinestraMp3 : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        cartella = testenv::root() + "/musica";
        QDir().mkpath(cartella + "/uno/dentro");
        QDir().mkpath(cartella + "/due");
        QDir().mkpath(cartella + "/tre");
        for (const char* f : {"a.mp3", "b.MP3", "uno/c.mp3"})
            ASSERT_TRUE(Crea(cartella + "/" + f, 2));
        testenv::writeFile("musica/note.txt", "x");
        w = new frmMP3;
        audio::ImpostaOsservatore([this](const QString& c, int) { comandi << c; });
    }
    void TearDown() override {
        delete w.data();
        Profilo::TearDown();
    }

    void scansiona(bool sottocartelle) {
        w->ComboPath->setEditText(cartella);
        w->checkSubdir->setChecked(sottocartelle);
        w->Command1_Click();
    }

    QString cartella;
    QPointer<frmMP3> w;
    dialogs::ScriptGuard script;
    audio::FabbricaGuard fabbrica{[] { return std::make_unique<Finto>(); }};
    QStringList comandi;
};

TEST_F(FinestraMp3, ScanLogsCountsAndSizeAndListsAgainOnRescan) {
    scansiona(false);
    // Three subfolders counted although only the top folder is read.
    EXPECT_EQ(w->Log(), "2 File trovati in 4 Directory\r\nDimensione dei file trovati in " +
                            cartella + "/ = 1.668 Bytes");
    EXPECT_EQ(w->Elenco(), (QStringList{cartella + "/a.mp3", cartella + "/b.MP3"}));
    const QString sezione = SezioneUtente();
    EXPECT_EQ(LeggiImpostazione(sezione, "mp3path", ""), cartella);
    EXPECT_EQ(LeggiImpostazione(sezione, "tag", ""), "yes");
    EXPECT_EQ(LeggiImpostazione(sezione, "ricorsioneMP3", ""), "no");

    scansiona(true);
    EXPECT_EQ(w->Elenco().size(), 5);
    EXPECT_TRUE(w->Log().startsWith("3 File trovati in 5 Directory\r\n"));

    // The next window starts from the folder scanned last.
    delete w.data();
    w = new frmMP3;
    EXPECT_EQ(w->ComboPath->currentText(), cartella);
    EXPECT_FALSE(w->checkSubdir->isChecked());
    EXPECT_TRUE(w->OptionTAG->isChecked());
}

TEST_F(FinestraMp3, DropsDialogAndRemovalEditTheList) {
    const QString a = cartella + "/a.mp3";
    w->ListMP3_OLEDragDrop({a, a, cartella + "/A.mp3", cartella + "/note.txt"});
    EXPECT_EQ(w->Elenco(), (QStringList{a, cartella + "/A.mp3", cartella + "/note.txt"}));
    EXPECT_TRUE(w->Mp3Esistente(a));
    EXPECT_FALSE(w->Mp3Esistente(cartella + "/A.MP3"));

    script->fileAnswers = {a, cartella + "/b.MP3", ""};
    w->Command4_Click();
    w->Command4_Click();
    w->Command4_Click();
    EXPECT_EQ(w->Elenco().size(), 4);
    EXPECT_EQ(script->last("file")->File.InitialFolder.isEmpty(), false);

    // Adjacent entries and the last one go together.
    w->ListMP3->item(2)->setSelected(true);
    w->ListMP3->item(3)->setSelected(true);
    w->Command5_Click();
    EXPECT_EQ(w->Elenco(), (QStringList{a, cartella + "/A.mp3"}));

    // The popup acts on the selected entry, the first included.
    w->mnuRimuovi_Click(); // nothing selected
    EXPECT_EQ(w->Elenco().size(), 2);
    w->ListMP3->setCurrentRow(0);
    w->mnuAscolta_Click();
    EXPECT_TRUE(w->mnuStop->isEnabled());
    ASSERT_FALSE(comandi.isEmpty());
    EXPECT_EQ(comandi.filter("play").size(), 1);
    w->mnuRimuovi_Click();
    EXPECT_EQ(w->Elenco(), (QStringList{cartella + "/A.mp3"}));

    w->Command6_Click();
    EXPECT_EQ(w->ListMP3->count(), 0);
}

TEST_F(FinestraMp3, ImportLogsEachFileAndRunsTheProgressOverTheList) {
    w->cmdOK_Click();
    EXPECT_EQ(script->count("beep"), 1);
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessun File MP3 è presente nella lista!");

    const QString a = cartella + "/a.mp3";
    w->ListMP3_OLEDragDrop({a});
    w->cmdOK_Click();
    EXPECT_EQ(w->ProgressBar1->minimum(), 0);
    EXPECT_EQ(w->ProgressBar1->maximum(), 1);
    EXPECT_EQ(w->Log(), "Inserimento :" + a + "\r\nCompletato.\r\n");
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_FALSE(w->ProgressBar1->isVisibleTo(w));
    EXPECT_EQ(w->Text3->height(), frmMP3::AltezzaLog);

    // A song the database refuses is named in the log instead of "Completato.".
    DatabaseCorrente.Execute("CREATE UNIQUE INDEX unico ON Canzoni (filemp3)");
    w->ListMP3_OLEDragDrop({cartella + "/b.MP3", cartella + "/uno/c.mp3", cartella + "/x.mp3",
                            cartella + "/note.txt"});
    w->cmdOK_Click();
    EXPECT_EQ(w->ProgressBar1->maximum(), 4);
    EXPECT_TRUE(w->Log().contains("Inserimento :" + a + "\r\nNon inserito: " + a + "\r\n" +
                                  "Inserimento :" + cartella + "/b.MP3\r\nCompletato.\r\n"))
        << w->Log().toStdString();
    EXPECT_EQ(ids(colCanzoni).size(), 5u); // missing and non-audio files too, by their name
}

// A path the file column cannot hold is named in the log with the reason, stored nowhere,
// and the log's last line says that not everything went in.
TEST_F(FinestraMp3, APathTooLongIsNamedAndTheLogDoesNotEndComplete) {
    const QString dentro = cartella + "/" + QString(120, 'x') + "/" + QString(120, 'y');
    ASSERT_TRUE(QDir().mkpath(dentro));
    const QString lungo = dentro + "/brano.mp3";
    ASSERT_GE(lungo.size(), 275);
    ASSERT_TRUE(Crea(lungo, 2));
    const QString a = cartella + "/a.mp3";
    w->ListMP3_OLEDragDrop({lungo, a});
    w->cmdOK_Click();
    EXPECT_EQ(w->Log(), "Inserimento :" + lungo + "\r\nNon inserito: " + lungo +
                            " (percorso troppo lungo)\r\nInserimento :" + a +
                            "\r\nCompletato.\r\nImportazione terminata: 1 file inseriti, 1 non "
                            "inseriti.\r\n");
    const std::vector<int> righe = ids(colCanzoni);
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(riga(colCanzoni, righe[0])["filemp3"].toString(), a);
}

// A file whose tag holds more than the reader takes goes in without that part of the tag,
// and the log says so for the file and at its end.
TEST_F(FinestraMp3, AFileWhoseTagWasReadInPartIsToldInTheLog) {
    const QString grande = cartella + "/grande.mp3";
    ASSERT_TRUE(Scrivi(grande, TagTestoLungo(1 << 20) + Flusso(4)));
    const QString a = cartella + "/a.mp3";
    w->ListMP3_OLEDragDrop({grande, a});
    w->cmdOK_Click();
    EXPECT_EQ(w->Log(), "Inserimento :" + grande +
                            "\r\nInserito senza i dati del tag che non è stato possibile leggere."
                            "\r\nInserimento :" +
                            a +
                            "\r\nCompletato.\r\nImportazione terminata: 2 file inseriti, 0 non "
                            "inseriti; 1 inseriti senza i dati del tag che non è stato possibile "
                            "leggere.\r\n");
    EXPECT_EQ(ids(colCanzoni).size(), 2u);
}

// A file that holds no readable MP3 goes in by its name, and the log says so for the file
// and at its end.
TEST_F(FinestraMp3, AFileThatIsNoReadableMp3IsToldInTheLog) {
    const QString note = cartella + "/note.txt";
    const QString a = cartella + "/a.mp3";
    w->ListMP3_OLEDragDrop({note, a});
    w->cmdOK_Click();
    EXPECT_EQ(w->Log(), "Inserimento :" + note +
                            "\r\nInserito, ma il file non è un MP3 leggibile: durata e dati audio "
                            "mancano.\r\nInserimento :" +
                            a +
                            "\r\nCompletato.\r\nImportazione terminata: 2 file inseriti, 0 non "
                            "inseriti; 1 inseriti da file che non sono MP3 leggibili.\r\n");
    EXPECT_EQ(ids(colCanzoni).size(), 2u);
    EXPECT_TRUE(w->AggiungiMP3(note)); // stored, though without audio
}

// Songs imported into a collection that already held one: the songs page on show, its
// position box and the status bar count them at once, with what the user was typing left
// in place; on the summary page its counts follow.
TEST_F(FinestraMp3, TheCountFollowsAnImportIntoAnExistingCollection) {
    aggiungi(colCanzoni, {{"titolo", "Già presente"}});
    frmInserimento& e = f();
    e.setTab(colCanzoni);
    ASSERT_EQ(stato[1], "Record 1 di 1");
    e.Casella(colCanzoni, 0)->setText(QStringLiteral("In modifica"));
    w->ListMP3_OLEDragDrop({cartella + "/a.mp3", cartella + "/b.MP3", cartella + "/uno/c.mp3"});
    w->cmdOK_Click();
    EXPECT_EQ(stato[1], "Record 1 di 4");
    EXPECT_EQ(e.txtRecord->text(), "1");
    EXPECT_EQ(e.Casella(colCanzoni, 0)->Text(), "In modifica");
    e.cmdFine_Click();
    EXPECT_EQ(stato[1], "Record 4 di 4");
    EXPECT_EQ(riga(colCanzoni, ids(colCanzoni).front())["titolo"].toString(), "In modifica");

    e.setTab(0);
    ASSERT_TRUE(e.txtRecap->Text().contains("[Canzoni] = 4")) << e.txtRecap->Text().toStdString();
    w->AggiungiMP3(cartella + "/a.mp3");
    EXPECT_TRUE(e.txtRecap->Text().contains("[Canzoni] = 5")) << e.txtRecap->Text().toStdString();
}

TEST_F(FinestraMp3, ClosingAfterAScanBringsTheSongsPageForward) {
    w->close();
    EXPECT_EQ(frmInserimento::Caricato(), nullptr);
    w = new frmMP3;
    scansiona(false);
    w->close();
    ASSERT_NE(frmInserimento::Caricato(), nullptr);
    EXPECT_EQ(f().Tab(), colCanzoni);
    EXPECT_GE(comandi.filter("close").size(), 2); // playback stopped at each unload
}

TEST_F(FinestraMp3, TheMainWindowsMenuOpensItAsAChild) {
    delete w.data();
    DatabaseCorrente.DeleteTableDef("Canzoni");
    InstallaFinestreMusica();
    frm1 principale;
    principale.MDIForm_Load();
    EXPECT_TRUE(principale.mnuImportaMp3->isEnabled());
    EXPECT_TRUE(principale.PulsantiToolbar["importamp3"]->isEnabled());
    principale.Toolbar1_ButtonClick("importamp3");
    ASSERT_NE(frmMP3::Caricato(), nullptr);
    EXPECT_TRUE(DatabaseCorrente.TableExists("Canzoni"));
    bool figlia = false;
    for (QMdiSubWindow* s : principale.Mdi()->subWindowList())
        figlia = figlia || s->widget() == frmMP3::Caricato();
    EXPECT_TRUE(figlia);
    principale.mnuImportaMp3->trigger(); // the same window again
    EXPECT_EQ(principale.Mdi()->subWindowList().size(), 2);
    frm1::ApriImportazioneMp3 = nullptr;
    frmInserimento::FinestraSimili = nullptr;
    principale.close();
}

} // namespace
