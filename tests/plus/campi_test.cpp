/*
 * Tries out the editing of a collection's fields: the property grid of Form1, the removal of a
 * field, and the two dialogs that add a new one. The fixture selects a field so that the grid is
 * filled, and the tests then write into tree items as the user's editing would, and compare the
 * messages, the text left in the grid and the row in the campi table. Answers to message boxes and
 * input boxes are queued in script, and the reactions to modal dialogs in modali, both before the
 * handler that opens them is called. Default values of a new field depend on its kind and on how
 * many fields there already are.
 */
#include "platform/dialogs.h"
#include "plus/campi.h"
#include "plus/modello.h"
#include "plus/proprieta.h"
#include "plus/ui/form1.h"
#include "plus/ui/nuovocampo.h"
#include "plus_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The manager on a collection "Monete" with the fields valore and zecca, "valore" selected.
class Proprieta : public DatabasePlus {
protected:
    // The base class goes first, since the collection and fields need its database. The form comes
    // after them, and selecting the first collection and then its first field loads the grid,
    // which is the starting point of the tests.
    void SetUp() override {
        DatabasePlus::SetUp();
        c = CreaCollezione("Monete", "");
        valore = aggiungiCampo(c, {.nome = "valore", .etichetta = "Valore", .width = 90});
        aggiungiCampo(c, {.nome = "zecca"});
        m = std::make_unique<Form1>();
        CaricaListaCollezioni(m->List1);
        m->List1->setCurrentRow(0);
        m->List2->setCurrentRow(0);
    }
    // Column 1 of the grid holds the property's name and column 0 its value, the one that gets
    // edited. Gives nullptr if no row has that name.
    QTreeWidgetItem* riga(const QString& proprieta) const {
        for (int i = 0; i < m->Lv1->topLevelItemCount(); ++i)
            if (m->Lv1->topLevelItem(i)->text(1) == proprieta)
                return m->Lv1->topLevelItem(i);
        return nullptr;
    }
    // Reads the table and not the grid, so a test can tell a value that was saved from one that is
    // merely shown. The properties have the names of their columns, and one string serves for
    // both.
    QVariant colonna(const QString& nome) const {
        auto rs = DatabaseCollezioni.OpenRecordset("select * from campi where id=?", {valore});
        return rs->Fields(nome).Value();
    }
    dialogs::ScriptGuard script;
    // Declared after script and therefore destroyed before it: a form that is going away still
    // finds the scripted dialogs in place.
    std::unique_ptr<Form1> m;
    qint32 c = 0, valore = 0;
};

QStringList proprietaDi(const std::vector<RigaNuovoCampo>& righe) {
    QStringList out;
    for (const auto& r : righe)
        out << r.proprieta;
    return out;
}

} // namespace

TEST_F(Proprieta, TheGridShowsEveryColumnFromTheThirdInTableOrder) {
    ASSERT_EQ(m->Lv1->topLevelItemCount(), 13);
    EXPECT_EQ(m->Lv1->topLevelItem(0)->text(1), "nome");
    EXPECT_EQ(m->Lv1->topLevelItem(12)->text(1), "special");
    EXPECT_EQ(riga("width")->text(0), "90");
    EXPECT_EQ(riga("required")->text(0), "False");
    EXPECT_EQ(riga("formula")->text(0), "");

    // Another collection selected: the grid stays as it was.
    CreaCollezione("Altro", "");
    CaricaListaCollezioni(m->List1);
    // The new collection has no fields, so the field list empties while the grid keeps the 13 rows
    // of the field shown before.
    m->List1->setCurrentRow(1);
    EXPECT_EQ(m->List2->count(), 0);
    EXPECT_EQ(m->Lv1->topLevelItemCount(), 13);
}

