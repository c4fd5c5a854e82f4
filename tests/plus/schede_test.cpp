/*
 * Checks how a collection's fields become controls on the record window and the designer, and how
 * stored values pass between the database and those controls. Each test builds the controls first,
 * then loads a record into them, and may change, check and save them. Controls are known by keys
 * such as "Text1(2)", a map ties each key to its field's id, and saving is judged by reading the
 * stored values back. The last test works on bare controls without a database.
 */
#include "platform/dialogs.h"
#include "plus/modello.h"
#include "plus/ui/finestracampi.h"
#include "plus/ui/frmrecord.h"
#include "plus/ui/valorirecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A collection with a field of every kind, read in this order.
class Schede : public DatabasePlus {
protected:
    // Controls are numbered by kind in the order the fields are made: nome is Text1(1) and peso,
    // also a text box, is Text1(2). The tests rely on these numbers, so a text field added here
    // before peso would shift them. The kind "griglia" matches no control, and strano gets none.
    void SetUp() override {
        DatabasePlus::SetUp();
        c = CreaCollezione("Minerali", "");
        nome = aggiungiCampo(
            c, {.nome = "nome", .etichetta = "Nome", .tabindex = 2, .tooltip = "il nome"});
        note =
            aggiungiCampo(c, {.nome = "note", .tipo = "memo", .etichetta = "Note", .tabindex = 0});
        colore = aggiungiCampo(
            c, {.nome = "colore", .tipo = "combo", .etichetta = "Colore", .special = "Rosso||Blu"});
        durezza = aggiungiCampo(
            c, {.nome = "durezza", .tipo = "slider", .etichetta = "Durezza", .special = "1|10"});
        raro = aggiungiCampo(c, {.nome = "raro", .tipo = "checkbox"});
        forma = aggiungiCampo(
            c,
            {.nome = "forma", .tipo = "list", .etichetta = "Forma", .special = "cubo|prisma|ago"});
        foto = aggiungiCampo(
            c, {.nome = "foto", .tipo = "image", .etichetta = "Foto", .special = "True"});
        peso = aggiungiCampo(c, {.nome = "peso", .tipo = "TextBox", .top = 0});
        aggiungiCampo(c, {.nome = "strano", .tipo = "griglia", .etichetta = "Strano"});
    }
    qint32 c = 0, nome = 0, note = 0, colore = 0, durezza = 0, raro = 0, forma = 0, foto = 0,
           peso = 0;
};

} // namespace

