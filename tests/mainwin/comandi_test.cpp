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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QProcess>

namespace {

TEST(Comandi, FormatChoice) {
    using A = AmbitoComando;
    using F = FormatoComando;
    struct Caso {
        const char* nome;
        A ambito;
        int filtro;
        QString file;
        QString esportaHtml;
        F atteso;
    };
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
    EXPECT_EQ(FiltriEsportazione(A::Collezione).size(), 4);
    EXPECT_EQ(FiltriEsportazione(A::Record).front().Description, "File di Testo");
}

TEST(Comandi, Enabling) {
    struct Caso {
        const char* nome;
        QString finestra;
        int pagina;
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
    void TearDown() override {
        w.reset();
        ImpostazioneStampa::DialogoStampante = nullptr;
        ImpostazioneStampa::StampanteInstallata = nullptr;
        Profilo::TearDown();
    }
    static QString file(const QString& nome) { return testenv::root() + "/" + nome; }
    static QByteArray contenuto(const QString& nome) {
        QFile f(file(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens both submenus and reads the six items.
    std::vector<bool> voci() {
        w->mnuEsporta_Click();
        w->mnuStampa_Click();
        return {w->mnuEsportaCollezione->isEnabled(), w->mnuEsportaRecord->isEnabled(),
                w->mnuEsportaRicerca->isEnabled(),    w->mnuStampaCollezione->isEnabled(),
                w->mnuStampaRecord->isEnabled(),      w->mnuStampaRicerca->isEnabled()};
    }
    QString pdf() const { return testenv::root() + "/stampa.pdf"; }
    // The printer dialog answered with a PDF file and a number of copies.
    void dialogoPdf(int copie) {
        ImpostazioneStampa::DialogoStampante = [this, copie](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf());
            p.setCopyCount(copie);
            return true;
        };
    }
    QStringList pagine() const {
        QProcess p;
        p.start("pdftotext", {pdf(), "-"});
        p.waitForFinished(testenv::kAttesa);
        return QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    }

    dialogs::ScriptGuard script;
    std::unique_ptr<frm1> w;
};

TEST_F(MenuComandi, ItemsFollowTheActiveChildWindow) {
    w->mnuInserimento_Click();
    EXPECT_EQ(voci(), std::vector<bool>({true, true, false, true, true, false}));
    w->mnuOpzioni_Click(); // another child keeps the state
    EXPECT_EQ(voci(), std::vector<bool>({true, true, false, true, true, false}));
    w->mnuInserimento_Click();
    f().setTab(colNuova);
    EXPECT_EQ(voci(), std::vector<bool>(6, false));
    w->Mdi()->closeAllSubWindows();
    w->Mdi()->setActiveSubWindow(nullptr);
    EXPECT_EQ(voci(), std::vector<bool>(6, false));
}

TEST_F(MenuComandi, ExportDialogAndDispatch) {
    script->fileAnswers = {"  " + file("lista.htm") + "  ", file("scheda"), "", file("r.txt")};
    script->filterAnswers = {2, 3, 1, 2};
    ScriviImpostazione(ChiaveEsportaHtml, "False");
    w->mnuEsportaCollezione_Click();
    w->mnuEsportaRecord_Click();
    w->mnuEsportaCollezione_Click(); // cancelled
    w->mnuEsportaRicerca_Click();    // no search yet: nothing to export
    const auto* dialogo = &script->shown[2].File;
    EXPECT_EQ(dialogo->FileName, file("scheda")) << "the last name is proposed again";
    EXPECT_EQ(dialogo->FilterIndex, 3);
    EXPECT_TRUE(dialogo->Save);
    EXPECT_EQ(dialogo->InitialFolder, PercorsoProgramma);
    EXPECT_TRUE(contenuto("lista.htm").contains("<table")) << "one HTML file, name trimmed";
    EXPECT_TRUE(contenuto("scheda").startsWith("{\\rtf")) << "RTF under the bare name";
    EXPECT_FALSE(QFileInfo::exists(file("r.txt")));

    // The toolbar key exports the current collection; on the summary page it does nothing.
    script->fileAnswers.push_back(file("x.xls"));
    w->PulsantiToolbar["esporta"]->trigger();
    EXPECT_TRUE(contenuto("x.xls").contains("titolo\t"));
    f().setTab(colNuova);
    const int dialoghi = script->count("file");
    w->PulsantiToolbar["esporta"]->trigger();
    EXPECT_EQ(script->count("file"), dialoghi);

    // HTML of a collection is the multi-page site unless the options say otherwise.
    f().setTab(colFilm);
    ScriviImpostazione(ChiaveEsportaHtml, "True");
    script->fileAnswers.push_back(file("sito/indice.html"));
    QDir().mkpath(file("sito"));
    w->mnuEsportaCollezione_Click();
    EXPECT_TRUE(QFileInfo::exists(file("sito/indice.html")));
    EXPECT_TRUE(QFileInfo::exists(file("sito/2.htm")));
}

TEST_F(MenuComandi, PrintsThroughTheMenus) {
    ScriviImpostazione(ChiaveStampaRecord, "1");
    RecordsetCollezione(colFilm)->MoveLast();
    dialogoPdf(2);
    w->mnuStampaCollezione_Click();
    EXPECT_EQ(script->count("msgbox"), 0);
    const QStringList p = pagine();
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
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessun record da stampare.");
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

TEST_F(MenuComandi, WithoutAPrinterThePrintGoesToAPdf) {
    ImpostazioneStampa::StampanteInstallata = [] { return false; };
    script->fileAnswers = {"", pdf()};
    w->mnuStampaRecord_Click(); // told, then cancelled
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Nessuna stampante installata"));
    EXPECT_FALSE(QFileInfo::exists(pdf()));
    w->mnuStampaRecord_Click();
    EXPECT_EQ(pagine().size(), 1);
}

} // namespace
