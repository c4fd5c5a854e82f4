/*
 * Drives the main window as a user would, through scanning a picture and publishing an exported
 * site over FTP, and checks what reaches the disk, the status panel, the message boxes and the
 * server. The fixture opens a fresh user database and a loaded main window, while the script
 * supplies answers to dialogs and records what was shown. Scans run through a scanner helper
 * process, either with a test backend or replaced by a fake one. Publishing tests talk to a local
 * FTP server whose command log is the evidence of what was sent. Much of the state is global
 * (current database, static hooks, loaded windows), so teardown has to undo it before the next
 * test.
 */
#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/casellatesto.h"
#include "entry/ui/frminserimento.h"
#include "exchange/sitohtml.h"
#include "exchange/ui/formftp.h"
#include "mainwin/acquisizione.h"
#include "mainwin/ui/frm1.h"
#include "mainwin/ui/sceltasorgente.h"
#include "platform/dialogs.h"
#include "platform/printer/printer.h"
#include "platform/scannerprotocollo.h"
#include "search/risultatiricerca.h"
#include "support/serviziprova.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace dialogs;

namespace {

// The static hooks and the current database outlive a fixture object, so what SetUp installs is
// taken down again in TearDown. Tests change the scripted source choice by assigning
// sceltaSorgente before they scan.
class Acquisizioni : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        // The database has to exist and be open before the window is built and loaded, so path,
        // file, connection and window are set up in that order.
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        ASSERT_TRUE(CreaDatabaseUtente(path, QString()));
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
        // Stands in for the source list: it records the call and the number of devices offered,
        // then returns the index held in sceltaSorgente at that moment. It captures this, so it
        // must not outlive the fixture.
        frm1::ScegliSorgente = [this](const std::vector<scanner::Device>& d) {
            ++scelte;
            dispositivi = static_cast<int>(d.size());
            return sceltaSorgente;
        };
    }
    void TearDown() override {
        // The main window goes first, while the database and the other windows it may use are
        // still there. The record set is closed before the database it was opened from.
        w.reset();
        FormFTP::Scarica();
        FormFTP::MostraModaleScript = nullptr;
        // The hook holds a pointer to this fixture, which is about to be destroyed; left in place
        // it would dangle in the next test that scans.
        frm1::ScegliSorgente = nullptr;
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
        FileUtenteCorrente.clear();
    }
    // The result has three outcomes that the tests tell apart: a path with annullato false is a
    // saved picture, an empty string with annullato true is a cancel, and an empty string with
    // annullato false is a failure.
    QString scansiona(bool& annullato) { return w->ACQUISISCI(annullato); }
    // A books collection of one record, on the entry window's current page.
    void unLibroInVista() {
        CreaTabellaCollezione(colLibri, NomeCollezione(colLibri));
        {
            // The inner block releases the record set before the entry window turns to the page
            // that shows the collection.
            auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri));
            rs->AddNew();
            rs->Fields(1) = QStringLiteral("Il libro");
            rs->Update();
        }
        // Caricato is dereferenced unchecked: the entry window must already be loaded, which here
        // relies on the setup having loaded the main window.
        frmInserimento& entry = *frmInserimento::Caricato();
        entry.setTabVisible(colLibri, true);
        entry.setTab(colLibri);
    }

    std::unique_ptr<frm1> w;
    ScriptGuard script;
    // scelte counts how often a source was asked for; dispositivi keeps the length of the latest
    // list offered.
    int scelte = 0;
    int dispositivi = 0;
    // Index into the offered list, with -1 for a cancelled choice. The default 1 picks the second
    // device, so a test can tell a real choice from a fallback to the first.
    int sceltaSorgente = 1;
};

// An unreadable file gives 0, which is fully transparent and differs from qRgb(0, 0, 0), whose
// alpha is 255. A missing picture therefore cannot pass for a black one.
QRgb primoPixel(const QString& bmp) {
    const QImage img(bmp, "BMP");
    return img.isNull() ? 0 : img.pixel(0, 0);
}

