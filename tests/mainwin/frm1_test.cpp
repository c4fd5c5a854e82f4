#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/casellatesto.h"
#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/widgets/vista.h"
#include "support/testenv.h"
#include "support/vista_prova.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using namespace dialogs;

namespace {

class Principale : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        ASSERT_TRUE(CreaDatabaseUtente(path, QString()));
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
    }
    void TearDown() override {
        w.reset();
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
        FileUtenteCorrente.clear();
        frm1::AvviaProgramma = nullptr;
        frm1::SalvaPagina = nullptr;
    }
    frm1& apri() {
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
        w->show();
        return *w;
    }
    // Opens the main window on that screen with its corner at `dove`, maximised or at its
    // stored or first-start size, and waits until it shows.
    frm1& apriSu(QScreen* schermo, QPoint dove, bool massimizzata) {
        ScriviImpostazione(SezioneUtente(), "MainLeft", QString::number(dove.x() * 15));
        ScriviImpostazione(SezioneUtente(), "MainTop", QString::number(dove.y() * 15));
        w = std::make_unique<frm1>();
        w->setScreen(schermo);
        w->MDIForm_Load();
        if (massimizzata)
            w->showMaximized();
        else
            w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), testenv::kAttesa));
        return *w;
    }
    static QString utente(const QString& chiave) {
        return LeggiImpostazione(SezioneUtente(), chiave, QStringLiteral("unset"));
    }
    static void riempi(int indice, int righe) {
        CreaTabellaCollezione(indice, NomeCollezione(indice));
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(indice));
        for (int i = 1; i <= righe; ++i) {
            rs->AddNew();
            rs->Fields(1) = QStringLiteral("riga %1").arg(i);
            rs->Update();
        }
    }
    std::unique_ptr<frm1> w;
    ScriptGuard script;
};

// A program the main window starts: a script that records each start in a file.
QString programmaFinto(const QString& nome) {
    const QString log = testenv::root() + "/" + nome + ".log";
    const QString path = testenv::writeFile(
        "program/" + nome, QStringLiteral("#!/bin/sh\necho avviato >> '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return log;
}

int avvii(const QString& log, int attesi, int millisecondi = testenv::kAttesa) {
    QDeadlineTimer limite(millisecondi);
    int n = 0;
    do {
        QFile f(log);
        n = f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
        if (n >= attesi)
            break;
        QTest::qWait(20);
    } while (!limite.hasExpired());
    return n;
}

} // namespace

TEST_F(Principale, FirstStartWritesSharedKeysAndOpensLargeEnoughForItsChildren) {
    frm1& f = apri();
    EXPECT_EQ(f.windowTitle(), "Velmora ;-)");
    // Not the old 9500 x 6500 twips: as large as its largest child, within the screen.
    const QRect schermo = AreaSchermo(&f);
    EXPECT_TRUE(schermo.contains(f.frameGeometry()));
    const QSize area = f.Mdi()->viewport()->size();
    EXPECT_TRUE(area.width() >= f.DimensioneFiglie().width() ||
                f.frameGeometry().width() == schermo.width());
    EXPECT_TRUE(area.height() >= f.DimensioneFiglie().height() ||
                f.frameGeometry().height() == schermo.height());
    EXPECT_EQ(f.TestoPannello(2), "utente: MARIO");
    EXPECT_FALSE(f.PrimoPiano());
    EXPECT_EQ(LeggiImpostazione("Settings", "versione", ""), "1");
    EXPECT_EQ(LeggiImpostazione("Settings", "subversione", ""), "0");
    EXPECT_EQ(LeggiImpostazione("Settings", "installpath", ""), testenv::programFolder());
    ASSERT_NE(frmInserimento::Caricato(), nullptr);
    EXPECT_EQ(f.Mdi()->subWindowList().size(), 1);
    EXPECT_EQ(frmInserimento::Caricato()->Tab(), 0);
}

TEST_F(Principale, RectangleIsSavedOnCloseUnlessMinimised) {
    ScriviImpostazione(SezioneUtente(), "PrimoPiano", "1");
    ScriviImpostazione(SezioneUtente(), "MainLeft", "3000");
    ScriviImpostazione(SezioneUtente(), "MainWidth", "9500");
    ScriviImpostazione(SezioneUtente(), "MainHeight", "6500");
    frm1& f = apri();
    EXPECT_TRUE(f.PrimoPiano());
    EXPECT_EQ(f.geometry().topLeft(), QPoint(200, 67));
    f.setGeometry(30, 40, 500, 400);
    f.close();
    EXPECT_EQ(utente("MainLeft"), "450");
    EXPECT_EQ(utente("MainTop"), "600");
    EXPECT_EQ(utente("MainWidth"), "7500");
    EXPECT_EQ(utente("MainHeight"), "6000");
    EXPECT_FALSE(DatabaseCorrente.IsOpen());

    DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, QString());
    frm1& g = apri();
    g.setGeometry(90, 90, 300, 300);
    g.showMinimized();
    g.close();
    EXPECT_EQ(utente("MainLeft"), "450");
}