TEST_F(Proprieta, EditsAreValidatedThenWritten) {
    // The cases run in order on one and the same field, and each starts from what the previous
    // ones saved: width is 90 until "4,5" is accepted as 5, so the overflowing value after it must
    // fall back to 5. Moving a case changes what the others should expect.
    const struct {
        const char* nome;
        const char* proprieta;
        const char* testo;
        std::vector<int> risposte;
        QString messaggio;    // empty: accepted
        const char* mostrato; // the row's text afterwards
        QVariant salvato;
    } casi[] = {
        {"width not numeric", "width", "abc", {}, "Proprietà WIDTH non valida!", "90", 90},
        // the grid shows what the database holds, never the text as typed
        {"width with decimals shows it rounded", "width", "4,5", {}, "", "5", 5},
        {"width past the column's range",
         "width",
         "99999999999",
         {},
         "Proprietà WIDTH non valida!",
         "5",
         5},
        {"tabindex past the range below",
         "tabindex",
         "-3000000000",
         {},
         "Proprietà TABINDEX non valida!",
         "0",
         0},
        {"top signed", "top", "-12", {}, "", "-12", -12},
        {"own name in other case", "nome", "VALORE", {}, NomeGiaAssegnato, "valore", "valore"},
        {"name of the other field", "nome", "Zecca", {}, NomeGiaAssegnato, "valore", "valore"},
        {"new name with quote", "nome", "valore d'uso", {}, "", "valore d'uso", "valore d'uso"},
        {"unknown kind",
         "tipo",
         "griglia",
         {},
         "Tipo di controllo non Valido!",
         "textbox",
         "textbox"},
        {"kind refused at the warning", "tipo", "memo", {dialogs::vbNo}, "", "textbox", "textbox"},
        {"kind normalised", "tipo", " Combo ", {dialogs::vbYes}, "", "combo", "combo"},
        {"required yes or no only",
         "required",
         "si",
         {},
         "Proprietà REQUIRED non valida!",
         "False",
         false},
        {"required true", "required", "TRUE", {}, "", "True", true},
        {"tooltip as typed", "tooltip", "d'oro ", {}, "", "d'oro ", "d'oro "},
    };
    m->mnuPermettiModifichePropCampi->setChecked(true);
    for (const auto& k : casi) {
        // Cleared in each round, so that a message found below comes from this case and not from
        // an earlier one.
        script->shown.clear();
        script->msgAnswers.insert(script->msgAnswers.end(), k.risposte.begin(), k.risposte.end());
        QTreeWidgetItem* r = riga(k.proprieta);
        ASSERT_TRUE(r) << k.nome;
        // The tree signals the change from within this call, so the check and the write are over
        // when it returns, and the row already shows its final text.
        r->setText(0, k.testo); // what the in-place editor leaves at its end
        if (!k.messaggio.isEmpty()) {
            ASSERT_TRUE(script->last("msgbox")) << k.nome;
            EXPECT_EQ(script->last("msgbox")->Prompt, k.messaggio) << k.nome;
            EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly) << k.nome;
        }
        EXPECT_EQ(r->text(0), k.mostrato) << k.nome;
        EXPECT_EQ(colonna(k.proprieta), k.salvato) << k.nome;
    }
    // By now the kind is "combo", left by the case that normalised it, so "memo" is a real change
    // and the warning appears.
    script->msgAnswers.push_back(dialogs::vbNo);
    riga("tipo")->setText(0, "memo");
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Modificare il tipo di campo può rendere la propria Collezione inservibile.\r"
              "Procedere ugualmente alla modifica?");
    // The second button is No, so pressing Enter without reading changes nothing.
    EXPECT_EQ(script->last("msgbox")->Style,
              dialogs::vbYesNo | dialogs::vbQuestion | dialogs::vbDefaultButton2);
}

TEST_F(Proprieta, DeletingAFieldAsksAndEmptiesTheGrid) {
    // Two answers for two attempts: the Delete key gets Cancel and both fields stay, the menu gets
    // Yes and one is left.
    script->msgAnswers = {dialogs::vbCancel, dialogs::vbYes};
    m->List2_KeyUp(Qt::Key_Delete);
    EXPECT_EQ(script->last()->Prompt,
              "Sicuro di voler rimuovere permanentemente il Campo selezionato?");
    EXPECT_EQ(m->List2->count(), 2);
    m->mnuElliminaCampo->trigger();
    EXPECT_EQ(m->List2->count(), 1);
    EXPECT_EQ(m->Lv1->topLevelItemCount(), 0);
    EXPECT_FALSE(LeggiCampo(valore));
}