TEST_F(Acquisizioni, FirstScanAsksForTheSourceLaterOnesDoNot) {
    testenv::ScannerDiProva("test-picture \"Solid white\"");
    const QString dest = testenv::root() + "/foto.bmp";
    // Two answers, one for the save dialog of each of the two scans below.
    script->fileAnswers = {dest, dest};
    // Starts at true so that the check for false proves the call wrote the flag itself.
    bool annullato = true;
    EXPECT_EQ(scansiona(annullato), dest);
    EXPECT_FALSE(annullato);
    EXPECT_EQ(scelte, 1);
    EXPECT_EQ(dispositivi, 2);
    // The scripted choice was index 1 of the two devices, hence the second name.
    EXPECT_EQ(w->Sorgente, QStringLiteral("test:1"));
    EXPECT_EQ(primoPixel(dest), qRgb(255, 255, 255));
    EXPECT_FALSE(QFile::exists(FileScansioneTemporaneo())) << "moved, not copied";
    const Scripted::Shown* dialogo = script->last("file");
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(dialogo->File.Title, QStringLiteral("Salva l'immagine acquisita con nome..."));
    EXPECT_TRUE(dialogo->File.Save);

    // The second picture replaces the first under the same name, without a source choice.
    testenv::ScannerDiProva("test-picture \"Solid black\"");
    // Same destination as before: the old white file must be overwritten. The count of source
    // choices staying at 1 shows that the first choice was remembered.
    EXPECT_EQ(scansiona(annullato), dest);
    EXPECT_EQ(scelte, 1);
    EXPECT_EQ(primoPixel(dest), qRgb(0, 0, 0));
    // Replacing the file raised no message box of its own; the scripted save dialog is the sole
    // question in this path.
    EXPECT_EQ(script->count("msgbox"), 0);
}

// A 300-dpi scan keeps its resolution in the file the user saved, so a print draws it at
// the size of the scanned page (80 x 100 mm with the test backend), not four times larger.
TEST_F(Acquisizioni, SavedScanPrintsAtTheScannedSize) {
    // The numbers checked below follow from this resolution: 80 mm / 25.4 x 300 is about 945
    // pixels across, and 300 / 0.0254 is about 11811 dots per metre.
    testenv::ScannerDiProva("resolution 300.0\nmode Color\ntest-picture \"Solid white\"");
    const QString dest = testenv::root() + "/pagina.bmp";
    script->fileAnswers = {dest};
    bool annullato = true;
    ASSERT_EQ(scansiona(annullato), dest);
    const QImage img(dest, "BMP");
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 945, 2);
    // Qt stores whole dots per metre, so the value may be off by a fraction; the tolerance of 1
    // allows for that rounding.
    EXPECT_NEAR(img.dotsPerMeterX(), 300 / 0.0254, 1);
    // The size in millimetres comes back from pixels and density together: 945 / 11811 m is about
    // 80 mm. Losing the density in the move to the user's file would change this while the pixel
    // count stayed right.
    const QSizeF mm = printer::DimensioneMm(img);
    EXPECT_NEAR(mm.width(), 80, 1.5);
    EXPECT_NEAR(mm.height(), 100, 1.5);
}

TEST_F(Acquisizioni, CancellingKeepsNothingAndSaysNothing) {
    testenv::ScannerDiProva();
    const QString dest = testenv::root() + "/foto.bmp";
    bool annullato = false;

    sceltaSorgente = -1; // the source choice cancelled
    EXPECT_EQ(scansiona(annullato), QString());
    EXPECT_TRUE(annullato);
    // A cancelled choice must not count as one, or the next scan would start without asking and
    // without a source.
    EXPECT_FALSE(w->SorgenteSelezionata);
    EXPECT_FALSE(QFile::exists(FileScansioneTemporaneo())) << "nothing scanned";

    // No file answer was queued, and the scripted save dialog treats that as a cancel. Index 0 is
    // a valid source, so this time the scan itself takes place.
    sceltaSorgente = 0; // the save dialog cancelled
    // Reset because the first cancel left it true, which would hide a second call that forgot to
    // set it.
    annullato = false;
    EXPECT_EQ(scansiona(annullato), QString());
    EXPECT_TRUE(annullato);
    EXPECT_FALSE(QFile::exists(dest));

    // The same cancel through the menu, where the handler must tell it from a failure and stay
    // silent.
    w->mnuAcquisisciImmagini->trigger();
    EXPECT_EQ(script->count("msgbox"), 0);
}

