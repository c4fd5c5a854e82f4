/*
 * Checks that a collection's fields can be written to a template file in ini form and turned back
 * into a new collection. The first test calls EsportaModello and CreaCollezioneDaModello directly;
 * later ones also go through the menu actions of Form1. File and message boxes take their answers
 * from the script guard, and the modal template chooser is worked by functions queued in
 * modali.risposte. Those answers have to be queued before the action is triggered, because the
 * dialog runs inside trigger().
 */
#include "core/statologin.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "plus/campi.h"
#include "plus/modelli.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmodelli.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class Modelli : public DatabasePlus {
protected:
    qint32 libri() {
        // The apostrophe in the description has to survive both the database and the template
        // file; the chooser test expects it back unchanged.
        const qint32 c = CreaCollezione("Libri", "d'autore");
        aggiungiCampo(c, {.nome = "titolo",
                          .etichetta = "Titolo",
                          .predefinito = "?",
                          .richiesto = true,
                          .left = 30,
                          .top = 30,
                          .tabindex = 2});
        // Members left out keep the defaults of Campo, so genere and prezzo have tabindex 0 while
        // titolo, made first, has 2.
        aggiungiCampo(c, {.nome = "genere", .tipo = "list", .special = "giallo|rosa", .top = 70});
        aggiungiCampo(c, {.nome = "prezzo", .formula = "costo * 2", .tooltip = "in euro"});
        return c;
    }
    QString file(const QString& nome) const { return testenv::programFolder() + "/" + nome; }
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(Modelli, ATemplateRoundTripMakesTheSameFieldsUnderAFreeName) {
    const qint32 c = libri();
    const QString f = file("libri.wzd");
    ASSERT_EQ(EsportaModello(c, f), EsitoModello::Scritto);
    EXPECT_EQ(LeggiValoreIni("campi", "n", f), "3");
    // titolo is number 1 in the file although its tabindex is the highest of the three, so the
    // numbered keys do not follow the tab order.
    EXPECT_EQ(LeggiValoreIni("campi", "required1", f), "True");
    EXPECT_EQ(LeggiValoreIni("campi", "tabindex1", f), "2");

    // The source still holds the name "Libri", so the first copy becomes Libri1 and the second,
    // finding that taken too, Libri2.
    for (const char* atteso : {"Libri1", "Libri2"}) {
        const Collezione nuova = CreaCollezioneDaModello(f);
        EXPECT_EQ(nuova.nome, atteso);
        const auto prima = LeggiCampi(c);
        const auto dopo = LeggiCampi(nuova.id);
        ASSERT_EQ(dopo.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const auto &a = prima[i], &b = dopo[i];
            // Compares the properties of a field but not its id, which differs because the copy
            // has rows of its own. The fields are paired by position, so their order must survive
            // as well.
            EXPECT_EQ(
                std::tie(a.nome, a.tipo, a.etichetta, a.left, a.top, a.width, a.height, a.tabindex,
                         a.tooltip, a.formula, a.predefinito, a.richiesto, a.special),
                std::tie(b.nome, b.tipo, b.etichetta, b.left, b.top, b.width, b.height, b.tabindex,
                         b.tooltip, b.formula, b.predefinito, b.richiesto, b.special))
                << i;
        }
        EXPECT_EQ(ContaRecord(nuova.id), 0);
    }
    // Once the source gives up its name, "Libri" is free and is used without a number, even though
    // Libri1 and Libri2 exist. The second rename changes nothing but the case of the collection's
    // own name.
    RinominaCollezione(c, "LIBRI3", "");
    RinominaCollezione(c, "libri3", "");
    EXPECT_EQ(CreaCollezioneDaModello(f).nome, "Libri");

    // A template without a count makes a collection without fields; a missing file nothing.
    ini::WritePrivateProfileString("campi", "n", "molti", f);
    // nome1 to nome3 are still in the file; the count alone decides how many fields are read, and
    // text that is no number counts as none.
    EXPECT_TRUE(LeggiCampi(CreaCollezioneDaModello(f).id).empty());
    EXPECT_EQ(CreaCollezioneDaModello(file("manca.wzd")).id, -1);
}

TEST_F(Modelli, ExportFromTheManagerSaysWhatIsMissing) {
    Form1 m;
    // One answer is used up by each export: a.wzd by the one without a collection, b.wzd by the
    // one without fields.
    script->fileAnswers = {file("a.wzd"), file("b.wzd")};
    m.mnuEsportaModello->trigger(); // no current collection
    // The file is asked for before the collection is looked up, so the dialog appears even when
    // there is nothing to export.
    EXPECT_EQ(script->last("file")->File.Title, "Esporta Modello...");
    EXPECT_EQ(script->last("msgbox")->Prompt, "Tabella non trovata.");
    EXPECT_FALSE(QFileInfo::exists(file("a.wzd")));
    m.Idtabella = CreaCollezione("Vuota", "");
    m.mnuEsportaModello->trigger();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Campi non trovati.");
    // The name of the collection is written before the fields are found missing, so this failure
    // leaves a file behind, unlike the one above.
    EXPECT_EQ(LeggiValoreIni("tabella", "nome", file("b.wzd")), "Vuota");
}

