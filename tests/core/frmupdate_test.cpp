/*
 * Runs the update window against a local HTTP server whose replies the tests choose, from reading
 * the update information to saving a package. Mostra and the download methods return when their
 * work is over, but they handle events while they wait; a test acts in the middle by holding a
 * reply, queueing a zero timer from onTrattenuta and then releasing the reply or closing the
 * window. Dialog answers are queued before the click that needs them. One window exists at a time,
 * and a closed one is deleted later, when the deferred deletes are delivered.
 */
#include "core/aggiornamento.h"
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/frmupdate.h"
#include "core/versione.h"
#include "platform/dialogs.h"
#include "support/serverhttp.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using testenv::RispostaHttp;

namespace {

// Offers are built relative to the running version, plus or minus one, so the tests keep working
// when the version changes.
const int installata =
    NumeroVersioneInstallata(VersioneMaggiore, VersioneMinore, VersioneRevisione);
const QString domanda =
    QStringLiteral("Il download potrebbe richiedere diversi minuti.\nProseguire con l'operazione?");
const QString aggiornata = QStringLiteral("La tua versione di Velmora è già Aggiornata!");
const QString nonDisponibile = QStringLiteral("Server non disponibile, riprovare più tardi.");

// Makes n bytes that start 7, 38, 69. As 31 is odd, 256 steps in a row pass through all byte
// values, including zero, CR and LF, so a copy altered as text or cut short does not compare
// equal.
QByteArray pacchetto(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 31 + 7) % 256));
    return b;
}

// Returns a marker when the file cannot be opened, so a missing file is not mistaken for an empty
// one.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

class FrmUpdate : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        // The window takes the address of the information from this setting, which has to point at
        // the test server before Mostra is called.
        ScriviImpostazione(SezioneSettings, ChiaveUrlAggiornamento, server.url("/velmora.diz"));
        server.imposta("/upg.zip", RispostaHttp::con(upg));
        server.imposta("/full.zip", RispostaHttp::con(full));
        QDir().mkpath(testenv::root() + "/scaricati");
    }
    // Closes a window that a test left open and delivers its deletion while the server and the
    // script guard still exist, so the next test starts without one.
    void TearDown() override {
        frmUpdate::ChiudiDaCodice();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The update information offering a newer version; the upgrade applies from "da".
    void offri(int da = installata - 1) { info(offerta(da)); }
    // The information is one line of six fields parted by bars: newest version, upgrade link,
    // upgrade size, first version the upgrade applies to, full package link and full package size.
    // With da at installata - 1 the installed version qualifies; with installata + 1 the upgrade
    // is not on offer.
    QByteArray offerta(int da = installata - 1) const {
        return QStringLiteral("%1|%2|1,2 MB|%3|%4|9,8 MB")
            .arg(installata + 1)
            .arg(server.url("/upg.zip"))
            .arg(da)
            .arg(server.url("/full.zip"))
            .toUtf8();
    }
    void info(const QByteArray& corpo) { server.imposta("/velmora.diz", RispostaHttp::con(corpo)); }

    // Counts the requests for either package, so zero shows that no package transfer was started.
    int richiestePacchetto() const {
        return int(server.richieste.count("/full.zip") + server.richieste.count("/upg.zip"));
    }

    testenv::ServerHttp server;
    dialogs::ScriptGuard script;
    const QByteArray upg = pacchetto(70000);
    const QByteArray full = pacchetto(400000);
    const QString destinazione = testenv::root() + "/scaricati/Velmora.zip";
};

} // namespace