TEST_F(Acquisizioni, FailuresShowTheMessageFromMenuAndEntryButtons) {
    // The backend is told to fail while the picture is being read, so the source is found and
    // chosen normally and the error comes from the scan.
    testenv::ScannerDiProva("read-status-code \"SANE_STATUS_IO_ERROR\"\nenable-test-options true");
    sceltaSorgente = 0;
    // This answer is queued but must stay unused: the count of file dialogs below would rise if
    // the failed scan went on to ask for a name.
    script->fileAnswers = {testenv::root() + "/mai.bmp"};
    w->mnuAcquisisciImmagini->trigger();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, QStringLiteral("Attenzione..."));
    EXPECT_EQ(script->last("msgbox")->Style, vbOKOnly | vbCritical);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              QStringLiteral("Scansione non effettuata correttamente!\r\nLa periferica ha "
                             "segnalato un errore: Error during device I/O"));
    EXPECT_EQ(script->count("file"), 0) << "no save dialog after a failed scan";

    frmInserimento& entry = *frmInserimento::Caricato();
    ASSERT_TRUE(entry.cmdScanImmagini->isEnabled());
    // The counter is cumulative, so the second message is the one from the entry window's button.
    entry.cmdScanImmagini_Click();
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(entry.txtImmagini[3]->Text(), QString());

    // A picture that cannot reach the chosen name is a failure, not a path.
    testenv::ScannerDiProva();
    // Assigning replaces the unused answer from above. The folder does not exist, so the scan
    // succeeds and the save to the chosen name is what fails.
    script->fileAnswers = {testenv::root() + "/manca/foto.bmp"};
    bool annullato = true;
    EXPECT_EQ(scansiona(annullato), QString());
    // The flag must be cleared, since an empty path with the flag set would be taken for a cancel
    // and shown to nobody.
    EXPECT_FALSE(annullato);
}

// Why a scan failed reaches the user, from the menu and from the entry window alike; the
// advice to check the device stays for a failure whose cause is not known.
TEST_F(Acquisizioni, AFailedScanSaysWhy) {
    testenv::ScannerDiProva();
    sceltaSorgente = 0;
    script->fileAnswers = {testenv::root() + "/foto.bmp"};
    w->mnuAcquisisciImmaginiSRC->trigger(); // the helper found the devices
    // With a source already chosen the cases below go straight to scanning; otherwise a broken
    // helper would already fail in the device search and hide the scan's own message.
    ASSERT_TRUE(w->SorgenteSelezionata);
    const QString manca = testenv::root() + "/manca/velmora-scan";
    // A short frame from a stand-in helper: 2 rows of the 3 stated.
    namespace pr = scanner::protocollo;
    // Builds one protocol record: a header of kTesta bytes carrying the type and the payload
    // length, then the payload. An empty payload gives a header alone.
    const auto record = [](char tipo, const QByteArray& dati) {
        unsigned char testa[pr::kTesta];
        pr::Testa(testa, tipo, static_cast<std::uint32_t>(dati.size()));
        return QByteArray(reinterpret_cast<const char*>(testa), pr::kTesta) + dati;
    };
    // The closing records are all present, so the stream ends in order and only the count of rows
    // received reveals that the picture is incomplete.
    const QByteArray breve =
        record(pr::kQuadro,
               QByteArray::fromHex("000000000100000002000000020000000300000008000000")) +
        record(pr::kDati, QByteArray(4, '\0')) + record(pr::kFineQuadro, {}) +
        record(pr::kFatto, {});
    // Each case pairs a way to break the helper with the cause expected in the message. The
    // preparation is stored as a function because both cases replace the same helper and must do
    // so just before their own scan.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString causa;
    } casi[] = {
        {"helper missing", [&] { scanner::SetHelperPath(manca); },
         "Programma di acquisizione non trovato: " + manca},
        {"picture incomplete", [&] { testenv::AiutanteScansioneFinto("cat \"$RISPOSTA\"", breve); },
         "L'immagine ricevuta è incompleta: 2 righe su 3."},
    };
    frmInserimento& entry = *frmInserimento::Caricato();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        // Dropping what was shown before lets the size check count this case alone: one entry from
        // the menu and one from the entry window. A save dialog would make a third.
        script->shown.clear();
        w->mnuAcquisisciImmagini->trigger();
        entry.cmdScanImmagini_Click();
        ASSERT_EQ(script->shown.size(), 2u);
        for (const auto& m : script->shown) {
            EXPECT_EQ(m.Kind, QStringLiteral("msgbox"));
            EXPECT_EQ(m.Prompt, "Scansione non effettuata correttamente!\r\n" + c.causa);
            EXPECT_EQ(m.Title, QStringLiteral("Attenzione..."));
            EXPECT_EQ(m.Style, vbOKOnly | vbCritical);
        }
        EXPECT_EQ(entry.txtImmagini[3]->Text(), QString());
        // A scan that failed leaves no partial file under the name that was waiting in the script.
        EXPECT_FALSE(QFile::exists(testenv::root() + "/foto.bmp"));
    }
}