TEST_F(Modelli, TheChooserListsCopiesDeletesAndANewCollectionComesFromIt) {
    const QString esportato = file("altrove/Libri.wzd");
    QDir().mkpath(QFileInfo(esportato).absolutePath());
    EsportaModello(libri(), esportato);
    testenv::writeFile("altrove/senza.wzd", "[tabella]\r\ndescrizione=x\r\n");
    // Makes sure the folder is not there yet; otherwise finding it inside the dialog would not
    // prove that the chooser makes it.
    ASSERT_FALSE(QFileInfo::exists(file("modelli")));
    Form1 m;
    // Captures by reference are sound here because the function runs during the trigger() below,
    // while the locals of the test still exist.
    modali.risposte.push_back([&](QDialog& d) {
        auto& s = dynamic_cast<frmModelli&>(d);
        EXPECT_TRUE(QFileInfo(file("modelli")).isDir()); // made when missing
        EXPECT_EQ(s.Lv1->count(), 0);
        // The first two answers name the same file. The second copy may not replace the first, so
        // it gets a number in front: 1Libri.wzd.
        script->fileAnswers = {esportato, esportato, file("altrove/senza.wzd")};
        for (int i = 0; i < 3; ++i)
            s.cmdImporta_Click();
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  "Modello non valido! Nome collezione non specificato");
        EXPECT_TRUE(QFileInfo::exists(file("modelli/1Libri.wzd")));
        EXPECT_EQ(s.Lv1->count(), 2);
        s.Lv1->setCurrentRow(1);
        // Selecting a row from code is not a click, so the handler that shows the description is
        // called by hand.
        s.Lv1_Click();
        EXPECT_EQ(s.lblDescrizione->text(), "d'autore");
        // The first Delete key is answered No and leaves both templates; the second is answered
        // Yes and leaves one.
        script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
        s.Lv1_KeyUp(Qt::Key_Delete);
        EXPECT_EQ(s.Lv1->count(), 2);
        s.Lv1_KeyUp(Qt::Key_Delete);
        EXPECT_EQ(s.Lv1->count(), 1);
        EXPECT_EQ(s.FileModelloDaImportare, ""); // the deleted choice is gone
        s.OKButton->click();
        return d.result();
    });
    m.mnuNuovaColleazioneDaModello->trigger();
    // Just the source collection made by libri() is there: OK with no template chosen makes
    // nothing.
    EXPECT_EQ(ElencoCollezioni().size(), 1u);

    modali.risposte.push_back([](QDialog& d) {
        auto& s = dynamic_cast<frmModelli&>(d);
        EXPECT_EQ(s.Lv1->item(0)->text(), "Libri");
        s.Lv1->setCurrentRow(0);
        s.Lv1_DblClick();
        return d.result();
    });
    m.mnuNuovaColleazioneDaModello->trigger();
    // The list shows one entry although the database holds two collections, because this test does
    // not call CaricaListaCollezioni; the new collection is added to the list by its creation.
    ASSERT_EQ(m.List1->count(), 1);
    EXPECT_EQ(m.List1->item(0)->text(), "Libri1");
    EXPECT_EQ(m.Idtabella, m.List1->item(0)->data(Qt::UserRole).toInt());
    EXPECT_EQ(LeggiCampi(m.Idtabella).size(), 3u);
}