TEST_F(Principale, StatusBarJumpMovesToTheTypedRecord) {
    riempi(colLibri, 10);
    frm1& f = apri();
    frmInserimento& e = *frmInserimento::Caricato();
    e.setTab(colLibri);
    int salvataggi = 0;
    frm1::SalvaPagina = [&](int pagina) {
        EXPECT_EQ(pagina, colLibri);
        ++salvataggi;
        return true;
    };
    struct {
        const char* risposta;
        const char* stato;
    } casi[] = {{"10", "Record 10 di 10"}, {"11", "Record 10 di 10"}, {"0", "Record 10 di 10"},
                {"2.5", "Record 3 di 10"}, {"abc", "Record 3 di 10"}, {"1", "Record 1 di 10"},
                {"3.5", "Record 3 di 10"}, {"", "Record 3 di 10"}};
    int attesi = 0;
    for (const auto& c : casi) {
        script->inputAnswers.push_back(QString::fromUtf8(c.risposta));
        f.StatusBar1_PanelClick(1);
        EXPECT_EQ(script->last("input")->Prompt, "Vai al Record numero:");
        EXPECT_EQ(script->last("input")->Title, "Vai a...");
        EXPECT_EQ(f.TestoPannello(1), QString::fromUtf8(c.stato)) << c.risposta;
        bool numero = false;
        QString(c.risposta).toDouble(&numero);
        attesi += numero;
        EXPECT_EQ(salvataggi, attesi) << c.risposta; // deferred saving: saved before each move
    }
    ScriviImpostazione(SezioneUtente(), "SaveAlways", "yes");
    script->inputAnswers.push_back(QStringLiteral("5"));
    f.StatusBar1_PanelClick(1);
    EXPECT_EQ(f.TestoPannello(1), "Record 5 di 10");
    EXPECT_EQ(salvataggi, attesi);

    // A number is told by the program's own locale: "7,5" is one in Italian.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    script->inputAnswers.push_back(QStringLiteral("7,5"));
    f.StatusBar1_PanelClick(1);
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(f.TestoPannello(1), "Record 7 di 10");

    const int domande = script->count("input");
    f.StatusBar1_PanelClick(2);
    EXPECT_EQ(script->count("input"), domande);
}

TEST_F(Principale, CurrentRecordsetFollowsTheCollectionAndIsNeverDangling) {
    riempi(colMonete, 2);
    frm1& f = apri();
    EXPECT_EQ(f.RecordsetCorrente(), nullptr);
    frmInserimento::Caricato()->setTab(colMonete);
    f.GetCurrentRSbyTab(colMonete);
    EXPECT_EQ(f.RecordsetCorrente(), RecordsetCollezione(colMonete));
    f.GetCurrentRSbyTab(0);
    EXPECT_EQ(f.RecordsetCorrente(), RecordsetCollezione(colMonete));
    ChiudiRecordsetCollezione(colMonete);
    EXPECT_EQ(f.RecordsetCorrente(), nullptr);
}