TEST_F(Schede, TheRecordWindowGetsOneControlPerFieldMappedLabelledAndPlaced) {
    // Building must drop this row: the key is looked up below and has to give 0.
    ScriviMappa(c, "Text1(9)", 77); // left from an earlier build
    frmRecord w;
    CaricaControlliCollezione(w, c);

    QStringList chiavi;
    // Templates, labels and the field of unknown kind are not among the data controls.
    for (QWidget* x : w.ControlliDati())
        chiavi << FinestraCampi::Chiave(x);
    EXPECT_EQ(chiavi, QStringList({"Text1(1)", "Memo1(1)", "Combo1(1)", "Slider1(1)", "Check1(1)",
                                   "List1(1)", "Image1(1)", "Text1(2)"}));
    // An id of 0 means that a key has no field, as for the old row, the labels and the template at
    // index 0.
    const struct {
        const char* chiave;
        qint32 campo;
    } mappa[] = {{"Text1(1)", nome},      {"Memo1(1)", note},  {"Combo1(1)", colore},
                 {"Slider1(1)", durezza}, {"Check1(1)", raro}, {"List1(1)", forma},
                 {"Image1(1)", foto},     {"Text1(2)", peso},  {"Text1(9)", 0},
                 {"Label1(1)", 0},        {"Text1(0)", 0}};
    for (const auto& m : mappa)
        EXPECT_EQ(IdCampoDaMappa(c, m.chiave), m.campo) << m.chiave;

    // The record window's toolbar takes space at the top, so stored positions are moved down by
    // its height: a top of 30 becomes 30 + barra.
    const int barra = w.Toolbar1->height();
    EXPECT_EQ(w.Text1[1]->geometry(), QRect(10, 30 + barra, 120, 24));
    EXPECT_EQ(w.Text1[2]->y(), barra); // top 0 sits right under the toolbar
    EXPECT_EQ(w.Text1[1]->toolTip(), "il nome");
    // A text box can be made read-only and still let its text be selected; a combo box has no such
    // state and is disabled instead.
    EXPECT_TRUE(w.Text1[1]->isReadOnly());
    EXPECT_FALSE(w.Combo1[1]->isEnabled());

    // Labels: one per field with a caption, except the check box, 20 pixels above.
    ASSERT_EQ(w.Label1.size(), 7u); // template + Nome, Note, Colore, Durezza, Forma, Foto
    EXPECT_EQ(w.Label1[1]->text(), "Nome");
    EXPECT_EQ(w.Label1[1]->pos(), QPoint(10, 10 + barra));
    // The tag holds the key of the control that the label belongs to.
    EXPECT_EQ(w.Label1[1]->property("tag").toString(), "Text1(1)");
    // raro has no caption, so its name is shown, on the box itself and not on a label.
    EXPECT_EQ(w.Check1[1]->text(), "raro");

    // "Rosso||Blu" gives three items with an empty one in the middle. Records store the index, so
    // dropping the empty item would turn a stored 2, Blu, into an index past the end.
    EXPECT_EQ(w.Combo1[1]->count(), 3);
    EXPECT_EQ(w.Combo1[1]->currentIndex(), -1);
    EXPECT_EQ(w.Slider1[1]->orientation(), Qt::Horizontal);
    EXPECT_EQ(w.Combo1[1]->itemText(1), "");
    EXPECT_EQ(w.Slider1[1]->minimum(), 1);
    EXPECT_EQ(w.Slider1[1]->maximum(), 10);
    EXPECT_EQ(w.List1[1]->count(), 3);
    EXPECT_TRUE(w.Image1[1]->hasScaledContents());

    // Tab order by each field's position: note (0) before nome (2).
    const auto& ordine = w.OrdineTab();
    // The search gives end() for a control that is not in the order, which is how the picture is
    // shown to be left out.
    const auto pos = [&](QWidget* x) { return std::find(ordine.begin(), ordine.end(), x); };
    EXPECT_LT(pos(w.Memo1[1]), pos(w.Text1[1]));
    EXPECT_EQ(pos(w.Image1[1]), ordine.end());

    // Built again for another collection: nothing of the first build survives.
    const qint32 altra = CreaCollezione("Conchiglie", "");
    const qint32 specie = aggiungiCampo(altra, {.nome = "specie"});
    // A QPointer becomes null when its object is destroyed, so the check after the second build
    // proves that the old box is gone by then and not just hidden or due for deletion later.
    QPointer<QLineEdit> vecchio = w.Text1[1];
    CaricaControlliCollezione(w, altra);
    EXPECT_TRUE(vecchio.isNull());
    ASSERT_EQ(w.ControlliDati().size(), 1u);
    EXPECT_EQ(FinestraCampi::Chiave(w.ControlliDati()[0]), "Text1(1)");
    EXPECT_EQ(IdCampoDaMappa(altra, "Text1(1)"), specie);
    // Just the template is left, as specie has no caption.
    EXPECT_EQ(w.Label1.size(), 1u);
}

namespace {

// The built controls in the order Tab visits them: the window's focus chain, from the window
// round to it again, keeping what Tab can stop on (any other widget shows by its class).
QStringList giroTab(QWidget& w) {
    // The chain is a ring, so the walk ends when it meets the window again. isVisibleTo tells
    // whether a control would show if the window did, so this also works on a window that is not
    // on screen.
    QStringList giro;
    for (QWidget* x = w.nextInFocusChain(); x && x != &w; x = x->nextInFocusChain())
        if ((x->focusPolicy() & Qt::TabFocus) && x->isVisibleTo(&w))
            giro << (FinestraCampi::Chiave(x).isEmpty()
                         ? QString::fromLatin1(x->metaObject()->className())
                         : FinestraCampi::Chiave(x));
    return giro;
}

QStringList chiavi(const std::vector<QWidget*>& controlli) {
    QStringList out;
    for (const QWidget* x : controlli)
        out << FinestraCampi::Chiave(x);
    return out;
}

} // namespace

