/*
 * Opens the search window from the manager's menu over one small collection and checks which
 * records it lists for a text, a field and the exact choice. The fixture fills the collection and
 * selects it in the manager, and trovati runs a search in the loaded window and gives the hits
 * back as strings. From there the tests follow a hit into the record window and change the
 * collection's fields while the search window stays open.
 */
#include "platform/dialogs.h"
#include "plus/modello.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class Ricerca : public DatabasePlus {
protected:
    void SetUp() override {
        DatabasePlus::SetUp();
        c = CreaCollezione("Rubrica", "");
        aggiungiCampo(c, {.nome = "citta"});
        const qint32 cognome = aggiungiCampo(c, {.nome = "cognome"});
        int n = 0;
        // The values get records 1 to 6 in this order, the number after # in the expectations.
        // They differ in letter case, in where "ross" stands and in blanks around it, so each
        // search rule has a value that tells it apart.
        for (const char* v : {"Rossi", "ROSSO", "Carrossa", "Bianchi", "ross", " ross "})
            aggiungiValore(cognome, ++n, QString::fromLatin1(v));
        m = std::make_unique<Form1>();
        CaricaListaCollezioni(m->List1);
        // The collection must be selected before a test triggers the menu, as the search opens on
        // the selected one.
        m->List1->setCurrentRow(0);
    }
    // The windows go before the base takes the database down. The first test opens no record
    // window, so unloading must also accept what the accessor gives when none is loaded.
    void TearDown() override {
        ScaricaFiglia(FinestraRicercaCaricata());
        ScaricaFiglia(FinestraRecordCaricata());
        DatabasePlus::TearDown();
    }
    // Needs a loaded search window, which it looks up anew on each call, and searches the field
    // then chosen in Combo1. Each hit reads as value#record.
    QStringList trovati(const QString& testo, bool esatta) {
        frmFind& f = *FinestraRicercaCaricata();
        f.Text1->setText(testo);
        f.Esatta->setChecked(esatta);
        f.cmdGO_Click();
        QStringList out;
        for (int i = 0; i < f.Lv1->topLevelItemCount(); ++i)
            out << f.Lv1->topLevelItem(i)->text(0) + "#" + f.Lv1->topLevelItem(i)->text(1);
        return out;
    }
    dialogs::ScriptGuard script;
    std::unique_ptr<Form1> m;
    qint32 c = 0;
};

} // namespace

TEST_F(Ricerca, ExactOrContainedLetterCaseAsideWithPatterns) {
    m->mnuEseguiRicerca->trigger();
    frmFind* f = FinestraRicercaCaricata();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Trova Record");
    ASSERT_EQ(f->Combo1->count(), 2);
    EXPECT_EQ(f->Combo1->currentText(), "citta");
    // The values are under cognome, the second field; citta has none.
    f->Combo1->setCurrentIndex(1);
    // A ? stands for exactly one character: "r?ss?" finds " ross " through its last blank but not
    // "ross", which ends too early. Exact searches keep blanks, so "ROSS" finds record 5 and not
    // 6.
    const struct {
        const char* testo;
        bool esatta;
        QStringList attesi;
    } casi[] = {
        {"ross", false, {"Rossi#1", "ROSSO#2", "Carrossa#3", "ross#5", " ross #6"}},
        {"ROSS", true, {"ross#5"}},
        {" ross ", true, {" ross #6"}},
        {"r?ss?", false, {"Rossi#1", "ROSSO#2", "Carrossa#3", " ross #6"}},
        {"verdi", false, {}},
    };
    for (const auto& k : casi)
        EXPECT_EQ(trovati(k.testo, k.esatta), k.attesi) << k.testo;
    EXPECT_EQ(f->Lv1->headerItem()->text(0), "cognome");
    // The last search, "verdi", found nothing, so there is no row to offer a double click on.
    EXPECT_EQ(f->Lv1->toolTip(), "");
    trovati("Bianchi", false);
    EXPECT_EQ(f->Lv1->toolTip(),
              "Fai doppio click sul Record che ti interessa per Visualizzarne i Dettagli");
    EXPECT_EQ(f->Lv1->topLevelItem(0)->text(2),
              QLocale().toString(QDate(2020, 1, 2), QLocale::ShortFormat));
    // Finding nothing shows no message; a text of blanks alone does.
    EXPECT_TRUE(script->shown.empty());
    trovati("   ", false);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Devi prima specificare cosa intendi cercare!");
    EXPECT_EQ(script->last("msgbox")->Title, "Avviso...");
    EXPECT_EQ(f->Lv1->topLevelItemCount(), 1); // the hits stay
}