TEST_F(Principale, AddressBookAndSongsArePreparedOnce) {
    frm1& f = apri();
    frmInserimento& e = *frmInserimento::Caricato();
    f.mnuInserimentoDatiRubrica_Click();
    EXPECT_TRUE(e.TabVisible(colRubrica));
    EXPECT_EQ(e.Tab(), colRubrica);
    f.mnuInserimentoDatiRubrica_Click(); // already there: only selects the page
    EXPECT_EQ(DatabaseCorrente.TableDefs().size(), 1u);

    DatabaseCorrente.Execute("CREATE TABLE CANZONI (x TEXT)");
    f.PreparaCanzoni(); // another letter case counts as existing
    EXPECT_EQ(DatabaseCorrente.TableDefs().size(), 2u);
}

TEST_F(Principale, HelpWithoutItsFileSaysSo) {
    frm1& f = apri();
    f.mnuGuida_Click();
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt, "File della guida non trovato.");
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
    EXPECT_EQ(script->count("shell"), 0);
    testenv::writeFile("program/guida.html", "x");
    f.mnuGuida_Click();
    EXPECT_EQ(script->last("shell")->Prompt, testenv::programFolder() + "/guida.html");
    EXPECT_EQ(script->count("msgbox"), 1);
}

TEST(GuidaInstallata, TheProgramFolderHoldsTheItalianUserGuide) {
    QFile f(testenv::builtProgramFolder() + "/guida.html");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(testo.contains("<html lang=\"it\">"));
    EXPECT_TRUE(testo.contains("charset=\"utf-8\""));
    EXPECT_TRUE(testo.contains("Inserimento Dati"));
}

// Each code of the Window menu reaches its arrangement (the arrangements themselves are
// tested with every child window of the program, on both screen sizes, in the music tests).
TEST_F(Principale, EachArrangementCodeArrangesTheChildWindows) {
    frm1& f = apri();
    auto* altra = new QWidget;
    altra->setWindowTitle("altra");
    f.Ospita(altra)->show();
    QTest::qWait(10);
    const auto finestre = f.Mdi()->subWindowList();
    ASSERT_EQ(finestre.size(), 2);
    const auto rettangoli = [&] {
        return std::pair{finestre[0]->geometry(), finestre[1]->geometry()};
    };
    f.Arrange(2);
    auto [a, b] = rettangoli();
    EXPECT_EQ(a.top(), b.top());
    EXPECT_EQ(a.right() + 1, b.left());
    f.Arrange(1);
    std::tie(a, b) = rettangoli();
    EXPECT_EQ(a.left(), b.left());
    EXPECT_EQ(a.bottom() + 1, b.top());
    f.Mdi()->setActiveSubWindow(finestre[1]);
    f.Arrange(0);
    std::tie(a, b) = rettangoli();
    EXPECT_GT(b.top(), a.top()); // the active one on top, one title bar further down
    EXPECT_GT(b.left(), a.left());
    f.Arrange(7);
    EXPECT_EQ(rettangoli(), std::pair(a, b));
}