TEST_F(FrmUpdate, CheckSetsEveryControlFromTheUpdateInformation) {
    const QString u = server.url("/upg.zip"), f = server.url("/full.zip");
    // The first two rows show the limit for the upgrade: it is offered when the fourth field
    // equals the installed version and not when it is one higher. An equal or lower newest version
    // counts as up to date. A seventh field holding error, or a page that is not in this format,
    // is treated as a server that is not available.
    const struct {
        QByteArray corpo;
        QString stato, txtUPG, sizeUpg, txtFULL, sizeNew;
        // browser tells whether the browser choice comes preselected, which happens in the row
        // where just the full package is on offer.
        bool upgAttivo, fullAttivo, txtUpgAttivo, browser;
    } casi[] = {
        {QStringLiteral("%1|%2|1 MB|%3|%4|9 MB")
             .arg(installata + 1)
             .arg(u)
             .arg(installata)
             .arg(f)
             .toUtf8(),
         "Informazioni ricevute.", u, "1 MB", f, "9 MB", true, true, true, false},
        {QStringLiteral("%1|%2|1 MB|%3|%4|9 MB")
             .arg(installata + 1)
             .arg(u)
             .arg(installata + 1)
             .arg(f)
             .toUtf8(),
         "Informazioni ricevute.", "Non disponibile a partire dalla versione attualmente in Uso.",
         "", f, "9 MB", false, true, false, true},
        {QStringLiteral("%1|%2|1 MB|0|%3|9 MB").arg(installata).arg(u).arg(f).toUtf8(), aggiornata,
         aggiornata, "", aggiornata, "", false, false, true, false},
        {QStringLiteral("%1|%2|1 MB|0|%3|9 MB").arg(installata - 1).arg(u).arg(f).toUtf8(),
         aggiornata, aggiornata, "", aggiornata, "", false, false, true, false},
        // Links that are not web addresses are no package.
        {QStringLiteral("%1|file:///etc/passwd|1 MB|0|javascript:alert(1)|<b>9 MB</b>")
             .arg(installata + 1)
             .toUtf8(),
         "Informazioni ricevute.", "", "", "", "", false, false, true, false},
        {QStringLiteral("%1|%2|1 MB|0|%3|9 MB|error").arg(installata + 1).arg(u).arg(f).toUtf8(),
         nonDisponibile, "", "", "", "", false, false, true, false},
        {"<html><body>Benvenuti</body></html>", nonDisponibile, "", "", "", "", false, false, true,
         false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.corpo.toStdString());
        info(c.corpo);
        frmUpdate* w = frmUpdate::Mostra();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "Velmora UPDATE");
        EXPECT_EQ(w->TestoStato(), c.stato);
        EXPECT_EQ(w->txtUPG->text(), c.txtUPG);
        EXPECT_EQ(w->lblSizeUpg->text(), c.sizeUpg);
        EXPECT_EQ(w->txtFULL->text(), c.txtFULL);
        EXPECT_EQ(w->lblSizeNew->text(), c.sizeNew);
        EXPECT_EQ(w->lblSizeUpg->textFormat(), Qt::PlainText);
        EXPECT_EQ(w->cmdUPG->isEnabled(), c.upgAttivo);
        EXPECT_EQ(w->cmdFULL->isEnabled(), c.fullAttivo);
        EXPECT_EQ(w->txtUPG->isEnabled(), c.txtUpgAttivo);
        EXPECT_EQ(w->OptBrowser->isChecked(), c.browser);
        EXPECT_TRUE(w->OptVelmora->isEnabled() && w->OptBrowser->isEnabled());
        // Showing it again while open does not repeat the check.
        const qsizetype letture = server.richieste.size();
        EXPECT_EQ(frmUpdate::Mostra(), w);
        EXPECT_EQ(server.richieste.size(), letture);
        frmUpdate::ChiudiDaCodice();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmUpdate::Istanza(), nullptr);
    }
}