TEST_F(Acquisizioni, EntryScanButtonFillsThePictureField) {
    testenv::ScannerDiProva();
    const QString dest = testenv::root() + "/immagine.bmp";
    script->fileAnswers = {dest};
    frmInserimento& entry = *frmInserimento::Caricato();
    // The button handler runs the whole scan before returning, so the field and the file can be
    // checked straight away. The source is chosen by the fixture's default.
    entry.cmdScanImmagini_Click();
    EXPECT_EQ(entry.txtImmagini[3]->Text(), dest);
    EXPECT_FALSE(QImage(dest, "BMP").isNull());
}

// While a device is looked for or scans, the windows keep drawing behind a box that holds
// them off and can stop the work: a stopped search keeps the earlier choice, a stopped scan
// says nothing, from the menu and from the entry window alike; no helper is left running.
TEST_F(Acquisizioni, TheWaitBoxStopsASearchOrAScan) {
    // exec makes sleep take the shell's place, so stopping the helper's process stops the sleep
    // too and leaves no orphan behind.
    testenv::AiutanteScansioneFinto("exec sleep 600"); // a device that never answers
    // Taken before any scan starts, as the baseline for the check at the end that the stopped
    // helpers are gone.
    const int figli = testenv::ProcessiFigli();
    QStringList testi;
    QTimer utente;
    // Plays the user: the calls below block until the work ends, so the click has to come from a
    // timer served by the event loop that runs behind the box.
    QObject::connect(&utente, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Ticks may arrive before the box is drawn or while a cancelled one is still closing.
        // Skipping those gives one click, and one recorded text, per box.
        if (!box || !box->isVisible() || box->wasCanceled())
            return;
        auto* annulla = box->findChild<QPushButton*>();
        // Inside a lambda a failed assertion leaves just this tick, not the whole test.
        ASSERT_NE(annulla, nullptr);
        EXPECT_EQ(annulla->text(), QStringLiteral("Annulla"));
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(box->frameGeometry()));
        testi << box->labelText();
        annulla->click();
    });
    utente.start(50);

    w->mnuAcquisisciImmaginiSRC->trigger();
    EXPECT_EQ(scelte, 0) << "no list after a stopped search";
    EXPECT_FALSE(w->SorgenteSelezionata);

    // The stopped search chose nothing, so a source is set by hand; the scans below then begin
    // without a search and show the scanning box instead.
    w->Sorgente = QStringLiteral("test:0");
    w->SorgenteSelezionata = true;
    bool annullato = false;
    EXPECT_EQ(scansiona(annullato), QString());
    EXPECT_TRUE(annullato);
    // Menu and entry button repeat the stop after the direct call, each bringing up its own box.
    w->mnuAcquisisciImmagini->trigger();
    frmInserimento& entry = *frmInserimento::Caricato();
    entry.cmdScanImmagini_Click();
    EXPECT_EQ(entry.txtImmagini[3]->Text(), QString());

    // One search and three scans (direct, menu, entry button) make four boxes, in this order.
    EXPECT_EQ(testi, (QStringList{QStringLiteral("Ricerca delle periferiche di acquisizione..."),
                                  QStringLiteral("Acquisizione dell'immagine in corso..."),
                                  QStringLiteral("Acquisizione dell'immagine in corso..."),
                                  QStringLiteral("Acquisizione dell'immagine in corso...")}));
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(script->count("file"), 0);
    // Back to the starting number: the helpers of all four stopped runs have ended.
    EXPECT_EQ(testenv::ProcessiFigli(), figli);
}

// Runs without the fixture, since the window needs nothing but its list of devices. Its result
// follows the convention of the scripted choice above: a row index, or -1 for none. The buttons
// are clicked directly, without showing the window modally.
TEST(SceltaSorgente, ChoosesADeviceOrNothing) {
    SceltaSorgente due({{"test:0", "Noname", "frontend-tester", "virtual device"},
                        {"test:1", "Noname", "frontend-tester", "virtual device"}});
    EXPECT_EQ(due.lstSorgenti->count(), 2);
    due.lstSorgenti->setCurrentRow(1);
    due.cmdOK->click();
    EXPECT_EQ(due.Scelta(), 1);

    SceltaSorgente nessuno({});
    // With no row to choose, OK must be unavailable, leaving cancel as the way out.
    EXPECT_FALSE(nessuno.cmdOK->isEnabled());
    nessuno.cmdAnnulla->click();
    EXPECT_EQ(nessuno.Scelta(), -1);
}