TEST_F(Principale, CalculatorAndAddOnStartFromTheProgramFolder) {
    const QString calcolatrice = programmaFinto("calculator");
    const QString plus = programmaFinto("VelmoraPlus");
    frm1& f = apri();
    f.mnuEuroConvertitore_Click();
    EXPECT_EQ(avvii(calcolatrice, 1), 1);

    f.mnuPLUS_Click();
    EXPECT_EQ(avvii(plus, 1), 1);
    EXPECT_GT(f.IdTaskPlus, 0);

    // The add-on's window is open now: a click raises it instead of starting a copy.
    int attivazioni = 0;
    instance::WindowBeacon finestra("PLUS for Velmora - Collezioni", [&] { ++attivazioni; });
    f.mnuPLUS_Click();
    QDeadlineTimer limite(testenv::kAttesa);
    while (attivazioni == 0 && !limite.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(attivazioni, 1);
    EXPECT_EQ(avvii(plus, 2, 300), 1);

    // Started elsewhere (this window never started it): nothing happens.
    f.IdTaskPlus = 0;
    f.mnuPLUS_Click();
    QTest::qWait(100);
    EXPECT_EQ(attivazioni, 1);
    EXPECT_EQ(avvii(plus, 2, 300), 1);
}

TEST_F(Principale, DeferredSavingWritesThePageBeforeTheJump) {
    riempi(colLibri, 4);
    frm1& f = apri();
    frmInserimento& e = *frmInserimento::Caricato();
    e.setTab(colLibri);
    e.txtLibri[0]->setText(QStringLiteral("Il Gattopardo"));
    script->inputAnswers = {QStringLiteral("3")};
    f.StatusBar1_PanelClick(1);
    EXPECT_EQ(f.TestoPannello(1), "Record 3 di 4");
    auto rs = DatabaseCorrente.OpenRecordset("SELECT titolo FROM Libri WHERE id = ?", {1});
    EXPECT_EQ(rs->Fields(0).Value().toString(), "Il Gattopardo");
}

// Ending the program (the main window's close box) or closing the entry window's frame asks
// about an edit of the record on show not saved yet: "Sì" saves it, "No" drops it, "Annulla"
// keeps the program and the window open with the edit in its box. Without an edit nothing is
// asked.
TEST_F(Principale, EndingTheProgramOrClosingTheEntryWindowAsksAboutAnUnsavedEdit) {
    riempi(colLibri, 2);
    const struct {
        const char* nome;
        bool programma;
    } uscite[] = {{"main window closed", true}, {"entry window's frame closed", false}};
    const struct {
        const char* nome;
        bool modifica;
        int risposta;
        const char* memorizzato;
    } casi[] = {
        {"Si", true, vbYes, "riga 1 bis"},
        {"No", true, vbNo, "riga 1"},
        {"Annulla", true, vbCancel, "riga 1"},
        {"no edit", false, 0, "riga 1"},
    };
    const QString profilo = PercorsoProgramma + FileUtenteCorrente;
    const auto memorizzato = [] {
        auto rs = DatabaseCorrente.OpenRecordset("SELECT titolo FROM Libri WHERE id = ?", {1});
        return rs->Fields(0).Value().toString();
    };
    for (const auto& u : uscite) {
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(u.nome) + ", " + c.nome);
            if (!DatabaseCorrente.IsOpen())
                DatabaseCorrente = ApriDatabaseUtente(profilo, QString()); // the next login
            DatabaseCorrente.Execute("UPDATE Libri SET titolo = 'riga 1' WHERE id = 1");
            frm1& f = apri();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, testenv::kAttesa));
            frmInserimento& e = *frmInserimento::Caricato();
            const QTabBar* schede = e.STAB->tabBar();
            vistaprova::Clicca(schede, schede->tabRect(colLibri).center());
            ASSERT_EQ(e.Tab(), colLibri);
            QWidget* titolo = e.txtLibri[0]->widget();
            if (c.modifica) {
                vistaprova::Clicca(titolo);
                QTest::keyClick(titolo, Qt::Key_End);
                QTest::keyClicks(titolo, " bis");
            }
            if (c.modifica)
                script->msgAnswers.push_back(c.risposta);
            const int domande = script->count("msgbox");
            auto* cornice = qobject_cast<QMdiSubWindow*>(e.parentWidget());
            ASSERT_NE(cornice, nullptr);
            QPointer<frmInserimento> finestra(&e);
            if (u.programma)
                f.close();
            else
                cornice->close();
            QCoreApplication::processEvents();
            EXPECT_EQ(script->count("msgbox"), domande + (c.modifica ? 1 : 0));
            if (c.modifica) {
                EXPECT_EQ(script->last("msgbox")->Prompt,
                          "Il record corrente è stato modificato.\rSalvare le modifiche?");
            }
            const bool resta = c.risposta == vbCancel;
            EXPECT_EQ(f.isVisible(), resta || !u.programma);
            EXPECT_EQ(finestra.isNull(), !resta);
            if (resta) {
                EXPECT_EQ(e.Tab(), colLibri);
                EXPECT_EQ(e.txtLibri[0]->Text(), "riga 1 bis");
            }
            if (!DatabaseCorrente.IsOpen())
                DatabaseCorrente = ApriDatabaseUtente(profilo, QString());
            EXPECT_EQ(memorizzato(), c.memorizzato);
            // Leaving without a question now: the edit is dropped.
            if (finestra)
                finestra->txtLibri[0]->setText(QStringLiteral("riga 1"));
            w.reset();
            frmInserimento::Scarica();
            ChiudiRecordsetCollezione(0);
        }
    }
}