TEST(RigheNuovoCampo, RowsAndDefaultsPerKind) {
    // Rows that every kind has, in this order, at positions 0 to 6; those of the single kind
    // follow from 7 on.
    const QStringList comuni{"Nome", "Tooltip", "Tabindex", "Left", "Top", "Height", "Width"};
    const struct {
        const char* tipo;
        QStringList altre;
        const char* special;
    } casi[] = {
        {"textbox", {"Formula", "Default", "required", "Etichetta"}, nullptr},
        {"checkbox", {}, nullptr},
        {"memo", {"Etichetta"}, nullptr},
        {"slider", {"Etichetta", "Special"}, "1|10"},
        {"list", {"Etichetta", "Special"}, "Elemento1|Elemento2|Elemento3"},
        {"combo", {"Etichetta", "Special"}, "Elemento1|Elemento2|Elemento3"},
        {"image", {"Etichetta", "Special"}, "TRUE"},
    };
    for (const auto& k : casi) {
        // The second argument is the number of fields already there, from which the proposed name
        // and position are worked out.
        const auto righe = RigheNuovoCampo(k.tipo, 0);
        EXPECT_EQ(proprietaDi(righe), comuni + k.altre) << k.tipo;
        if (k.special) {
            EXPECT_EQ(righe.back().valore, k.special) << k.tipo;
        }
    }
    EXPECT_EQ(RigheNuovoCampo("textbox", 0)[0].valore, "Controllo1");
    // Row 4 is Top. It starts at 70 and grows by 20 for each existing field: 70 with none, 130
    // with three.
    EXPECT_EQ(RigheNuovoCampo("textbox", 0)[4].valore, "70");
    EXPECT_EQ(RigheNuovoCampo("memo", 3)[0].valore, "Controllo4");
    EXPECT_EQ(RigheNuovoCampo("memo", 3)[4].valore, "130");
    // For a textbox, row 9 is "required": seven common rows, then Formula and Default before it.
    EXPECT_EQ(RigheNuovoCampo("textbox", 0)[9].valore, "False");
}

TEST_F(Proprieta, ANewFieldReachesEveryExistingRecordInOneStep) {
    aggiungiValore(valore, 1, "1");
    // Records 2 to 5, after record 1 above; together they are the five that the new field has to
    // reach.
    for (qint32 k = 2; k <= 5; ++k)
        aggiungiValore(valore, k, QString::number(k));
    nuovoCampo(4, [](frmProprietaControllo& p) {
        p.Lv1->topLevelItem(0)->setText(0, "Conservazione");
        EXPECT_EQ(p.Lv1->topLevelItem(7)->text(0), "Conservazione:"); // the caption follows
        p.cmdSCEGLI_Click();
    });
    // One answer is enough because the value is asked once for all the records. Its apostrophe
    // must arrive in the table as typed.
    script->inputAnswers = {QStringLiteral("l'ottima")};
    m->mnuNewCampo->trigger();
    EXPECT_EQ(script->last("input")->Prompt,
              "Specifica il Valore del nuovo Campo da assegnare ai record preesistenti:");
    EXPECT_EQ(script->count("msgbox"), 0); // no question about another field
    ASSERT_EQ(m->List2->count(), 3);
    EXPECT_EQ(m->List2->item(2)->text(), "Conservazione");
    const qint32 id = m->List2->item(2)->data(Qt::UserRole).toInt();
    const auto campo = LeggiCampo(id);
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->tipo, "slider");
    EXPECT_EQ(campo->special, "1|10");
    // Two fields were there before, so 70 + 2 * 20.
    EXPECT_EQ(campo->top, 110);
    EXPECT_EQ(campo->idCollezione, c);
    // Five rows, with 5 as the highest record number below: the existing records got the value and
    // no further one was created.
    EXPECT_EQ(conta("select count(*) from valori where id_campo=? and valore=?", {id, "l'ottima"}),
              5);
    EXPECT_EQ(conta("select max(numerorecord) from valori where id_campo=?", {id}), 5);
}