TEST_F(Acquisizioni, PublishingFromTheMenu) {
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    testenv::writeFile(QStringLiteral("sito/1.htm"), "uno");
    testenv::writeFile(QStringLiteral("sito/mio.txt"), "dell'utente");
    // The list records which files belong to the site. mio.txt lies in the same folder but is left
    // out of it, so it must not be sent.
    ASSERT_TRUE(ScriviElencoSito(testenv::root() + "/sito", {"1.htm"}));
    testenv::writeFile(QStringLiteral("Documenti/password_banca.txt"), "12345");
    ScriviImpostazione(ChiaveFtpServer, server.indirizzo());
    ScriviImpostazione(ChiaveFtpUser, QStringLiteral("mario"));
    ASSERT_TRUE(w->mnuUploadFTP->isEnabled());

    // No folder chosen: no settings window.
    w->mnuUploadFTP->trigger();
    EXPECT_EQ(script->count("folder"), 1);
    EXPECT_EQ(FormFTP::Caricato(), nullptr);

    // A folder no site was exported into: nothing to publish, and the user is told why.
    script->folderAnswers = {testenv::root() + "/Documenti", testenv::root() + "/sito",
                             testenv::root() + "/sito", testenv::root() + "/sito"};
    // Takes the first of the four folder answers; the other three, all the site's folder, serve
    // the later triggers in this test.
    w->mnuUploadFTP->trigger();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("non c'è un sito esportato da Velmora"));
    EXPECT_EQ(FormFTP::Caricato(), nullptr);

    // "Esci": nothing is sent.
    FormFTP::MostraModaleScript = [](FormFTP& f) { f.cmdEsci_Click(); };
    w->mnuUploadFTP->trigger();
    // The log is empty altogether, so leaving the window does not even open a session with the
    // server.
    EXPECT_TRUE(server.comandi().isEmpty());

    // This hook takes the place of the modal display and stays installed, so the last upload in
    // this test also goes through it.
    FormFTP::MostraModaleScript = [](FormFTP& f) {
        f.txtPass->setText(QStringLiteral("segreta")); // no secret store here: asked again
        f.cmdOK_Click();
    };
    w->mnuUploadFTP->trigger();
    EXPECT_EQ(w->TestoPannello(1), QStringLiteral("Upload Sito Web Completato."));
    QFile arrivato(server.radice() + "/1.htm");
    ASSERT_TRUE(arrivato.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrivato.readAll(), "uno");
    // Filtering on STOR leaves out login and other commands. One upload shows that the unlisted
    // file beside the page stayed home.
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), QStringList{"STOR 1.htm"});
    EXPECT_TRUE(w->mnuUploadFTP->isEnabled());

    // A page deleted since the export: the rest goes up, and the status and a message say
    // what did not.
    QFile::remove(testenv::root() + "/sito/1.htm");
    // The list is rewritten with both names although 1.htm is gone, so the upload meets a listed
    // file that is missing: one of two is sent and one is reported.
    testenv::writeFile(QStringLiteral("sito/2.htm"), "due");
    ASSERT_TRUE(ScriviElencoSito(testenv::root() + "/sito", {"1.htm", "2.htm"}));
    w->mnuUploadFTP->trigger();
    EXPECT_EQ(w->TestoPannello(1),
              QStringLiteral("Upload Sito Web non completo: inviati 1 file su 2, 1 file non "
                             "trovato."));
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("File del sito non trovati"));
    // Names follow the heading, separated by a carriage return, so the missing page must close the
    // message.
    EXPECT_TRUE(script->last("msgbox")->Prompt.endsWith("\r1.htm"));
}