TEST_F(Principale, ACommandThatRaisesIsReportedAndTheProgramGoesOn) {
    frm1& f = apri();
    // Another connection holds the write lock: the address book's table cannot be created.
    dao::Database altra = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, QString());
    dao::Transaction blocco(altra);
    altra.Execute("CREATE TABLE tieni (x TEXT)");
    const struct {
        const char* nome;
        QAction* azione;
    } casi[] = {{"menu", f.mnuInserimentoDatiRubrica}, {"toolbar", f.PulsantiToolbar["rubrica"]}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = script->count("msgbox");
        c.azione->trigger();
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
        EXPECT_EQ(script->last("msgbox")->Style, vbCritical);
        EXPECT_FALSE(frmInserimento::Caricato()->TabVisible(colRubrica));
        EXPECT_TRUE(f.isVisible());
    }
}

TEST_F(Principale, EveryPageOfTheEntryWindowCanBeReachedWholeAtTheFirstStartSize) {
    const QString cartella = qEnvironmentVariable("VELMORA_SCREENSHOTS", testenv::root());
    frm1& f = apri(); // the first start's size
    frmInserimento& e = *frmInserimento::Caricato();
    QScrollBar* v = f.Mdi()->verticalScrollBar();
    QScrollBar* h = f.Mdi()->horizontalScrollBar();
    for (int i = 0; i <= NumeroCollezioni; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            CreaTabellaCollezione(i, NomeCollezione(i));
            e.setTabVisible(i, true);
        }
        e.setTab(i);
        QCoreApplication::processEvents();
        e.grab().save(QStringLiteral("%1/pagina%2.png").arg(cartella).arg(i));
        // The child keeps the size its controls need: every box of several lines shows
        // several lines ...
        EXPECT_GE(e.height(), e.minimumSizeHint().height());
        EXPECT_GE(e.width(), e.minimumSizeHint().width());
        const int riga = e.txtID->height(); // a box of one line
        const std::vector<CasellaTesto*> caselle =
            i == 0 ? std::vector<CasellaTesto*>{e.txtRecap} : e.Caselle(i);
        for (size_t k = 0; k < caselle.size(); ++k) {
            if (caselle[k]->MultiLine()) {
                EXPECT_GE(caselle[k]->widget()->height(), 2 * riga) << "box " << k;
            }
        }
        // ... and the window area shows, or scrolls to, its far corner, where the record
        // bar ends.
        v->setValue(v->maximum());
        h->setValue(h->maximum());
        QCoreApplication::processEvents();
        // Seen whole: not cut by the window area, nor scrolled away inside the window.
        QWidget* angolo = i == 0 ? static_cast<QWidget*>(e.Command2) : e.cmdFine;
        EXPECT_EQ(vistaprova::ParteVisibile(angolo), vistaprova::globale(angolo));
        v->setValue(0);
        h->setValue(0);
    }
    f.grab().save(cartella + "/principale.png");
}

namespace {

// The controls of the record bar that the user does not see whole.
QStringList barraFuoriVista(const frmInserimento& e) {
    QStringList fuori;
    for (const QWidget* c : e.FrameCollezioni->findChildren<QWidget*>()) {
        const QRect visto = vistaprova::ParteVisibile(c);
        if (c->isVisibleTo(&e) && visto != vistaprova::globale(c))
            fuori << QString::fromLatin1(c->metaObject()->className()) + " \"" + c->toolTip() +
                         "\" shows " + vistaprova::testo(visto);
    }
    return fuori;
}

} // namespace