TEST_F(FrmUpdate, FailedReadsOfTheInformationLeaveTheServerUnavailable) {
    // A valid offer is used as the body, so a refusal can come from the status code or the length
    // alone.
    const QByteArray buono = QStringLiteral("%1|%2|1 MB|0|%3|9 MB")
                                 .arg(installata + 1)
                                 .arg(server.url("/upg.zip"))
                                 .arg(server.url("/full.zip"))
                                 .toUtf8();
    const RispostaHttp casi[] = {
        RispostaHttp::con(buono, 404),
        RispostaHttp::con(buono, 500),
        RispostaHttp::con(buono).dichiara(buono.size() + 50), // shorter than announced
        RispostaHttp::con(buono).taglia(10),
    };
    for (const auto& r : casi) {
        server.imposta("/velmora.diz", r);
        frmUpdate* w = frmUpdate::Mostra();
        EXPECT_EQ(w->TestoStato(), nonDisponibile);
        EXPECT_FALSE(w->cmdUPG->isEnabled());
        EXPECT_FALSE(w->cmdFULL->isEnabled());
        // The deletion is not delivered here, yet the next Mostra has to give a new window:
        // closing already drops the old one as the current instance.
        frmUpdate::ChiudiDaCodice();
    }
    // No server at all.
    ScriviImpostazione(SezioneSettings, ChiaveUrlAggiornamento, "http://127.0.0.1:1/velmora.diz");
    EXPECT_EQ(frmUpdate::Mostra()->TestoStato(), nonDisponibile);
    // A failed check appears in the status text and does not interrupt the user with a message.
    EXPECT_EQ(script->count("msgbox"), 0);
}

TEST_F(FrmUpdate, FullPackageAsksThenDownloadsWithProgressAndSavesExactBytes) {
    offri(installata + 1); // the upgrade does not apply
    frmUpdate* w = frmUpdate::Mostra();
    // With no upgrade on offer the browser choice is preselected, so the built-in download has to
    // be chosen explicitly.
    w->OptVelmora->setChecked(true);
    ASSERT_FALSE(w->cmdUPG->isEnabled());

    // No and Cancel start nothing.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbCancel};
    w->cmdFULL_Click();
    w->cmdFULL_Click();
    EXPECT_EQ(richiestePacchetto(), 0);
    EXPECT_TRUE(w->cmdFULL->isEnabled());
    ASSERT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->shown[0].Prompt, domanda);
    EXPECT_EQ(script->shown[0].Style, dialogs::vbYesNoCancel | dialogs::vbQuestion);
    EXPECT_EQ(script->shown[0].Title, "Velmora");

    // A larger file already at the destination is replaced by exactly the package.
    testenv::writeFile("scaricati/Velmora.zip", pacchetto(900000));
    server.imposta("/full.zip", RispostaHttp::con(full).trattenuta());
    bool visto = false;
    // Called when the server holds the reply. The zero timer puts the checks into the event loop
    // that cmdFULL_Click runs while it waits, so they see the window in mid-transfer; without
    // rilascia the transfer would stay stuck until a limit ended it.
    server.onTrattenuta = [&] {
        QTimer::singleShot(0, [&] {
            visto = true;
            EXPECT_EQ(w->TestoStato(), "Download del file in corso...");
            EXPECT_TRUE(w->PBar->isVisible());
            EXPECT_TRUE(w->Timer1.isActive());
            EXPECT_FALSE(w->cmdFULL->isEnabled());
            EXPECT_FALSE(w->cmdUPG->isEnabled());
            server.rilascia();
        });
    };
    script->msgAnswers.push_back(dialogs::vbYes);
    script->fileAnswers = {destinazione};
    w->cmdFULL_Click();
    // Without this check the expectations in the timer could be skipped unnoticed.
    EXPECT_TRUE(visto);
    EXPECT_EQ(leggi(destinazione), full);
    EXPECT_EQ(w->TestoStato(), "Download del file Completato!");
    EXPECT_FALSE(w->PBar->isVisible());
    EXPECT_EQ(w->PBar->value(), 0);
    EXPECT_FALSE(w->Timer1.isActive());
    EXPECT_TRUE(w->cmdFULL->isEnabled());
    EXPECT_FALSE(w->cmdUPG->isEnabled()); // back to what it was

    const auto* dialogo = script->last("file");
    ASSERT_TRUE(dialogo);
    EXPECT_TRUE(dialogo->File.Save);
    EXPECT_EQ(dialogo->File.Title, "Salva con nome...");
    EXPECT_EQ(dialogo->File.FileName, "Velmora.zip");
    ASSERT_EQ(dialogo->File.Filters.size(), 1);
    EXPECT_EQ(dialogo->File.Filters[0].Description, "Tutti i files");
    EXPECT_EQ(dialogo->File.InitialFolder, PercorsoProgramma);
    EXPECT_EQ(dialogo->File.DefaultExtension, "zip");
    EXPECT_EQ(script->count("msgbox"), 3); // only the question
}