TEST_F(Modelli, HostileFieldCountsAreRefusedAndACreationCanBeCancelled) {
    Form1 m;
    const QString f = file("ostile.wzd");
    // Queues an answer that puts the file straight into the chooser's result, without importing it
    // or picking a row, then starts the creation.
    auto scegli = [&] {
        modali.risposte.push_back([&](QDialog& d) {
            auto& s = dynamic_cast<frmModelli&>(d);
            s.FileModelloDaImportare = f;
            s.accept();
            return d.result();
        });
        m.mnuNuovaColleazioneDaModello->trigger();
    };
    // 2147483647 is the greatest qint32, so a counter stepped past it would overflow; 99999999999
    // does not fit one and must be refused too, not wrapped or taken as no count.
    const struct {
        const char* nome;
        const char* n;
    } ostili[] = {{"twenty thousand", "20000"},
                  {"largest 32-bit number", "2147483647"},
                  {"past 32 bits", "99999999999"},
                  {"one past the limit", "1001"}};
    for (const auto& k : ostili) {
        testenv::writeFile("program/ostile.wzd",
                           QByteArray("[tabella]\r\nnome=Ostile\r\n[campi]\r\nnome1=a\r\nn=") +
                               k.n + "\r\n");
        // Old messages are dropped so that the one checked below can only come from this case.
        script->shown.clear();
        scegli();
        ASSERT_TRUE(script->last("msgbox")) << k.nome;
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Il modello dichiara")) << k.nome;
        // The file does describe one field, nome1, yet neither the collection nor that field may
        // be stored when the count is refused.
        EXPECT_TRUE(ElencoCollezioni().empty()) << k.nome;
        EXPECT_EQ(conta("select count(*) from campi"), 0) << k.nome;
    }

    // At the limit the collection is made; stopped half way, nothing of it stays.
    QByteArray campi;
    for (int i = 1; i <= MassimoCampiModello; ++i)
        campi += "nome" + QByteArray::number(i) + "=c" + QByteArray::number(i) + "\r\ntipo" +
                 QByteArray::number(i) + "=textbox\r\n";
    testenv::writeFile("program/ostile.wzd", "[tabella]\r\nnome=Mille\r\n[campi]\r\n" + campi +
                                                 "n=" + QByteArray::number(MassimoCampiModello));
    qint32 visti = 0;
    // Called with the fields done and the total; returning false stops the creation. With fatti <
    // 500 the stop comes at 500, and visti would show a later call.
    Form1::AvanzamentoModelloTest = [&](qint32 fatti, qint32 totale) {
        EXPECT_EQ(totale, MassimoCampiModello);
        visti = fatti;
        return fatti < 500;
    };
    script->shown.clear();
    scegli();
    EXPECT_EQ(visti, 500);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Creazione della collezione annullata"));
    EXPECT_TRUE(ElencoCollezioni().empty());
    EXPECT_EQ(conta("select count(*) from campi"), 0);
    Form1::AvanzamentoModelloTest = [](qint32, qint32) { return true; };
    scegli();
    // The hook is a static member and would outlive this test, so it is cleared here.
    Form1::AvanzamentoModelloTest = nullptr;
    ASSERT_EQ(m.List1->count(), 1);
    EXPECT_EQ(m.List1->item(0)->text(), "Mille");
    EXPECT_EQ(LeggiCampi(m.Idtabella).size(), size_t(MassimoCampiModello));
    // The last field is c1000, so the fields come back in the order of their numbers and not of
    // their text, where c999 would be last.
    EXPECT_EQ(LeggiCampi(m.Idtabella).back().nome, "c1000");
}

TEST_F(Modelli, LongValuesComeBackWholeThroughExportAndCreation) {
    // A list of 60 countries (well over 254 characters) and a long description.
    QStringList paesi;
    for (int i = 1; i <= 60; ++i)
        paesi << QStringLiteral("Paese numero %1").arg(i);
    const QString lista = paesi.join('|');
    // Nine names of 14 characters, 51 of 15 and 59 separators make 950.
    ASSERT_GT(lista.size(), 600);
    // 20 times 29 characters, less the trailing blank: 579. Without that blank the comparison does
    // not depend on how blanks at the end of a line are read.
    const QString descrizione = QString("Una descrizione molto lunga. ").repeated(20).trimmed();
    const qint32 c = CreaCollezione("Viaggi", descrizione);
    aggiungiCampo(c, {.nome = "paese", .tipo = "list", .special = lista});
    const QString f = file("viaggi.wzd");
    ASSERT_EQ(EsportaModello(c, f), EsitoModello::Scritto);
    EXPECT_EQ(LeggiValoreIni("campi", "special1", f), lista);
    const Collezione nuova = CreaCollezioneDaModello(f);
    ASSERT_GT(nuova.id, 0);
    ASSERT_EQ(LeggiCampi(nuova.id).size(), 1u);
    EXPECT_EQ(LeggiCampi(nuova.id)[0].special, lista);
    auto rs = DatabaseCollezioni.OpenRecordset("select descrizione from collezioni where id=?",
                                               {nuova.id});
    EXPECT_EQ(rs->Fields(0).Value().toString(), descrizione);

    // Written over an older template: its other lines stay, the keys written change.
    testenv::writeFile("program/sopra.wzd",
                       "; scritto a mano\r\n[tabella]\r\nnome=Vecchio\r\naltro=resta\r\n"
                       "[campi]\r\nnome9=nove\r\n");
    ASSERT_EQ(EsportaModello(c, file("sopra.wzd")), EsitoModello::Scritto);
    const FileModello sopra = FileModello::Apri(file("sopra.wzd"));
    EXPECT_EQ(sopra.Valore("tabella", "nome"), "Viaggi");
    // Section and key are found whatever their case.
    EXPECT_EQ(sopra.Valore("TABELLA", "Altro"), "resta");
    EXPECT_EQ(sopra.Valore("campi", "nome9"), "nove");
    // The old name is replaced on its own line, with the comment and the section heading still
    // before it, rather than added at the end.
    EXPECT_TRUE(sopra.Testo().startsWith("; scritto a mano\r\n[tabella]\r\nnome=Viaggi\r\n"));
}