// A collection page's record bar is wholly in view and answers a plain click, on both test
// screens, with the main window at its first-start size, maximised and at 800 x 700 (whose
// window area is lower than the books page): on a new profile's first collection and on a
// collection of 1,000 books. Where the area has room, the entry window grows to show all.
TEST_F(Principale, TheRecordBarOfACollectionPageIsInViewAndAnswersAClick) {
    const QString nuovo = PercorsoProgramma + "nuovo.modello";
    const QString mille = PercorsoProgramma + "mille.modello";
    DatabaseCorrente.Close();
    ASSERT_TRUE(QFile::copy(PercorsoProgramma + FileUtenteCorrente, nuovo));
    DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, QString());
    {
        dao::Transaction t(DatabaseCorrente);
        riempi(colLibri, 1000);
        t.Commit();
    }
    DatabaseCorrente.Close();
    ASSERT_TRUE(QFile::copy(PercorsoProgramma + FileUtenteCorrente, mille));
    const struct {
        const char* nome;
        bool massimizzata;
        QSize dimensione; // the user's own, or none: the first start's
    } cornici[] = {
        {"first-start size", false, {}},
        {"maximised", true, {}},
        {"800x700", false, {800, 700}},
    };
    int utente = 0;
    for (const QSize schermata : {QSize(1280, 1024), QSize(1024, 768)}) {
        QScreen* schermo = vistaprova::SchermoDi(schermata);
        if (!schermo) // a run on a real display has its own screens
            continue;
        for (const auto& cornice : cornici) {
            for (const bool libri : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 screen, %3, %4")
                                 .arg(schermata.width())
                                 .arg(schermata.height())
                                 .arg(cornice.nome, libri ? "1,000 books" : "new profile")
                                 .toStdString());
                FileUtenteCorrente = QStringLiteral("utente%1.dat").arg(++utente);
                const QString profilo = PercorsoProgramma + FileUtenteCorrente;
                ASSERT_TRUE(QFile::copy(libri ? mille : nuovo, profilo));
                DatabaseCorrente = ApriDatabaseUtente(profilo, QString());
                if (cornice.dimensione.isValid()) {
                    ScriviImpostazione(SezioneUtente(), "MainWidth",
                                       QString::number(cornice.dimensione.width() * 15));
                    ScriviImpostazione(SezioneUtente(), "MainHeight",
                                       QString::number(cornice.dimensione.height() * 15));
                }
                apriSu(schermo, schermo->geometry().topLeft() + QPoint(60, 60),
                       cornice.massimizzata);
                frmInserimento& e = *frmInserimento::Caricato();
                ASSERT_EQ(e.Tab(), 0);
                if (libri) {
                    const QTabBar* schede = e.STAB->tabBar();
                    vistaprova::Clicca(schede, schede->tabRect(colLibri).center());
                } else {
                    const QRadioButton* scelta = e.Option1[colLibri - 1];
                    vistaprova::Clicca(scelta, QPoint(8, scelta->height() / 2)); // on its circle
                    vistaprova::Clicca(e.ImageOK);
                }
                ASSERT_EQ(e.Tab(), colLibri);
                const auto* s = qobject_cast<QMdiSubWindow*>(e.parentWidget());
                ASSERT_NE(s, nullptr);
                vistaprova::Schermata(QStringLiteral("record bar %1").arg(utente));
                EXPECT_TRUE(barraFuoriVista(e).isEmpty())
                    << barraFuoriVista(e).join('\n').toStdString();
                const QSize area = w->Mdi()->viewport()->size();
                const QSize propria = s->sizeHint();
                if (area.width() >= propria.width() && area.height() >= propria.height()) {
                    EXPECT_GE(s->height(), propria.height());
                    EXPECT_GE(s->width(), propria.width());
                    EXPECT_TRUE(vistaprova::FuoriVista(s).isEmpty())
                        << vistaprova::FuoriVista(s).join('\n').toStdString();
                } else {
                    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(s->geometry()));
                }
                // A new collection opens on a first, blank record.
                EXPECT_EQ(w->TestoPannello(1).toStdString(),
                          libri ? "Record 1 di 1000" : "Record 1 di 1");
                vistaprova::Clicca(libri ? e.cmdNextRecord : e.cmdNewRecord);
                EXPECT_EQ(w->TestoPannello(1).toStdString(),
                          libri ? "Record 2 di 1000" : "Record 2 di 2");
                w.reset();
                frmInserimento::Scarica();
                ChiudiRecordsetCollezione(0);
                DatabaseCorrente.Close();
            }
        }
    }
}

