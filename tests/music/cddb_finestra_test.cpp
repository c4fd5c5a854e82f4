// The CD lookup window: a lookup against a loopback server imports the disc from a CUE/BIN
// image, its questions while a lookup runs, its closing, and the main window's menu entry.

#include "cddb_serverfinto.h"
#include "cdrom_immagine.h"
#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "mainwin/ui/frm1.h"
#include "music/cddbdialogo.h"
#include "music/ui/finestremusica.h"
#include "music/ui/frmcddb.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

using namespace dialogs;

const QStringList Completo =
    StatiCddbCompleti + QStringList{"", "Inizio Importazione Dati in Velmora",
                                    "Aggiunta Track n°1 - Primo brano con un titolo che continua",
                                    "Aggiunta Track n°2 - Secondo", "Inserimento completato."};

class FinestraCddb : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        ClientCDDB::MsPerSecondo = 100;
        PreparaServerCddb(server);
        frmCDDB::PortaCDDB = server.porta();
        ScriviImpostazione(ChiaveCddbServer, "127.0.0.1");
        // Every step that should answer gets six seconds (of the shortened ones) on a
        // loaded machine.
        ScriviImpostazione(ChiaveCddbTimeOut, "60");
        cd = CreaDiscoDueTracce();
    }
    void TearDown() override {
        if (frmCDDB* w = frmCDDB::Caricato())
            w->Scarica(false);
        QTest::qWait(20);
        ClientCDDB::MsPerSecondo = 1000;
        frmCDDB::PortaCDDB = CddbPorta;
        frm1::FinestraCDDB = nullptr;
        Profilo::TearDown();
    }

    frmCDDB& apri(const QString& drive) {
        frmCDDB* w = frmCDDB::Mostra();
        w->ComboDrive->addItem(drive);
        w->ComboDrive->setCurrentIndex(w->ComboDrive->count() - 1);
        return *w;
    }

    static QStringList righe(const frmCDDB& w) {
        QStringList out;
        for (int i = 0; i < w.List1->count(); ++i)
            out << w.List1->item(i)->text();
        return out;
    }

    // A window its own code keeps: nothing unloads it once pending events are handled.
    static bool restaCaricata() {
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frmCDDB::Caricato() != nullptr;
    }

    // Clicks the button once the server has the first hello, while its reply is held back:
    // the click comes before the reply, however slow the machine.
    void cliccaAlPrimoHello(QWidget* pulsante) {
        auto fatto = std::make_shared<bool>(false);
        server.onRicevuta = [pulsante, fatto](const QString& riga) {
            if (*fatto || !riga.startsWith(QLatin1String("cddb hello")))
                return;
            *fatto = true;
            QTimer::singleShot(0, pulsante,
                               [pulsante] { QTest::mouseClick(pulsante, Qt::LeftButton); });
        };
    }

    // Lets a window unloaded by its own code go.
    static bool scaricata() {
        return QTest::qWaitFor([] { return frmCDDB::Caricato() == nullptr; }, testenv::kAttesa);
    }

    ScriptGuard script;
    ServerCddb server;
    QString cd;
};

TEST_F(FinestraCddb, LookupImportsTheDiscAndListsEachStep) {
    frmCDDB& w = apri(cd);
    EXPECT_EQ(w.windowTitle(), "Importa da database CDDB");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(righe(w), Completo);
    EXPECT_EQ(w.List1->currentRow(), w.List1->count() - 1);
    EXPECT_EQ(ids(colCanzoni).size(), 2u);
    EXPECT_TRUE(script->shown.empty());
    ASSERT_EQ(frmCDDB::Caricato(), &w); // the box is not ticked

    // "Esci" without a connection asks nothing; the entry window comes up on the songs.
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_TRUE(scaricata());
    EXPECT_TRUE(script->shown.empty());
    ASSERT_NE(frmInserimento::Caricato(), nullptr);
    EXPECT_EQ(frmInserimento::Caricato()->Tab(), colCanzoni);
}

TEST_F(FinestraCddb, TheSongsPageOnShowCountsTheImportedTracksAtOnce) {
    aggiungi(colCanzoni, {{"titolo", "Già presente"}});
    f().setTab(colCanzoni);
    ASSERT_EQ(stato[1], "Record 1 di 1");
    QTest::mouseClick(apri(cd).Command1, Qt::LeftButton);
    ASSERT_EQ(ids(colCanzoni).size(), 3u);
    EXPECT_EQ(stato[1], "Record 1 di 3");
    EXPECT_EQ(f().txtRecord->text(), "1");
}