TEST_F(FrmUpdate, UpgradeDownloadsWithoutAQuestionAndACancelledSaveWritesNothing) {
    offri();
    frmUpdate* w = frmUpdate::Mostra();
    ASSERT_TRUE(w->cmdUPG->isEnabled());
    // One answer is queued for two clicks, so the second save dialog finds none and counts as
    // cancelled.
    script->fileAnswers = {destinazione};
    w->cmdUPG_Click();
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(leggi(destinazione), upg);

    QFile::remove(destinazione);
    w->cmdUPG_Click(); // the save dialog is cancelled this time
    EXPECT_EQ(script->count("file"), 2);
    EXPECT_FALSE(QFile::exists(destinazione));
    EXPECT_TRUE(w->cmdUPG->isEnabled() && w->cmdFULL->isEnabled());
}

TEST_F(FrmUpdate, FailedDownloadsAreReportedAndNothingIsOfferedForSaving) {
    offri();
    // A wrong status, a transfer cut after 30000 of 70000 bytes, and 1000 bytes announced as
    // 70000: in none of them may the part that arrived be offered as a package.
    const RispostaHttp casi[] = {
        RispostaHttp::con("<html>Not Found</html>", 404),
        RispostaHttp::con(upg).taglia(30000),
        RispostaHttp::con(upg.left(1000)).dichiara(upg.size()),
    };
    frmUpdate* w = frmUpdate::Mostra();
    // Answers are ready for the save dialog, so a dialog opened by mistake would leave a file and
    // fail the checks below.
    script->fileAnswers = {destinazione, destinazione, destinazione};
    for (const auto& r : casi) {
        server.imposta("/upg.zip", r);
        w->cmdUPG_Click();
        EXPECT_EQ(w->TestoStato(), "Download del file non riuscito!");
        ASSERT_TRUE(script->last("msgbox"));
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Download del file non riuscito!"));
        EXPECT_FALSE(w->PBar->isVisible());
        EXPECT_TRUE(w->cmdUPG->isEnabled());
    }
    EXPECT_EQ(script->count("msgbox"), 3);
    EXPECT_EQ(script->count("file"), 0);
    EXPECT_FALSE(QFile::exists(destinazione));

    // A file that cannot be written is reported.
    server.imposta("/upg.zip", RispostaHttp::con(upg));
    testenv::writeFile("unfile", "x");
    // unfile is an ordinary file, so nothing can be created below it. The assignment that follows
    // also drops the three unused answers.
    const QString impossibile = testenv::root() + "/unfile/Velmora.zip";
    script->fileAnswers = {impossibile};
    w->cmdUPG_Click();
    ASSERT_EQ(script->count("file"), 1);
    ASSERT_EQ(script->count("msgbox"), 4);
    EXPECT_TRUE(
        script->last("msgbox")->Prompt.startsWith("Impossibile salvare il file " + impossibile));
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
}