// From the menu: a list that is a FIFO is told as no site at all, at once; a link out of
// the site's folder and a photo saved over a site's picture since the export stay home,
// and the message names both.
TEST_F(Acquisizioni, PublishingFromTheMenuKeepsHomeWhatIsNoLongerTheSites) {
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    ScriviImpostazione(ChiaveFtpServer, server.indirizzo());
    ScriviImpostazione(ChiaveFtpUser, QStringLiteral("mario"));
    const QString sito = testenv::root() + "/sito";
    testenv::writeFile(QStringLiteral("sito/1.htm"), "uno");
    testenv::writeFile(QStringLiteral("sito/IMG_0001.jpg"), "la locandina");
    testenv::writeFile(QStringLiteral("segreto.txt"), "il segreto");
    // The link sits inside the site under an ordinary picture name, but its target is outside. It
    // will be listed below, so being listed cannot be enough to be sent.
    ASSERT_TRUE(QFile::link(testenv::root() + "/segreto.txt", sito + "/foto.jpg"));
    FormFTP::MostraModaleScript = [](FormFTP& f) {
        f.txtPass->setText(QStringLiteral("segreta"));
        f.cmdOK_Click();
    };

    // Opening a FIFO to read blocks until a writer appears, and here none does. A reader that
    // simply opened the list would hang the program instead of reporting that there is no site.
    ASSERT_EQ(::mkfifo(QFile::encodeName(sito + "/" + NomeElencoSito).constData(), 0600), 0);
    script->folderAnswers = {sito, sito};
    w->mnuUploadFTP->trigger();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("non c'è un sito esportato da Velmora"));
    EXPECT_EQ(FormFTP::Caricato(), nullptr);

    // The FIFO has to go first, as a regular list file is to be written under the same name.
    QFile::remove(sito + "/" + NomeElencoSito);
    ASSERT_TRUE(ScriviElencoSito(sito, {"1.htm", "IMG_0001.jpg", "foto.jpg"}));
    // Must come after the list is written: the list then describes the earlier picture, and the
    // new content counts as a change. In the other order the photo would be the exported file.
    testenv::writeFile(QStringLiteral("sito/IMG_0001.jpg"), "la foto privata");
    w->mnuUploadFTP->trigger();
    // Of three listed files one is sent; the link and the changed picture account for the other
    // two in the status text.
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), QStringList{"STOR 1.htm"});
    EXPECT_EQ(w->TestoPannello(1),
              QStringLiteral("Upload Sito Web non completo: inviati 1 file su 3, 1 file non "
                             "regolare o esterno alla cartella, 1 file modificato dopo "
                             "l'esportazione."));
    const QString detto = script->last("msgbox")->Prompt;
    EXPECT_TRUE(detto.contains("non sono file regolari della cartella del sito") &&
                detto.contains("\rfoto.jpg"))
        << detto.toStdString();
    EXPECT_TRUE(detto.contains("modificati dopo l'esportazione del sito") &&
                detto.endsWith("\rIMG_0001.jpg"))
        << detto.toStdString();
}

TEST_F(Acquisizioni, CollectionSiteOffersPublishing) {
    unLibroInVista();
    const QString indice = testenv::root() + "/sito/indice.htm";
    // The folder is made beforehand, as the export is given the full name of a page inside it.
    QDir().mkpath(testenv::root() + "/sito");

    // No other question is expected on this first export, since the folder is empty; the sole
    // answer goes to the publishing question.
    script->msgAnswers = {vbNo};
    w->EsportaCollezioneHtmlPlus(colLibri, indice);
    EXPECT_EQ(w->TestoPannello(1), QStringLiteral("Esportazione Collezione Terminata"));
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, QStringLiteral("Pubblicare Collezione sul WEB?"));
    EXPECT_TRUE(QFile::exists(testenv::root() + "/sito/1.htm"));
    EXPECT_EQ(FormFTP::Caricato(), nullptr);

    // Yes shows the settings window for the site's folder; a search site never asks.
    script->msgAnswers.insert(script->msgAnswers.end(), {vbYes, vbYes});
    QString mostrata;
    // Leaves the window at once, after noting the folder it was opened on, so no server is needed
    // here.
    FormFTP::MostraModaleScript = [&](FormFTP& f) {
        mostrata = f.txtDirLocal->text();
        f.cmdEsci_Click();
    };
    w->EsportaCollezioneHtmlPlus(colLibri, indice);
    EXPECT_EQ(mostrata, testenv::root() + "/sito");
    const int domande = script->count("msgbox");
    // One question from the first export plus two from this one: 1 + 2 = 3.
    EXPECT_EQ(domande, 3) << "the page already there, then the publishing question";
    // The search export works from this shared result set rather than from the entry window's
    // page.
    RisultatiRicerca::Imposta(DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri)),
                              NomeCollezione(colLibri));
    QDir().mkpath(testenv::root() + "/ricerca");
    w->EsportaRicercaHtmlPlus(colLibri, testenv::root() + "/ricerca/indice.htm");
    EXPECT_EQ(w->TestoPannello(1), QStringLiteral("Esportazione Ricerca Terminata"));
    // Unchanged from the collection export, so the search export asked nothing at all.
    EXPECT_EQ(script->count("msgbox"), domande);
    // The results are global and come from the current database, so they are dropped before
    // teardown closes it.
    RisultatiRicerca::Invalida();
}