TEST_F(FinestraCddb, TickedBoxClosesTheWindowAfterASuccessfulLookupOnly) {
    frmCDDB& w = apri(cd);
    EXPECT_FALSE(w.CheckCDDB->isChecked());
    QTest::mouseClick(w.CheckCDDB, Qt::LeftButton);
    EXPECT_EQ(LeggiImpostazione(ChiaveChiudiCddbWindow), "1");

    server.risposte["query"] = {Cddb("202 No match for disc ID 0b01fc02.\r\n")};
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(frmCDDB::Caricato(), &w);
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(ids(colCanzoni).empty());

    PreparaServerCddb(server);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(scaricata());
    EXPECT_EQ(ids(colCanzoni).size(), 2u);
    ASSERT_NE(frmInserimento::Caricato(), nullptr);
    EXPECT_EQ(frmInserimento::Caricato()->Tab(), colCanzoni);

    ScriviImpostazione(ChiavePrimoPiano, "1");
    frmCDDB* nuova = frmCDDB::Mostra();
    EXPECT_TRUE(nuova->CheckCDDB->isChecked());
    EXPECT_TRUE(nuova->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(FinestraCddb, NoDiscInTheDriveIsSaid) {
    const QString vuoto = testenv::root() + "/vuoto.cue";
    frmCDDB& w = apri(vuoto);
    w.List1->addItem("riga precedente");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Cd audio non trovato nel drive " + vuoto);
    EXPECT_EQ(righe(w), QStringList{"riga precedente"});
    EXPECT_TRUE(server.ricevute.empty());
}

TEST_F(FinestraCddb, RestartDuringALookupImportsOnce) {
    frmCDDB& w = apri(cd);
    server.risposte["hello"] = {Cddb(HelloCddb).dopo(400)};
    script->msgAnswers = {vbYes};
    cliccaAlPrimoHello(w.Command1);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Interrompere il trasferimento?");
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Recupero dati in corso.\r\nSicuro di voler riavviare la procedura?");
    EXPECT_EQ(script->last("msgbox")->Style, vbYesNoCancel | vbQuestion);
    EXPECT_EQ(righe(w), Completo);
    EXPECT_EQ(ids(colCanzoni).size(), 2u);
}

TEST_F(FinestraCddb, LeavingDuringALookupAsksFirst) {
    struct Caso {
        const char* nome;
        size_t brani;
        bool resta;
    };
    script->msgAnswers = {vbNo, vbYes};
    for (const Caso& c :
         {Caso{"no keeps it going", 2, true}, Caso{"yes drops the lookup", 0, false}}) {
        SCOPED_TRACE(c.nome);
        const size_t prima = ids(colCanzoni).size();
        script->shown.clear();
        server.risposte["hello"] = {Cddb(HelloCddb).dopo(400)};
        frmCDDB& w = apri(cd);
        cliccaAlPrimoHello(w.Command2);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        ASSERT_EQ(script->count("msgbox"), 1);
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  "Sicuro di voler chiudere mentre sei connesso al database CDDB?");
        EXPECT_EQ(ids(colCanzoni).size(), prima + c.brani);
        if (c.resta)
            EXPECT_TRUE(restaCaricata());
        else
            EXPECT_TRUE(scaricata());
        if (frmCDDB* rimasta = frmCDDB::Caricato())
            rimasta->Scarica(false);
        scaricata();
    }
}

// "Esci" while the window connects to a server that never greets: the window goes, and the
// lookup's waits end with it, silently: no time-out message from a closed window, no line.
TEST_F(FinestraCddb, LeavingWhileConnectingEndsTheLookupSilently) {
    server.saluto.reset();
    ScriviImpostazione(ChiaveCddbTimeOut, "65");
    ClientCDDB::MsPerSecondo = 1000; // a wait left running would last 65 s
    script->msgAnswers = {vbYes};    // asked only if the connection was made first
    frmCDDB& w = apri(cd);
    QPointer<frmCDDB> finestra(&w);
    QTimer::singleShot(0, &w, [&w] { QTest::mouseClick(w.Command2, Qt::LeftButton); });
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // The click returns once the lookup has ended: well before the 65-second wait.
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_TRUE(scaricata());
    for (const auto& m : script->shown)
        EXPECT_NE(m.Prompt.toStdString(), "Errore, tempo di attesa scaduto");
    EXPECT_LE(script->count("msgbox"), 1);
    if (finestra) {
        for (const QString& r : righe(*finestra))
            EXPECT_FALSE(r.startsWith("Ricerca interrotta")) << r.toStdString();
    }
}

TEST_F(FinestraCddb, MainWindowMenuOpensTheWindowWithTheSongsTable) {
    DatabaseCorrente.DeleteTableDef("Canzoni");
    {
        frm1 senza;
        EXPECT_FALSE(senza.mnuCddb->isEnabled());
        EXPECT_FALSE(senza.PulsantiToolbar["importacd"]->isEnabled());
    }
    InstallaFinestreMusica();
    frm1 principale;
    principale.MDIForm_Load();
    ASSERT_TRUE(principale.mnuCddb->isEnabled());
    EXPECT_TRUE(principale.PulsantiToolbar["importacd"]->isEnabled());
    principale.PulsantiToolbar["importacd"]->trigger();
    ASSERT_NE(frmCDDB::Caricato(), nullptr);
    EXPECT_TRUE(DatabaseCorrente.TableExists("Canzoni"));
    EXPECT_TRUE(frmCDDB::Caricato()->isVisible());

    // The window goes when the main window closes, without bringing the entry window back.
    frmCDDB::Caricato()->List1->addItem("riga");
    principale.close();
    EXPECT_TRUE(scaricata());
}

} // namespace