TEST_F(Ricerca, ADoubleClickOpensTheRecordAndOpeningAgainReplacesTheWindow) {
    m->mnuEseguiRicerca->trigger();
    frmFind* primo = FinestraRicercaCaricata();
    m->mnuEseguiRicerca->trigger();
    EXPECT_NE(FinestraRicercaCaricata(), primo);
    frmFind& f = *FinestraRicercaCaricata();
    f.Combo1->setCurrentIndex(1);
    trovati("Carrossa", true);
    // The handler is called directly, without a click that would select a row, so the row is made
    // current first.
    f.Lv1->setCurrentItem(f.Lv1->topLevelItem(0));
    f.Lv1_DblClick();
    frmRecord* r = FinestraRecordCaricata();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CurrRecord, 3);
    EXPECT_EQ(r->CurrTabella, c);
    // Index 0 is the template and 1 is citta, so cognome is in box 2.
    EXPECT_EQ(r->Text1[2]->text(), "Carrossa");
    // The record window's own search opens on its collection.
    r->mnuTrova->trigger();
    EXPECT_EQ(FinestraRicercaCaricata()->CurrTabella, c);
}

TEST_F(Ricerca, TheFieldListFollowsTheFieldsOfTheCollectionKeepingTheChoice) {
    m->mnuEseguiRicerca->trigger();
    // The same window is kept throughout: its list has to change in place, without being opened
    // again.
    frmFind& f = *FinestraRicercaCaricata();
    f.Combo1->setCurrentIndex(1); // cognome
    auto nomi = [&] {
        QStringList out;
        for (int i = 0; i < f.Combo1->count(); ++i)
            out << f.Combo1->itemText(i);
        return out;
    };
    // Renamed in the manager's grid: listed by its new name, still the chosen one.
    m->List2->setCurrentRow(1);
    m->mnuPermettiModifichePropCampi->setChecked(true);
    for (int i = 0; i < m->Lv1->topLevelItemCount(); ++i)
        if (m->Lv1->topLevelItem(i)->text(1) == "nome")
            m->Lv1->topLevelItem(i)->setText(0, "famiglia");
    EXPECT_EQ(nomi(), QStringList({"citta", "famiglia"}));
    EXPECT_EQ(f.Combo1->currentText(), "famiglia");
    // The values are still found after the renaming.
    EXPECT_EQ(trovati("Rossi", true), QStringList({"Rossi#1"}));

    // A field added meanwhile is offered; the chosen one stays chosen.
    nuovoCampoTesto("nome");
    // The answer is queued first, because the action asks for it while it runs.
    script->inputAnswers = {QStringLiteral("Mario")};
    m->mnuNewCampo_Click();
    EXPECT_EQ(nomi(), QStringList({"citta", "famiglia", "nome"}));
    EXPECT_EQ(f.Combo1->currentText(), "famiglia");

    // The chosen field deleted: the first one is chosen.
    script->msgAnswers = {dialogs::vbYes};
    m->List2->setCurrentRow(1);
    m->mnuElliminaCampo_Click();
    EXPECT_EQ(nomi(), QStringList({"citta", "nome"}));
    EXPECT_EQ(f.Combo1->currentText(), "citta");
}