// A site written whole but for its list of files cannot be published: the user is told which
// file could not be written, and neither the end of the export nor publishing is offered.
TEST_F(Acquisizioni, ASiteWhoseListCannotBeWrittenSaysSoAndOffersNoPublishing) {
    unLibroInVista();
    const QString sito = testenv::root() + "/sito";
    // A folder under the list's name makes writing fail whatever the user's rights are, while the
    // pages beside it can still be written.
    ASSERT_TRUE(QDir().mkpath(sito + "/" + NomeElencoSito)); // its place taken by a folder

    w->EsportaCollezioneHtmlPlus(colLibri, sito + "/indice.htm");
    // A single message: the error takes the place of the publishing question rather than coming
    // before it.
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Impossibile scrivere il file " + sito + "/" +
                                                  NomeElencoSito + ": esportazione non riuscita.");
    EXPECT_EQ(script->last("msgbox")->Title, QStringLiteral("Errore..."));
    EXPECT_NE(w->TestoPannello(1), QStringLiteral("Esportazione Collezione Terminata"));
    // The pages were written before the list failed, so they remain in the folder.
    EXPECT_TRUE(QFile::exists(sito + "/1.htm"));
    EXPECT_EQ(FormFTP::Caricato(), nullptr);
}

// Esporta Collezione into a folder of the user's (the export dialog starts in the documents
// folder) or into the program folder, "Sì" to publishing, "Pubblica su Internet!!!": the
// server receives the site's files and nothing else of the folder.
TEST_F(Acquisizioni, PublishingAfterASiteExportSendsOnlyTheSitesFiles) {
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    ScriviImpostazione(ChiaveFtpServer, server.indirizzo());
    ScriviImpostazione(ChiaveFtpUser, QStringLiteral("mario"));
    ScriviImpostazione(ChiaveEsportaHtml, QStringLiteral("True"));
    CreaTabellaCollezione(colLibri, NomeCollezione(colLibri));
    {
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri));
        for (const char* titolo : {"Primo", "Secondo"}) {
            rs->AddNew();
            rs->Fields(1) = QString::fromLatin1(titolo);
            rs->Update();
        }
        // Just the first book gets a picture, which is why a complete site here has two pages, one
        // picture and the index.
        rs->MoveFirst();
        rs->Edit();
        // writeFile returns the path of the file it made, and that path becomes the field's value.
        rs->Fields(QStringLiteral("immagine")) = testenv::writeFile("foto/foto.jpg", "copertina");
        rs->Update();
    }
    frmInserimento& entry = *frmInserimento::Caricato();
    entry.setTabVisible(colLibri, true);
    entry.setTab(colLibri);
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documenti));

    // sito is used twice, as the list the window must show and as the uploads in the order the
    // server must receive them.
    struct Cartella {
        const char* nome;
        QString percorso;
        std::function<void()> riempi;
        QStringList sito;
        std::vector<int> risposte; // to the questions before publishing's
    } cartelle[] = {
        // Among them a photo of the user's under the book's picture's name, kept.
        {"the user's documents",
         documenti,
         [&] {
             // writeFile takes names relative to the test's root, so the root and its slash are
             // cut from the documents path. This needs the documents folder to lie below that
             // root.
             for (const char* f : {"dichiarazione_redditi_2025.pdf", "contratto_affitto.docx",
                                   "password_banca.txt", "foto.jpg"})
                 testenv::writeFile(documenti.mid(testenv::root().size() + 1) + "/" + f, "privato");
         },
         {"1.htm", "2.htm", "indice.htm"},
         {vbCancel, vbOK}},
        // Beside the open profile: another, protected one, a backup pair, the add-on's
        // database and one of its backups.
        {"the program folder",
         PercorsoProgramma.chopped(1),
         [&] {
             // PercorsoProgramma ends with a separator, so file names are appended directly here,
             // while the folder's own path above drops the last character.
             ASSERT_TRUE(
                 CreaDatabaseUtente(PercorsoProgramma + "Anna.dat", QStringLiteral("segreta")));
             ASSERT_TRUE(
                 QFile::copy(PercorsoProgramma + "Anna.dat", PercorsoProgramma + "Anna.dat.bak"));
             testenv::writeFile("program/Anna.dat.reg", "Windows Registry Editor Version 5.00\r\n");
             ASSERT_TRUE(CreaDatabaseUtente(PercorsoProgramma + "personalizza.pls",
                                            QStringLiteral("KwNoTe53")));
         },
         {"1.htm", "2.htm", "foto.jpg", "indice.htm"},
         {}},
    };
    for (const Cartella& c : cartelle) {
        SCOPED_TRACE(c.nome);
        c.riempi();
        // Taken after the folder is filled and before the export, so it holds the names that were
        // there already and none of the site's new files.
        const QStringList altri = QDir(c.percorso).entryList(QDir::Files);
        script->fileAnswers.push_back(c.percorso + "/indice.htm");
        script->filterAnswers.push_back(1);
        // Answers are queued in the order the questions come: those of the export first, then yes
        // to publishing.
        script->msgAnswers.insert(script->msgAnswers.end(), c.risposte.begin(), c.risposte.end());
        script->msgAnswers.push_back(vbYes);
        QStringList elencati;
        FormFTP::MostraModaleScript = [&](FormFTP& f) {
            for (int i = 0; i < f.File1->count(); ++i)
                elencati << f.File1->item(i)->text();
            f.txtPass->setText(QStringLiteral("segreta"));
            f.cmdOK_Click();
        };
        // Messages and server commands add up over both rounds, so the counts before the export
        // are kept to isolate what this round adds.
        const int messaggi = script->count("msgbox");
        const qsizetype inviati = server.comandi().filter(QRegularExpression("^STOR ")).size();
        // One call carries the whole chain: save dialog, export, publishing question, settings
        // window through the hook, and upload.
        w->mnuEsportaCollezione_Click();
        // The first export's dialog starts in the documents folder, the next one where the
        // last export went.
        EXPECT_EQ(script->last("file")->File.InitialFolder, documenti);
        EXPECT_EQ(elencati, c.sito) << "the window lists the site's files alone";
        QStringList stor;
        for (const QString& f : c.sito)
            stor << "STOR " + f;
        // mid skips the uploads of the earlier round; in the second round the first three are
        // passed over and four remain to compare.
        EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")).mid(inviati), stor);
        // The server's folder is shared by both rounds, so their order matters: foto.jpg is a
        // private file in the first and part of the site in the second. Reversed, the copy already
        // uploaded would fail this check.
        for (const QString& f : altri)
            EXPECT_FALSE(QFile::exists(server.radice() + "/" + f)) << f.toStdString();
        EXPECT_EQ(w->TestoPannello(1), QStringLiteral("Upload Sito Web Completato."));
        // The publishing question plus the earlier ones: 1 + 2 = 3 for the documents folder, 1 + 0
        // = 1 for the program folder.
        EXPECT_EQ(script->count("msgbox"), messaggi + 1 + int(c.risposte.size()));
        if (!c.risposte.empty()) {
            // The photo kept in the book picture's place is named as staying out.
            const auto& mostrati = script->shown;
            // Searches all messages shown, because the notice comes before the publishing question
            // and is not the last one.
            const auto detto = std::find_if(mostrati.begin(), mostrati.end(), [](const auto& m) {
                return m.Prompt.startsWith("Immagini lasciate com'erano nella cartella, 1:");
            });
            ASSERT_NE(detto, mostrati.end());
            EXPECT_TRUE(detto->Prompt.endsWith("\rfoto.jpg"));
        }
    }
}