TEST_F(Schede, TabFollowsTheFieldsOrderAlsoAfterTheWindowIsBuiltAgain) {
    // Each field takes its place at its position among those read before it.
    aggiungiCampo(c, {.nome = "zona", .tabindex = 3});
    // A position past the end puts the field last.
    aggiungiCampo(c, {.nome = "extra", .tabindex = 99});
    frmRecord w;
    // The window is a local variable, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.Carica(c, 1);
    // nome is read first and starts the list; note, colore, durezza, raro, forma and peso each go
    // in at 0 and push the earlier ones back, which leaves peso first and nome last. zona then
    // goes in at 3, after Text1(2), List1(1) and Check1(1), and extra at the end. The picture
    // takes no place and is not counted.
    const QStringList attesi{"Text1(2)",  "List1(1)", "Check1(1)", "Text1(3)", "Slider1(1)",
                             "Combo1(1)", "Memo1(1)", "Text1(1)",  "Text1(4)"};
    EXPECT_EQ(giroTab(w), attesi);
    EXPECT_EQ(chiavi(w.OrdineTab()), attesi);

    // A field added while a record is edited: the window built again puts it in its place.
    w.Toolbar1_ButtonClick("edit");
    aggiungiCampo(c, {.nome = "anno", .tabindex = 1});
    w.Ricostruisci();
    QStringList dopo = attesi;
    // anno is read last and goes in at 1, right behind Text1(2); the others keep their order.
    dopo.insert(1, "Text1(5)");
    EXPECT_EQ(giroTab(w), dopo);
    EXPECT_EQ(chiavi(w.OrdineTab()), dopo);
}

TEST_F(Schede, KindSettingsAndTheDesigner) {
    // A single number is both limits, and text that is no number counts as 0. For "8|3" the limits
    // come back as written; the larger of the two is compared because a QSlider given a maximum
    // below its minimum uses the minimum for both.
    const struct {
        const char* nome;
        const char* special;
        int minimo, massimo;
    } slider[] = {{"range", "1|10", 1, 10},
                  {"single number", "5", 5, 5},
                  {"empty", "", 0, 0},
                  {"text", "abc|x", 0, 0},
                  {"reversed", "8|3", 8, 8}};
    for (const auto& s : slider) {
        const auto [minimo, massimo] = LimitiSlider(s.special);
        EXPECT_EQ(minimo, s.minimo) << s.nome;
        EXPECT_EQ(std::max(minimo, massimo), s.massimo) << s.nome;
    }
    // "true" in either letter case and "-1" scale the picture; 0, nothing and unknown words do
    // not.
    const struct {
        const char* special;
        bool adatta;
    } immagini[] = {{"true", true}, {"FALSE", false}, {"0", false},
                    {"-1", true},   {"", false},      {"forse", false}};
    for (const auto& i : immagini)
        EXPECT_EQ(AdattaImmagine(i.special), i.adatta) << i.special;
    // An empty setting gives no items at all, not one empty item, while empty pieces between bars
    // are kept.
    EXPECT_EQ(ElementiLista(""), QStringList());
    EXPECT_EQ(ElementiLista("a||b"), QStringList({"a", "", "b"}));

    // The designer counts tops from its own top and shows no tooltips.
    FinestraCampi designer(QStringLiteral("frmAnteprima"));
    CaricaControlliCollezione(designer, c);
    // No toolbar height is added here, unlike in the record window.
    EXPECT_EQ(designer.Text1[1]->y(), 30);
    EXPECT_EQ(designer.Text1[2]->y(), 0);
    EXPECT_EQ(designer.Label1[1]->y(), 10);
    EXPECT_TRUE(designer.Text1[1]->toolTip().isEmpty());
    EXPECT_FALSE(designer.Text1[1]->isReadOnly());
}