// A size a tiling or the user gave the entry window is theirs: a page that needs more (the
// record bar showing) scrolls inside it, its record bar still in view, and the tiles keep
// their places.
TEST_F(Principale, ASizeATilingOrTheUserGaveIsKeptWhenThePageNeedsMore) {
    riempi(colLibri, 3);
    frm1& f = apri();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, testenv::kAttesa));
    frmInserimento& e = *frmInserimento::Caricato();
    e.setTab(0);
    f.Toolbar1_ButtonClick(QStringLiteral("trova"));
    const auto finestre = f.Mdi()->subWindowList();
    ASSERT_EQ(finestre.size(), 2);
    const auto rettangoli = [&] {
        QList<QRect> r;
        for (const QMdiSubWindow* s : finestre)
            r << s->geometry();
        return r;
    };
    const auto assesta = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    f.Arrange(1); // one above the other
    assesta();
    const QList<QRect> affiancate = rettangoli();
    e.setTab(colLibri);
    assesta();
    EXPECT_EQ(rettangoli(), affiancate);
    EXPECT_TRUE(barraFuoriVista(e).isEmpty()) << barraFuoriVista(e).join('\n').toStdString();
    auto* s = qobject_cast<QMdiSubWindow*>(e.parentWidget());
    s->resize(500, 400);
    e.setTab(0);
    assesta();
    e.setTab(colLibri);
    assesta();
    EXPECT_EQ(s->size(), QSize(500, 400));
    EXPECT_TRUE(barraFuoriVista(e).isEmpty()) << barraFuoriVista(e).join('\n').toStdString();
}

namespace {

// Windows of the area whose frames overlap, one line per pair ("" when none do).
QStringList sovrapposte(const QList<QMdiSubWindow*>& finestre) {
    QStringList fuori;
    for (qsizetype i = 0; i < finestre.size(); ++i)
        for (qsizetype j = i + 1; j < finestre.size(); ++j)
            if (finestre[i]->geometry().intersects(finestre[j]->geometry()))
                fuori << vistaprova::testo(finestre[i]->geometry()) + " over " +
                             vistaprova::testo(finestre[j]->geometry());
    return fuori;
}

// Opens the books page as a user would: its tab, or where a small tile scrolls the tab away,
// the summary page's choice and its OK picture, scrolled to.
void apriLibri(frmInserimento& e) {
    const QTabBar* schede = e.STAB->tabBar();
    const QRect scheda(schede->mapToGlobal(schede->tabRect(colLibri).topLeft()),
                       schede->tabRect(colLibri).size());
    if (vistaprova::ParteVisibile(schede).contains(scheda)) {
        vistaprova::Clicca(schede, schede->tabRect(colLibri).center());
        return;
    }
    auto* area = e.findChild<QScrollArea*>(QStringLiteral("AreaScorrevole"));
    ASSERT_NE(area, nullptr);
    QRadioButton* scelta = e.Option1[colLibri - 1];
    area->ensureWidgetVisible(scelta, 0, 0);
    vistaprova::Clicca(scelta, QPoint(8, scelta->height() / 2)); // on its circle
    area->ensureWidgetVisible(e.ImageOK, 0, 0);
    QCoreApplication::processEvents();
    const QRect visto = vistaprova::ParteVisibile(e.ImageOK);
    ASSERT_FALSE(visto.isEmpty());
    vistaprova::Clicca(e.ImageOK, e.ImageOK->mapFromGlobal(visto.center()));
}

} // namespace