TEST_F(Acquisizioni, TheWindowClosesWhileTheServerHoldsItsReply) {
    // The extra arguments make the server withhold the final reply of an upload, which keeps the
    // transfer pending for as long as the test needs.
    testenv::ServerFtp server(QStringLiteral("mario"), QStringLiteral("segreta"),
                              {QStringLiteral("--fine"), QStringLiteral("trattieni")});
    ASSERT_TRUE(server.avviato());
    testenv::writeFile(QStringLiteral("sito/1.htm"), "uno");
    testenv::writeFile(QStringLiteral("sito/2.htm"), "due");
    ASSERT_TRUE(ScriviElencoSito(testenv::root() + "/sito", {"1.htm", "2.htm"}));
    ScriviImpostazione(ChiaveFtpServer, server.indirizzo());
    ScriviImpostazione(ChiaveFtpUser, QStringLiteral("mario"));
    script->folderAnswers = {testenv::root() + "/sito"};
    FormFTP::MostraModaleScript = [](FormFTP& f) {
        f.txtPass->setText(QStringLiteral("segreta"));
        f.cmdOK_Click();
    };
    // The window is shown so that closing it has an effect that isVisible can confirm.
    w->show();
    // The user closes the main window while the server sits on the first upload's reply.
    bool chiusa = false;
    // The upload call below does not return while the reply is held, so the close must come from a
    // timer, and it can fire only if the upload keeps events running.
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        // The log keeps the marker once it is written, so the flag is what limits this to a single
        // close.
        if (!chiusa && server.comandi().contains(QStringLiteral("RISPOSTA FINALE TRATTENUTA"))) {
            chiusa = true;
            w->close();
        }
    });
    utente.start(50);
    // Returns once the upload has given up. The window object itself still belongs to the fixture,
    // so its panel can be read after the close.
    w->mnuUploadFTP->trigger();
    EXPECT_TRUE(chiusa) << "no event ran while the reply was held";
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->TestoPannello(1), TestoErroreFTP);
    // The second page was listed too; its absence from the log shows that closing ended the whole
    // upload, not just the file in progress.
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), QStringList{"STOR 1.htm"});
}

} // namespace