TEST_F(Schede, ShowingARecordPutsStoredValuesOnTheControlsAndComputesFormulas) {
    // An empty formula still takes an entry in TabellaFormule, so prezzo is entry 0, doppio 1,
    // somma 2 and rotta 3. Their boxes are Text1(3) to Text1(6), after nome and peso.
    const qint32 prezzo = aggiungiCampo(c, {.nome = "prezzo", .formula = ""});
    const qint32 doppio = aggiungiCampo(c, {.nome = "doppio", .formula = "prezzo * 2"});
    aggiungiCampo(c, {.nome = "somma", .formula = "prezzo + peso"});
    const qint32 rotta = aggiungiCampo(c, {.nome = "rotta", .formula = "manca + 1"});
    const QString immagine = testenv::root() + "/quarzo.png";
    QImage(8, 8, QImage::Format_RGB32).save(immagine);
    // Lists store an index and not a text, and -1 is no selection. doppio has an old stored value
    // to show that the computed one wins: 3 * 2 gives 6, and somma is 3 + 4, so 7. rotta names a
    // field that does not exist.
    const struct {
        qint32 campo;
        const char* valore;
    } record1[] = {{nome, "Quarzo"},   {note, "riga 1\nriga 2"},
                   {colore, "2"},      {durezza, "7"},
                   {raro, "1"},        {forma, "-1"},
                   {peso, "4"},        {prezzo, "3"},
                   {doppio, "vecchio"}};
    for (const auto& v : record1)
        aggiungiValore(v.campo, 1, v.valore);
    aggiungiValore(foto, 1, immagine);
    // Values out of range for their control: 50 on a slider ending at 10, a check state of 5, item
    // 9 of a list of three, and a picture file that is not there.
    const struct {
        qint32 campo;
        const char* valore;
    } record2[] = {{nome, "Pirite"}, {colore, ""}, {durezza, "50"},
                   {raro, "5"},      {forma, "9"}, {foto, "/non/esiste.png"}};
    for (const auto& v : record2)
        aggiungiValore(v.campo, 2, v.valore);

    frmRecord w;
    CaricaControlliCollezione(w, c);
    CaricaValoriRecord(w, 1, c);
    EXPECT_EQ(w.windowTitle(), "Record N. 1");
    EXPECT_EQ(w.Text1[1]->text(), "Quarzo");
    EXPECT_EQ(w.Memo1[1]->toPlainText(), "riga 1\nriga 2");
    EXPECT_EQ(w.Combo1[1]->currentIndex(), 2);
    EXPECT_EQ(w.Slider1[1]->value(), 7);
    EXPECT_TRUE(w.Check1[1]->isChecked());
    EXPECT_EQ(TestoValoreControllo(w.List1[1]), "-1");
    EXPECT_FALSE(w.Image1[1]->pixmap().isNull());
    // The control gives back the path it was loaded from, which is what a record stores.
    EXPECT_EQ(TestoValoreControllo(w.Image1[1]), immagine);
    EXPECT_EQ(w.Text1[4]->text(), "6");
    EXPECT_EQ(w.Text1[5]->text(), "7");
    EXPECT_EQ(w.Text1[6]->text(), "Formula non risolvibile #1");
    ASSERT_EQ(w.TabellaFormule.size(), 4u);
    EXPECT_EQ(w.TabellaFormule[1].chiave, "Text1(4)");
    EXPECT_EQ(w.TabellaFormule[3].idCampo, QString::number(rotta));

    // Values a control cannot take show nothing else; the empty list value reads as 0.
    CaricaValoriRecord(w, 2, c);
    EXPECT_EQ(w.Combo1[1]->currentIndex(), 0);
    EXPECT_EQ(w.Slider1[1]->value(), 10);
    EXPECT_EQ(w.Check1[1]->checkState(), Qt::Unchecked);
    EXPECT_EQ(TestoValoreControllo(w.List1[1]), "-1");
    EXPECT_TRUE(w.Image1[1]->pixmap().isNull());
    EXPECT_EQ(w.Text1[2]->text(), "4"); // no row for record 2: keeps what it showed
    // prezzo has no value in record 2, so doppio cannot be computed.
    EXPECT_EQ(w.Text1[4]->text(), "Formula non risolvibile #2");

    // ...and saving the record without touching them keeps what is stored.
    w.Text1[1]->setText("Pirite d'oro");
    // The slider shows 10 where 50 is stored, and the list shows -1 where 9 is. Saving what the
    // controls show would replace these values, so a control that has not been changed since
    // loading must leave its stored value alone.
    ASSERT_TRUE(SalvaModificheRecord(w, c, 2));
    const struct {
        qint32 campo;
        const char* valore;
    } salvati[] = {{nome, "Pirite d'oro"}, {colore, ""},
                   {durezza, "50"},        {raro, "5"},
                   {forma, "9"},           {foto, "/non/esiste.png"}};
    for (const auto& s : salvati)
        EXPECT_EQ(ValoriRecord(c, 2).value(s.campo), s.valore) << s.valore;
    // One row carries today's date, the changed name: untouched values keep their old date too.
    EXPECT_EQ(conta("select count(*) from valori where numerorecord=2 and data_mod=?",
                    {QDate::currentDate()}),
              1);

    // Beyond the last record nothing changes but the caption; record 0 not even that.
    CaricaValoriRecord(w, 99, c);
    EXPECT_EQ(w.Text1[1]->text(), "Pirite d'oro");
    EXPECT_EQ(w.windowTitle(), "Record N. 99");
    CaricaValoriRecord(w, 0, c);
    EXPECT_EQ(w.windowTitle(), "Record N. 99");
}