TEST_F(FrmUpdate, ClosingDuringADownloadAsksAndCancels) {
    offri();
    server.imposta("/upg.zip", RispostaHttp::con(upg).trattenuta());
    frmUpdate* w = frmUpdate::Mostra();

    // No: the download goes on and ends with the save dialog.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
    script->fileAnswers = {destinazione};
    server.onTrattenuta = [&] {
        QTimer::singleShot(0, [&] {
            // Answering No makes close return false and leaves the transfer running until the
            // reply is released.
            EXPECT_FALSE(w->close());
            server.rilascia();
        });
    };
    w->cmdUPG_Click();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->shown[0].Prompt, "Sicuro di voler interrompere l'aggiornamento in corso?");
    EXPECT_EQ(script->shown[0].Style,
              dialogs::vbYesNo | dialogs::vbQuestion | dialogs::vbDefaultButton2);
    EXPECT_EQ(leggi(destinazione), upg);
    EXPECT_TRUE(w->isVisible());

    // Yes: the window closes, the transfer stops, nothing is offered or written.
    QFile::remove(destinazione);
    // cmdUPG_Click is still running when the window closes, so the deletion has to wait: w stays
    // valid for the checks after the click, and guardia turns null once the deferred deletes are
    // delivered.
    QPointer<frmUpdate> guardia(w);
    server.onTrattenuta = [&] { QTimer::singleShot(0, [&] { EXPECT_TRUE(w->close()); }); };
    w->cmdUPG_Click();
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->count("file"), 1);
    EXPECT_FALSE(QFile::exists(destinazione));
    EXPECT_TRUE(w->Chiusa());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(frmUpdate::Istanza(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guardia.isNull());
    server.rilascia();
}

TEST_F(FrmUpdate, ClosedFromCodeWithoutAQuestionAlsoDuringTheCheck) {
    offri();
    server.imposta("/velmora.diz", RispostaHttp::con("x|y").trattenuta());
    server.onTrattenuta = [] { QTimer::singleShot(0, [] { frmUpdate::ChiudiDaCodice(); }); };
    // The window closes while Mostra is waiting, so the returned pointer refers to a closed window
    // whose deletion is pending. The reply is dropped, which leaves the opening status in place.
    frmUpdate* w = frmUpdate::Mostra();
    EXPECT_TRUE(w->Chiusa());
    EXPECT_EQ(w->TestoStato(), "Ricerca informazioni in corso...");
    EXPECT_EQ(script->count("msgbox"), 0);
    server.rilascia();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    offri();
    // onTrattenuta still holds the lambda from above. offri made the information answer at once,
    // so the lambda now closes the window when the package is held.
    server.imposta("/upg.zip", RispostaHttp::con(upg).trattenuta());
    w = frmUpdate::Mostra();
    EXPECT_EQ(w->TestoStato(), "Informazioni ricevute.");
    w->cmdUPG_Click();
    EXPECT_TRUE(w->Chiusa());
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(script->count("file"), 0);
}

TEST_F(FrmUpdate, BrowserChoiceOpensTheLinksWithoutAQuestion) {
    offri();
    frmUpdate* w = frmUpdate::Mostra();
    // The question belongs to the built-in download of the full package; the browser takes the
    // link without it, and the window's status stays as the check left it.
    w->OptBrowser->setChecked(true);
    w->cmdFULL_Click();
    w->cmdUPG_Click();
    EXPECT_EQ(script->count("msgbox"), 0);
    ASSERT_EQ(script->count("shell"), 2);
    EXPECT_EQ(script->shown[0].Prompt, server.url("/full.zip"));
    EXPECT_EQ(script->shown[1].Prompt, server.url("/upg.zip"));
    EXPECT_EQ(w->TestoStato(), "Informazioni ricevute.");
    EXPECT_EQ(richiestePacchetto(), 0);
}

