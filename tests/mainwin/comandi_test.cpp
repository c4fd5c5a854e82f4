/*
 * Drives the main window's export and print commands and checks the files, PDF pages and messages
 * they leave behind. Two table tests cover the choice of format and the enabling of the menu items
 * without a window. The others share a fixture that builds a two-film collection and loads the
 * main window on it. Each test queues its dialog answers before calling a command, then reads back
 * the dialogs that were shown. Printing goes through static hooks that a test replaces and the
 * fixture clears again, so no printer is needed.
 */
#include "entry/profilo.h"

#include "core/impostazioni.h"
#include "mainwin/comandi.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "search/risultatiricerca.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QProcess>

namespace {

TEST(Comandi, FormatChoice) {
    using A = AmbitoComando;
    using F = FormatoComando;
    // The filter index counts from 1 and its meaning depends on the scope: 1 is HTML for a
    // collection but text for a record, whose HTML is 2. A new row must use the numbering of its
    // own scope.
    struct Caso {
        const char* nome;
        A ambito;
        int filtro;
        QString file;
        // Only "False" asks for a single page here; an empty value gives the site, just as "True"
        // does.
        QString esportaHtml;
        F atteso;
    };
    // Neither name nor filter wins outright. With filter 2 (text), "lista.htm" still becomes HTML
    // because of its extension, while with filter 1 (HTML) "lista.txt" stays HTML and with filter
    // 3 "lista.txt" stays RTF. A record never becomes a site, even with "True".
    const Caso casi[] = {
        {"text filter, .htm name", A::Collezione, 2, "lista.htm", "", F::SitoHtml},
        {"HTML filter wins over .txt", A::Collezione, 1, "lista.txt", "True", F::SitoHtml},
        {"collection single page", A::Collezione, 1, "lista", "False", F::Html},
        {"collection tab-separated filter", A::Collezione, 4, "lista", "", F::Xls},
        {"collection RTF filter", A::Collezione, 3, "lista.txt", "", F::Rtf},
        {"collection text", A::Collezione, 2, "lista.TXT", "", F::Testo},
        {"record .xls name", A::Record, 1, "scheda.XLS", "", F::Xls},
        {"record RTF filter, bare name", A::Record, 3, "scheda", "", F::Rtf},
        {"record HTML is one table", A::Record, 2, "scheda", "True", F::Html},
        {"record .HTML name", A::Record, 1, "scheda.HTML", "", F::Html},
        {"search HTML, EsportaHtml False", A::Ricerca, 2, "r", "False", F::Html},
        {"search HTML site", A::Ricerca, 2, "r", "", F::SitoHtml},
        {"search .rtf name", A::Ricerca, 1, "r.rtf", "", F::Rtf},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ScegliFormato(c.ambito, c.filtro, c.file, c.esportaHtml), c.atteso) << c.nome;
    // These tie the indexes in the table to the real lists: a collection offers filters 1 to 4,
    // and the first one for a record is text.
    EXPECT_EQ(FiltriEsportazione(A::Collezione).size(), 4);
    EXPECT_EQ(FiltriEsportazione(A::Record).front().Description, "File di Testo");
}

TEST(Comandi, Enabling) {
    struct Caso {
        const char* nome;
        QString finestra;
        int pagina;
        // No value means the items stay as they are, which differs from StatoVoci{}, where all
        // three are switched off. The flags stand for collection, record and search, in that
        // order.
        std::optional<StatoVoci> atteso;
    };
    const Caso casi[] = {
        {"no child window", "", 2, StatoVoci{}},
        {"entry window, summary page", "frmInserimento", 0, StatoVoci{}},
        {"entry window, a collection", "frmInserimento", 12, StatoVoci{true, true, false}},
        {"search window", "frmFind", 0, StatoVoci{false, false, true}},
        {"options window", "frmOpzioni", 3, std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(StatoVociMenu(c.finestra, c.pagina), c.atteso) << c.nome;
}

class MenuComandi : public Profilo {
protected:
    // The records are added before the window loads, and the film tab is made visible before it is
    // selected, so every test starts with a collection that the commands can act on.
    void SetUp() override {
        Profilo::SetUp();
        crea(colFilm);
        aggiungi(colFilm, {{"titolo", "Uno"}});
        aggiungi(colFilm, {{"titolo", "Due"}});
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
        f().setTabVisible(colFilm, true);
        f().setTab(colFilm);
    }
    // The window goes before the profile it works on. The hooks are static and the one set by
    // dialogoPdf captures this fixture, so leaving it in place would hand the next test a dangling
    // pointer.
    void TearDown() override {
        w.reset();
        ImpostazioneStampa::DialogoStampante = nullptr;
        ImpostazioneStampa::StampanteInstallata = nullptr;
        Profilo::TearDown();
    }
    static QString file(const QString& nome) { return testenv::root() + "/" + nome; }
    // A file that cannot be opened reads as empty. A check that some text is absent therefore also
    // passes when the file is missing, and needs a positive check beside it.
    static QByteArray contenuto(const QString& nome) {
        QFile f(file(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens both submenus and reads the six items.
    std::vector<bool> voci() {
        w->mnuEsporta_Click();
        w->mnuStampa_Click();
        // Export items come first, then print items, each group as collection, record, search.
        // Expected vectors must follow this order.
        return {w->mnuEsportaCollezione->isEnabled(), w->mnuEsportaRecord->isEnabled(),
                w->mnuEsportaRicerca->isEnabled(),    w->mnuStampaCollezione->isEnabled(),
                w->mnuStampaRecord->isEnabled(),      w->mnuStampaRicerca->isEnabled()};
    }
    QString pdf() const { return testenv::root() + "/stampa.pdf"; }
    // The printer dialog answered with a PDF file and a number of copies.
    void dialogoPdf(int copie) {
        // Returning true counts as pressing OK. The path is worked out when the hook runs, which
        // is why it captures the fixture.
        ImpostazioneStampa::DialogoStampante = [this, copie](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf());
            p.setCopyCount(copie);
            return true;
        };
    }
    // pdftotext must be on the path; if it cannot start, the list is empty. It ends each page with
    // a form feed, so "A\fB\f" splits into two pages and the empty tail is dropped. A page without
    // any text may be dropped too, so page counts rely on each page having some.
    QStringList pagine() const {
        QProcess p;
        p.start("pdftotext", {pdf(), "-"});
        p.waitForFinished(testenv::kAttesa);
        return QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    }

    // Declared before the window, so it is constructed first and destroyed last.
    dialogs::ScriptGuard script;
    std::unique_ptr<frm1> w;
};

TEST_F(MenuComandi, ItemsFollowTheActiveChildWindow) {
    w->mnuInserimento_Click();
    EXPECT_EQ(voci(), std::vector<bool>({true, true, false, true, true, false}));
    w->mnuOpzioni_Click(); // another child keeps the state
    EXPECT_EQ(voci(), std::vector<bool>({true, true, false, true, true, false}));
    w->mnuInserimento_Click();
    // The entry window is still the active child; only its page changes, and that alone turns all
    // six items off.
    f().setTab(colNuova);
    EXPECT_EQ(voci(), std::vector<bool>(6, false));
    w->Mdi()->closeAllSubWindows();
    w->Mdi()->setActiveSubWindow(nullptr);
    EXPECT_EQ(voci(), std::vector<bool>(6, false));
}

TEST_F(MenuComandi, ExportDialogAndDispatch) {
    // Answers are taken in order. The first has filter 2 (text), but its .htm name and the "False"
    // setting make it one HTML page; the second has filter 3, which is RTF for a record; the empty
    // one cancels.
    script->fileAnswers = {"  " + file("lista.htm") + "  ", file("scheda"), "", file("r.txt")};
    script->filterAnswers = {2, 3, 1, 2};
    ScriviImpostazione(ChiaveEsportaHtml, "False");
    w->mnuEsportaCollezione_Click();
    w->mnuEsportaRecord_Click();
    w->mnuEsportaCollezione_Click(); // cancelled
    w->mnuEsportaRicerca_Click();    // no search yet: nothing to export
    // Entry 2 is the third dialog, the cancelled one, so what it proposes comes from the record
    // export just before it. It is read here, before another command adds to the list.
    const auto* dialogo = &script->shown[2].File;
    EXPECT_EQ(dialogo->FileName, file("scheda")) << "the last name is proposed again";
    EXPECT_EQ(dialogo->FilterIndex, 3);
    EXPECT_TRUE(dialogo->Save);
    EXPECT_EQ(dialogo->InitialFolder, testenv::root()) << "where the last export went";
    EXPECT_NE(script->shown[0].File.InitialFolder, PercorsoProgramma);
    EXPECT_TRUE(contenuto("lista.htm").contains("<table")) << "one HTML file, name trimmed";
    EXPECT_TRUE(contenuto("scheda").startsWith("{\\rtf")) << "RTF under the bare name";
    EXPECT_FALSE(QFileInfo::exists(file("r.txt")));

    // The toolbar key exports the current collection; on the summary page it does nothing.
    script->fileAnswers.push_back(file("x.xls"));
    w->PulsantiToolbar["esporta"]->trigger();
    EXPECT_TRUE(contenuto("x.xls").contains("titolo\t"));
    f().setTab(colNuova);
    // The count is taken first, so the check shows that the key opened no further dialog.
    const int dialoghi = script->count("file");
    w->PulsantiToolbar["esporta"]->trigger();
    EXPECT_EQ(script->count("file"), dialoghi);

    // HTML of a collection is the multi-page site unless the options say otherwise.
    f().setTab(colFilm);
    ScriviImpostazione(ChiaveEsportaHtml, "True");
    script->fileAnswers.push_back(file("sito/indice.html"));
    // The folder is made beforehand. The site puts its index under the chosen name and numbered
    // pages beside it, so two films give a 2.htm.
    QDir().mkpath(file("sito"));
    w->mnuEsportaCollezione_Click();
    EXPECT_TRUE(QFileInfo::exists(file("sito/indice.html")));
    EXPECT_TRUE(QFileInfo::exists(file("sito/2.htm")));
}

TEST_F(MenuComandi, ExportDialogNeverStartsInTheProgramFolder) {
    script->fileAnswers = {""};
    w->mnuEsportaCollezione_Click();
    ASSERT_EQ(script->count("file"), 1);
    const QString iniziale = script->last("file")->File.InitialFolder;
    // Canonical paths resolve links and dots, so another spelling of the program folder cannot
    // pass as a different one. A missing folder would give an empty path, which the next check
    // catches.
    EXPECT_NE(QDir(iniziale).canonicalPath(), QDir(PercorsoProgramma).canonicalPath());
    EXPECT_TRUE(QFileInfo(iniziale).isDir()) << iniziale.toStdString();
}

TEST_F(MenuComandi, AFailedExportSaysWhatFailedAndClearsTheStatus) {
    // A folder that cannot be written: its path goes through a plain file.
    testenv::writeFile("file-normale", "x");
    // A path through a plain file fails even for a user who is exempt from folder permissions,
    // such as root. The rows cover each way of writing a collection except RTF.
    struct Caso {
        const char* nome;
        QString file;
        int filtro;
        QString esportaHtml;
    } casi[] = {
        {"text", file("file-normale/lista.txt"), 2, "True"},
        {"tab-separated", file("file-normale/lista.xls"), 4, "True"},
        {"single HTML page", file("file-normale/lista.htm"), 1, "False"},
        {"site", file("file-normale/sito/indice.htm"), 1, "True"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ScriviImpostazione(ChiaveEsportaHtml, c.esportaHtml);
        // The status text is set first, so finding it empty at the end proves that the failed
        // export cleared it.
        w->SBAR(1, QStringLiteral("Esportazione in corso..."));
        script->fileAnswers.push_back(c.file);
        script->filterAnswers.push_back(c.filtro);
        // Comparing with the earlier count demands exactly one new message per case. The assertion
        // also guards the dereference of the last message below.
        const int prima = script->count("msgbox");
        w->mnuEsportaCollezione_Click();
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains("Impossibile scrivere il file"))
            << script->last("msgbox")->Prompt.toStdString();
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains(c.file))
            << script->last("msgbox")->Prompt.toStdString();
        EXPECT_EQ(w->TestoPannello(1), QString());
    }
}

TEST_F(MenuComandi, ASiteIndexNamedLikeAPageIsRefusedAndAnotherNameAsked) {
    ScriviImpostazione(ChiaveEsportaHtml, "True");
    QDir().mkpath(file("sito"));
    // Pages of a site are named 1.htm, 2.htm and so on, so an index called 1.htm would collide
    // with the page of the first film.
    script->fileAnswers = {file("sito/1.htm"), file("sito/indice.htm")};
    script->filterAnswers = {1, 1};
    script->msgAnswers = {dialogs::vbOK, dialogs::vbNo}; // no publishing afterwards
    w->mnuEsportaCollezione_Click();
    EXPECT_EQ(script->count("file"), 2) << "the dialog comes back for another name";
    ASSERT_GE(script->count("msgbox"), 1);
    // Entry 0 is the first file dialog and entry 1 the refusal that follows it.
    EXPECT_TRUE(script->shown[1].Prompt.contains("è quello di una pagina del sito"))
        << script->shown[1].Prompt.toStdString();
    EXPECT_TRUE(contenuto("sito/indice.htm").contains("La mia Collezione di Film"));
    // This would also pass if the page were missing, so the next line confirms that 1.htm was
    // written and holds the first film.
    EXPECT_FALSE(contenuto("sito/1.htm").contains("La mia Collezione")) << "1.htm is a page";
    EXPECT_TRUE(contenuto("sito/1.htm").contains("Uno"));
}

TEST_F(MenuComandi, PrintsThroughTheMenus) {
    ScriviImpostazione(ChiaveStampaRecord, "1");
    // Position 1 is the second film, since positions count from 0. The collection print walks
    // through the records and must come back here, which the later position check and the "Due"
    // page both depend on.
    RecordsetCollezione(colFilm)->MoveLast();
    dialogoPdf(2);
    w->mnuStampaCollezione_Click();
    EXPECT_EQ(script->count("msgbox"), 0);
    const QStringList p = pagine();
    // Two films on a page each, in two copies, make four pages, and the last one is the second
    // film.
    ASSERT_EQ(p.size(), 4);
    EXPECT_TRUE(p[3].contains("Record 2 di 2"));
    EXPECT_EQ(RecordsetCollezione(colFilm)->AbsolutePosition(), 1);

    dialogoPdf(1);
    w->mnuStampaRecord_Click();
    ASSERT_EQ(pagine().size(), 1);
    EXPECT_TRUE(pagine()[0].contains("Due"));

    // Cancelled setup prints nothing; an empty or missing search result says so.
    QFile::remove(pdf());
    ImpostazioneStampa::DialogoStampante = [](QPrinter&, QWidget*) { return false; };
    w->mnuStampaCollezione_Click();
    EXPECT_FALSE(QFileInfo::exists(pdf()));
    dialogoPdf(1);
    RisultatiRicerca::Invalida();
    w->mnuStampaRicerca_Click();
    RisultatiRicerca::Imposta(
        DatabaseCorrente.OpenRecordset("SELECT * FROM Film WHERE titolo = ?", {"nessuno"}), "Film");
    w->mnuStampaRicerca_Click();
    // One message is for the discarded result and one for the query that matches no title; the
    // cancelled print adds none.
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessun record da stampare.");
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

// A picture that cannot be read (a WMF) does not stop the collection print: every page is
// printed, the path stands in the picture's place, and the user is told which it was.
TEST_F(MenuComandi, PrintGoesOnPastAnUnreadablePictureAndSaysSo) {
    ScriviImpostazione(ChiaveStampaImage, "1");
    QByteArray wmf("\xD7\xCD\xC6\x9A", 4);
    wmf += QByteArray(18, '\0');
    const QString disegno = testenv::writeFile("disegno.wmf", wmf);
    // The path goes into the first film only, so the second page shows that printing carried on
    // after the failure.
    dao::Recordset* rs = RecordsetCollezione(colFilm);
    rs->MoveFirst();
    rs->Edit();
    rs->Fields("immagine") = disegno;
    rs->Update();
    dialogoPdf(1);
    w->mnuStampaCollezione_Click();
    const QStringList p = pagine();
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].contains("disegno.wmf"));
    EXPECT_TRUE(p[1].contains("Due"));
    // A single message is expected for the whole print, giving the number of pictures and their
    // paths.
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("1 immagine non leggibile"));
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains(disegno));
}

// An RTF export goes through without a picture it cannot embed (a WMF, a missing file) and
// then names it in one message; a file written whole says nothing.
TEST_F(MenuComandi, RtfExportNamesThePicturesItLeftOut) {
    QByteArray wmf("\xD7\xCD\xC6\x9A", 4);
    wmf += QByteArray(18, '\0');
    const QString disegno = testenv::writeFile("disegno.wmf", wmf);
    QImage foto(8, 6, QImage::Format_RGB32);
    foto.fill(Qt::red);
    ASSERT_TRUE(foto.save(file("foto.png")));
    struct Caso {
        const char* nome;
        QString immagine;
        // A pointer to the command lets collection and record exports run through the same checks.
        void (frm1::*comando)();
        QString messaggio; // "" for none
    } casi[] = {
        {"collection, WMF", disegno, &frm1::mnuEsportaCollezione_Click,
         "Esportazione eseguita senza 1 immagine non leggibile:\r" + disegno},
        {"record, missing file", file("sparita.jpg"), &frm1::mnuEsportaRecord_Click,
         "Esportazione eseguita senza 1 immagine non leggibile:\r" + file("sparita.jpg")},
        {"collection, readable picture", file("foto.png"), &frm1::mnuEsportaCollezione_Click, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        dao::Recordset* rs = RecordsetCollezione(colFilm);
        rs->MoveFirst();
        rs->Edit();
        rs->Fields("immagine") = c.immagine;
        rs->Update();
        // The record export writes the current record, so the edited film must be the current one.
        rs->MoveFirst();
        // Without this, the file from the previous case could satisfy the RTF check.
        QFile::remove(file("film.rtf"));
        script->fileAnswers.push_back(file("film.rtf"));
        // Filter 3 is RTF for both a collection and a record, so one value serves all rows.
        script->filterAnswers.push_back(3);
        const int prima = script->count("msgbox");
        (w.get()->*c.comando)();
        EXPECT_TRUE(contenuto("film.rtf").startsWith("{\\rtf")) << "the file is written";
        if (c.messaggio.isEmpty()) {
            EXPECT_EQ(script->count("msgbox"), prima);
            continue;
        }
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_EQ(script->last("msgbox")->Prompt, c.messaggio);
        // The mask keeps only the icon bits of the style, so the buttons chosen do not affect the
        // comparison.
        EXPECT_EQ(script->last("msgbox")->Style & 0x70, int(dialogs::vbExclamation));
    }
}

TEST_F(MenuComandi, WithoutAPrinterThePrintGoesToAPdf) {
    ImpostazioneStampa::StampanteInstallata = [] { return false; };
    // The empty answer cancels the first attempt and the second one names the PDF, so the same
    // command is run twice.
    script->fileAnswers = {"", pdf()};
    w->mnuStampaRecord_Click(); // told, then cancelled
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Nessuna stampante installata"));
    EXPECT_FALSE(QFileInfo::exists(pdf()));
    w->mnuStampaRecord_Click();
    EXPECT_EQ(pagine().size(), 1);
    // The chooser opens in the documents folder first, then where the last PDF went; never
    // in the folder the program was started from.
    QDir().mkpath(QDir::homePath() + "/Documents");
    script->fileAnswers = {""};
    // A fresh object has no last PDF folder, so it shows the first-time default. The window's own
    // print setup has already written one, and the final check expects that folder instead.
    ImpostazioneStampa nuova;
    EXPECT_FALSE(nuova.ImpostaStampa(nullptr));
    EXPECT_EQ(script->last("file")->File.InitialFolder, QDir::homePath() + "/Documents");
    script->fileAnswers = {""};
    w->mnuStampaRecord_Click();
    EXPECT_EQ(script->last("file")->File.InitialFolder, QFileInfo(pdf()).absolutePath());
}

} // namespace