TEST_F(Schede, ClearingCheckingAndAppendingANewRecord) {
    // Four records exist, so the new one must get number 5.
    for (qint32 n = 1; n <= 4; ++n)
        aggiungiValore(nome, n, QString::number(n));
    const qint32 codice =
        aggiungiCampo(c, {.nome = "codice", .predefinito = "N/D", .richiesto = true});
    const qint32 luogo = aggiungiCampo(c, {.nome = "luogo", .richiesto = true});
    dialogs::ScriptGuard script;
    frmRecord w;
    CaricaControlliCollezione(w, c);
    CaricaValoriRecord(w, 1, c);
    w.List1[1]->setCurrentRow(1);
    PulisciControlli(w);
    EXPECT_EQ(w.Text1[1]->text(), "");
    EXPECT_EQ(w.Slider1[1]->value(), 1);              // 0 lies below its minimum
    EXPECT_EQ(TestoValoreControllo(w.List1[1]), "1"); // lists keep their selection
    EXPECT_EQ(TestoValoreControllo(w.Image1[1]), "");

    // Both required fields are empty. codice is filled from its default and passes, while luogo
    // has none and is refused, so there is one message. The default stays in the box although the
    // check as a whole fails.
    EXPECT_FALSE(VerificaCampiObbligatori(w, c));
    EXPECT_EQ(w.Text1[3]->text(), "N/D"); // a default is never refused
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last()->Prompt, "Valore del campo luogo non specificato!");
    EXPECT_EQ(script->last()->Title, "Errore...");
    EXPECT_EQ(script->last()->Style, dialogs::vbCritical);

    w.Text1[4]->setText("Elba");
    ASSERT_TRUE(VerificaCampiObbligatori(w, c));
    qint32 numero = 0;
    ASSERT_TRUE(SalvaNuovoRecord(w, c, numero));
    EXPECT_EQ(numero, 5);
    // Ten rows: the eight fields of the fixture that have a control, plus codice and luogo. strano
    // has no control and gets no row.
    EXPECT_EQ(conta("select count(*) from valori where numerorecord=5 and data_ins=? and "
                    "data_mod=?",
                    {QDate::currentDate(), QDate::currentDate()}),
              10);
    const auto salvato = ValoriRecord(c, 5);
    EXPECT_EQ(salvato.value(codice), "N/D");
    EXPECT_EQ(salvato.value(luogo), "Elba");
    EXPECT_EQ(salvato.value(foto), "");
    // The selection made before clearing goes into the new record, because clearing leaves lists
    // alone.
    EXPECT_EQ(salvato.value(forma), "1");
    EXPECT_EQ(salvato.value(raro), "0");
}