TEST_F(FrmUpdate, ADownloadAskedForDuringTheCheckWaitsForTheInformation) {
    server.imposta("/velmora.diz", RispostaHttp::con(offerta()).trattenuta());
    server.onTrattenuta = [this] {
        QTimer::singleShot(0, [this] {
            // click has no effect on a disabled button, so the upgrade button must be enabled
            // while the check runs. The request is kept, and the download starts when the
            // information has brought the link, all before Mostra returns.
            frmUpdate::Istanza()->cmdUPG->click();
            server.rilascia();
        });
    };
    script->fileAnswers = {destinazione};
    frmUpdate* w = frmUpdate::Mostra();
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(leggi(destinazione), upg);
    EXPECT_EQ(w->TestoStato(), "Download del file Completato!");
}

TEST_F(FrmUpdate, ProgressBarClimbsByFiveAndStartsAgain) {
    offri();
    frmUpdate* w = frmUpdate::Mostra();
    std::vector<int> valori;
    // Calling the timer method directly avoids waiting. Twenty calls climb from 5 to 100, the next
    // sets 0 and the last gives 5 again.
    for (int i = 0; i < 22; ++i) {
        w->Timer1_Timer();
        valori.push_back(w->PBar->value());
    }
    std::vector<int> attesi;
    for (int v = 5; v <= 100; v += 5)
        attesi.push_back(v);
    attesi.push_back(0);
    attesi.push_back(5);
    EXPECT_EQ(valori, attesi);
}

// A server that trickles, floods or stalls: each transfer ends by itself with the failure
// message (deadlines shortened here), and a flood is cut at the size limit.
TEST_F(FrmUpdate, MisbehavingServersCannotKeepATransferRunning) {
    // LimitiTrasferimenti returns a reference to limits that outlive a window, so the change has
    // to be undone for later tests.
    frmUpdate::Limiti& limiti = frmUpdate::LimitiTrasferimenti();
    const frmUpdate::Limiti normali = limiti;
    // The destructor restores the limits also when a failed ASSERT leaves the test early.
    struct Ripristina {
        frmUpdate::Limiti& l;
        frmUpdate::Limiti v;
        ~Ripristina() { l = v; }
    } ripristina{limiti, normali};
    // A trickling server keeps data arriving, so a limit on silence would not end it; the
    // deadlines cover the transfer as a whole.
    limiti.scadenzaInfoMs = 1500;
    limiti.scadenzaPacchettoMs = 1500;
    limiti.pacchettoMassimo = 4 * 1024 * 1024;
    const struct {
        const char* nome;
        RispostaHttp risposta;
    } casi[] = {
        {"trickle", RispostaHttp::con({}).dichiara(1000000).gocciolante(300)},
        {"flood", RispostaHttp::con({}).senzaFine()},
        {"stall", RispostaHttp::con("x|y").trattenuta()},
    };
    const qint64 dopoLaScadenza = 20000; // the stall limit alone would take a minute
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        server.imposta("/velmora.diz", c.risposta);
        server.inviati = 0;
        QElapsedTimer tempo;
        tempo.start();
        frmUpdate* w = frmUpdate::Mostra();
        EXPECT_EQ(w->TestoStato(), nonDisponibile);
        EXPECT_LT(tempo.elapsed(), dopoLaScadenza);
        EXPECT_LT(server.inviati, 64 * 1024 * 1024); // the information's limit, not the package's
        frmUpdate::ChiudiDaCodice();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The first half left a misbehaving reply at the information address, so a good offer has
        // to replace it before the package can be tried.
        offri();
        server.imposta("/upg.zip", c.risposta);
        w = frmUpdate::Mostra();
        tempo.restart();
        w->cmdUPG_Click();
        EXPECT_LT(tempo.elapsed(), dopoLaScadenza);
        EXPECT_EQ(w->TestoStato(), "Download del file non riuscito!");
        ASSERT_TRUE(script->last("msgbox"));
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Download del file non riuscito!\n"))
            << script->last("msgbox")->Prompt.toStdString();
        EXPECT_EQ(script->count("file"), 0);
        frmUpdate::ChiudiDaCodice();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