// A tiling made while the entry window shows its summary page (every login opens there) keeps
// every window apart once a collection page opens: the record bar stays within the entry
// window's tile and answers a plain click with the search window in front. On both test
// screens, both tilings, at the first-start size and maximised, with 1,000 books alone and with
// all twelve collections.
TEST_F(Principale, ATilingMadeOnTheSummaryPageSurvivesTheFirstTabClick) {
    {
        dao::Transaction t(DatabaseCorrente);
        riempi(colLibri, 1000);
        t.Commit();
    }
    struct Caso {
        QSize schermata;
        int disposizione; // 1 one above the other, 2 side by side
        bool massimizzata;
    };
    std::vector<Caso> casi;
    for (const QSize schermata : {QSize(1280, 1024), QSize(1024, 768)})
        for (const int disposizione : {1, 2})
            for (const bool massimizzata : {false, true})
                casi.push_back({schermata, disposizione, massimizzata});
    for (const bool tutte : {false, true}) {
        if (tutte)
            for (int i = 1; i <= NumeroCollezioni; ++i)
                if (!DatabaseCorrente.TableExists(NomeCollezione(i)))
                    CreaTabellaCollezione(i, NomeCollezione(i));
        for (const Caso& c : casi) {
            QScreen* schermo = vistaprova::SchermoDi(c.schermata);
            if (!schermo)
                continue;
            SCOPED_TRACE(QStringLiteral("%1x%2 screen, %3, %4, %5")
                             .arg(c.schermata.width())
                             .arg(c.schermata.height())
                             .arg(c.disposizione == 1 ? "one above the other" : "side by side",
                                  c.massimizzata ? "maximised" : "first-start size",
                                  tutte ? "twelve collections" : "1,000 books")
                             .toStdString());
            apriSu(schermo, schermo->geometry().topLeft(), c.massimizzata);
            frmInserimento& e = *frmInserimento::Caricato();
            ASSERT_EQ(e.Tab(), 0);
            w->Toolbar1_ButtonClick(QStringLiteral("trova"));
            w->mnuOpzioni_Click();
            const QList<QMdiSubWindow*> finestre = w->Mdi()->subWindowList();
            ASSERT_EQ(finestre.size(), 3);
            w->Arrange(c.disposizione);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_TRUE(sovrapposte(finestre).isEmpty())
                << sovrapposte(finestre).join('\n').toStdString();
            apriLibri(e);
            ASSERT_EQ(e.Tab(), colLibri);
            EXPECT_TRUE(sovrapposte(finestre).isEmpty())
                << sovrapposte(finestre).join('\n').toStdString();
            EXPECT_TRUE(barraFuoriVista(e).isEmpty())
                << barraFuoriVista(e).join('\n').toStdString();
            // The search window in front: the bar is still the user's to click.
            QMdiSubWindow* ricerca = nullptr;
            for (QMdiSubWindow* s : finestre)
                if (s->widget()->inherits("frmFind"))
                    ricerca = s;
            ASSERT_NE(ricerca, nullptr);
            w->Mdi()->setActiveSubWindow(ricerca);
            QCoreApplication::processEvents();
            vistaprova::Schermata(QStringLiteral("tiling %1 %2 %3 %4")
                                      .arg(c.schermata.width())
                                      .arg(c.disposizione)
                                      .arg(c.massimizzata)
                                      .arg(tutte));
            EXPECT_EQ(w->TestoPannello(1).toStdString(), "Record 1 di 1000");
            vistaprova::Clicca(e.cmdNextRecord);
            EXPECT_EQ(w->TestoPannello(1).toStdString(), "Record 2 di 1000");
            vistaprova::Clicca(e.cmdFine);
            EXPECT_EQ(w->TestoPannello(1).toStdString(), "Record 1000 di 1000");
            vistaprova::Clicca(e.cmdInizio);
            EXPECT_EQ(w->TestoPannello(1).toStdString(), "Record 1 di 1000");
            w.reset();
            frmInserimento::Scarica();
            ChiudiRecordsetCollezione(0);
        }
    }
}