TEST_F(Schede, AFailedSaveWritesNothingAndSaysSo) {
    aggiungiValore(nome, 1, "Quarzo");
    aggiungiValore(peso, 1, "4");
    dialogs::ScriptGuard script;
    frmRecord w;
    CaricaControlliCollezione(w, c);
    CaricaValoriRecord(w, 1, c);
    w.Text1[1]->setText("Calcite");
    w.Text1[2]->setText("9");
    // The trigger refuses just the new peso. The new name would be accepted on its own, so finding
    // "Quarzo" afterwards shows that the whole save was undone and not only the refused row.
    DatabaseCollezioni.Execute(
        QStringLiteral("create trigger blocca_peso before update on valori when new.valore = '9' "
                       "begin select raise(abort, 'bloccato'); end"));
    EXPECT_FALSE(SalvaModificheRecord(w, c, 1));
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Errore in fase di modifica Record\r\n"));
    EXPECT_EQ(ValoriRecord(c, 1).value(nome), "Quarzo");

    // peso's box still holds 9, so adding a record with the same controls fails as well. The count
    // of 1 then shows that no part of a second record stayed behind.
    DatabaseCollezioni.Execute(
        QStringLiteral("create trigger blocca_nuovo before insert on valori when new.valore = '9' "
                       "begin select raise(abort, 'bloccato'); end"));
    qint32 numero = 0;
    EXPECT_FALSE(SalvaNuovoRecord(w, c, numero));
    EXPECT_TRUE(
        script->last("msgbox")->Prompt.startsWith("Errore in fase di inserimento Record\r\n"));
    EXPECT_EQ(ContaRecord(c), 1);
}

TEST(ValoriControlli, StoredIndicesAndStatesOnListsAndCheckBoxes) {
    // The window is declared before its children and so destroyed after them. Each child leaves
    // its parent when it is destroyed, and the window does not delete a local variable.
    FinestraCampi w(QStringLiteral("frmRecord"));
    QListWidget lista(&w);
    QComboBox combo(&w);
    for (const char* v : {"cubo", "prisma", "ago"}) {
        lista.addItem(v);
        combo.addItem(v);
    }
    QCheckBox casella(&w);
    // The stored check states are not Qt's own numbers: 1 is checked and 2 partially checked,
    // while in Qt::CheckState these are 2 and 1, so a plain cast would swap them. For the lists,
    // text that is no number reads as index 0, but an index past the end selects nothing.
    const struct {
        const char* valore;
        const char* indice; // the stored text the list gives back
        Qt::CheckState stato;
    } casi[] = {{"2", "2", Qt::PartiallyChecked}, {"-1", "-1", Qt::Unchecked},
                {"", "0", Qt::Unchecked},         {"1", "1", Qt::Checked},
                {"9", "-1", Qt::Unchecked},       {"abc", "0", Qt::Unchecked},
                {"0", "0", Qt::Unchecked}};
    for (const auto& c : casi) {
        // The cases run on the same controls, so each value must also clear what the one before it
        // left: "-1" has to remove the selection made by "2", and "9" the one made by "1".
        ImpostaValoreControllo(&lista, c.valore);
        ImpostaValoreControllo(&combo, c.valore);
        ImpostaValoreControllo(&casella, c.valore);
        EXPECT_EQ(TestoValoreControllo(&lista), c.indice) << c.valore;
        EXPECT_EQ(TestoValoreControllo(&combo), c.indice) << c.valore;
        EXPECT_EQ(casella.checkState(), c.stato) << c.valore;
    }
    // The loop left the box unchecked; the third state must be written back as the number it was
    // read from.
    ImpostaValoreControllo(&casella, "2");
    EXPECT_EQ(TestoValoreControllo(&casella), "2");
}