TEST_F(Proprieta, ACollectionWithoutRecordsOffersAnotherFieldAndRefusalsKeepTheDialog) {
    CreaCollezione("Altra", "");
    // Gives the name "Peso" to a field of the other collection; using it again in "Monete" must be
    // allowed, as names have to differ just within one collection.
    const qint32 altro = aggiungiCampo(ElencoCollezioni().back().id, {.nome = "Peso"});
    nuovoCampo(1, [](frmProprietaControllo& p) {
        p.Lv1->topLevelItem(0)->setText(0, "ZECCA");
        p.cmdSCEGLI_Click();
        // A QDialog's result stays Rejected until it is accepted, so this shows that the refused
        // confirmation did not close it. The name clashes with "zecca" although the case differs.
        EXPECT_EQ(p.result(), QDialog::Rejected); // still open
        EXPECT_EQ(p.Lv1->currentItem(), p.Lv1->topLevelItem(0));
        p.Lv1->topLevelItem(9)->setText(0, "forse");
        p.Lv1->topLevelItem(0)->setText(0, "Peso"); // taken only in another collection
        p.cmdSCEGLI_Click();
        // The name is now good, so the check goes on to "required" and the selection moves to that
        // row.
        EXPECT_EQ(p.Lv1->currentItem(), p.Lv1->topLevelItem(9));
        p.Lv1->topLevelItem(9)->setText(0, "true");
        p.cmdSCEGLI_Click();
    });
    modali.risposte.push_back([](QDialog& d) { // the second round: cancelled chooser
        dynamic_cast<FrmScegliCampi&>(d).cmdAnnulla_Click();
        return d.result();
    });
    // In the order of the questions: the two refusals, then Yes to another field, which opens the
    // chooser a second time.
    script->msgAnswers = {dialogs::vbOK, dialogs::vbOK, dialogs::vbYes};
    m->mnuNewCampo_Click();
    ASSERT_EQ(script->count("msgbox"), 3);
    EXPECT_EQ(script->shown[0].Prompt, NomeGiaAssegnato);
    EXPECT_EQ(script->shown[1].Prompt, "Proprietà REQUIRED non valida!");
    EXPECT_EQ(script->shown[2].Prompt,
              "Si desidera inserire un altro Campo alla propria Collezione?");
    EXPECT_EQ(script->shown[2].Title, "Aggiungere altro campo?");
    // The chooser, the property dialog, and the chooser again, where the second round is
    // cancelled.
    EXPECT_EQ(modali.mostrati, 3);
    ASSERT_EQ(m->List2->count(), 3);
    const qint32 id = m->List2->item(2)->data(Qt::UserRole).toInt();
    EXPECT_NE(id, altro);
    EXPECT_TRUE(LeggiCampo(id)->richiesto);
    // "valore" and "zecca", then the two called "Peso", one in each collection.
    EXPECT_EQ(conta("select count(*) from campi"), 4);

    // Cancelling the property dialog writes nothing; without a collection nothing opens.
    modali.risposte.clear();
    modali.mostrati = 0;
    nuovoCampo(2, [](frmProprietaControllo& p) { p.cmdAnnulla_Click(); });
    m->mnuNewCampo_Click();
    EXPECT_EQ(conta("select count(*) from campi"), 4);
    // No collection selected: the handler stops at its message, so the two dialogs counted below
    // belong to the cancelled round before it.
    m->Idtabella = -1;
    m->mnuNewCampo_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessuna Collezione Selezionata!");
    EXPECT_EQ(modali.mostrati, 2);
}

TEST_F(Proprieta, AValueTheFieldCannotHoldKeepsTheDialogOpenWithWhatWasTyped) {
    const struct {
        const char* nome;
        int riga; // Tabindex 2, Width 6
        const char* testo;
        const char* messaggio;
    } casi[] = {
        {"not a number", 6, "abc", "Proprietà WIDTH non valida!"},
        {"beyond the column", 6, "99999999999", "Proprietà WIDTH non valida!"},
        {"below the column", 2, "-3000000000", "Proprietà TABINDEX non valida!"},
    };
    nuovoCampo(1, [&](frmProprietaControllo& p) {
        p.Lv1->topLevelItem(0)->setText(0, "Anno");
        p.Lv1->topLevelItem(1)->setText(0, "anno di conio");
        for (const auto& k : casi) {
            // Put back at the end of the round, so that the next case has a single wrong value and
            // the last confirmation finds none.
            const QString prima = p.Lv1->topLevelItem(k.riga)->text(0);
            p.Lv1->topLevelItem(k.riga)->setText(0, k.testo);
            script->shown.clear();
            p.cmdSCEGLI_Click();
            EXPECT_EQ(p.result(), QDialog::Rejected) << k.nome; // still open
            EXPECT_FALSE(p.EseguiInserimentoCampo) << k.nome;
            ASSERT_TRUE(script->last("msgbox")) << k.nome;
            EXPECT_EQ(script->last("msgbox")->Prompt, k.messaggio) << k.nome;
            EXPECT_EQ(p.Lv1->currentItem(), p.Lv1->topLevelItem(k.riga)) << k.nome;
            EXPECT_EQ(p.Lv1->topLevelItem(0)->text(0), "Anno") << k.nome;
            EXPECT_EQ(p.Lv1->topLevelItem(1)->text(0), "anno di conio") << k.nome;
            p.Lv1->topLevelItem(k.riga)->setText(0, prima);
        }
        p.cmdSCEGLI_Click();
    });
    // One OK for each of the three refusals, then No to adding another field, which is asked
    // because the collection has no records.
    script->msgAnswers = {dialogs::vbOK, dialogs::vbOK, dialogs::vbOK, dialogs::vbNo};
    m->mnuNewCampo_Click();
    const qint32 id = IdCampoPerNome(c, "Anno");
    ASSERT_GT(id, 0);
    EXPECT_EQ(LeggiCampo(id)->tooltip, "anno di conio");
    // The proposed width, which the refused attempts did not alter.
    EXPECT_EQ(LeggiCampo(id)->width, 200);
}
