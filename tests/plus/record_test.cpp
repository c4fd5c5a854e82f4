/*
 * Drives the record window of a collection through its toolbar: browsing, adding, editing,
 * deleting, and saving while the fields change underneath. The fixtures build small collections
 * directly in the database, open frmRecord on them and compare what the controls show with what
 * ValoriRecord reads back. FinestraRecord covers the plain window, DischiAperti adds a second
 * build or the deletion of the collection, and DischiNelGestore makes the changes through the
 * manager, Form1. Typed text reaches the database when "ok" is clicked, so the tests change fields
 * between typing and that click. Answers to message, file and input boxes have to be queued in
 * script beforehand.
 */
#include "platform/dialogs.h"
#include "plus/campi.h"
#include "plus/importazioni.h"
#include "plus/modello.h"
#include "plus/proprieta.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmanteprima.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmrecord.h"
#include "plus/ui/valorirecord.h"
#include "plus_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A collection of films: titolo and anno, with n records "Film k" / 1980+k.
class FinestraRecord : public DatabasePlus {
protected:
    // Record k gets "Film k" and the year 1980 + k, so record 3 is Film 3 of 1983, and n records
    // make 2n rows in valori. With n = 0 the two fields exist but there is no record.
    void riempi(int n) {
        c = CreaCollezione("Film", "");
        titolo = aggiungiCampo(c, {.nome = "titolo", .etichetta = "Titolo"});
        anno = aggiungiCampo(c, {.nome = "anno", .top = 80});
        for (int k = 1; k <= n; ++k) {
            aggiungiValore(titolo, k, "Film " + QString::number(k));
            aggiungiValore(anno, k, QString::number(1980 + k));
        }
    }
    frmRecord& apri(qint32 record) {
        w = std::make_unique<frmRecord>();
        // The unique_ptr owns the window; if closing it deleted it as well, it would be freed
        // twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Carica(c, record);
        return *w;
    }
    // Control arrays count from 1 and titolo is the first text field, so Text1[1] is its box.
    QString mostrato() const { return w->Text1[1]->text(); }
    // Lists the keys in the fixed order of the array, which is why the expected lists below can be
    // compared directly. A button has to be both visible and enabled to be listed.
    QStringList bottoniAttivi() const {
        QStringList out;
        for (const char* k : {"first", "prev", "next", "last", "new", "del", "edit", "ok", "no"})
            if (w->Bottone(k)->isVisible() && w->Bottone(k)->isEnabled())
                out << k;
        return out;
    }
    dialogs::ScriptGuard script;
    std::unique_ptr<frmRecord> w;
    qint32 c = 0, titolo = 0, anno = 0;
};

const QStringList Consultazione{"first", "prev", "next", "last", "new", "del", "edit"};
const QStringList InModifica{"ok", "no"};

} // namespace

TEST_F(FinestraRecord, ToolbarAndControlsFollowTheMode) {
    riempi(2);
    frmRecord& f = apri(1);
    EXPECT_EQ(bottoniAttivi(), Consultazione);
    EXPECT_FALSE(f.Bottone("ok")->isVisible());
    EXPECT_TRUE(f.Text1[1]->isReadOnly());
    EXPECT_EQ(f.Bottone("del")->toolTip(), "Elimina il Record Corrente");
    // The button's own widget must carry the tooltip text as its accessible name, where a screen
    // reader finds it.
    EXPECT_EQ(f.Toolbar1->widgetForAction(f.Bottone("del"))->accessibleName(),
              "Elimina il Record Corrente");
    for (const char* modo : {"new", "edit"}) {
        f.Toolbar1_ButtonClick(modo);
        EXPECT_EQ(bottoniAttivi(), InModifica) << modo;
        EXPECT_FALSE(f.Text1[1]->isReadOnly()) << modo;
        // The key is given in capitals here and in small letters in other tests; both must work.
        f.Toolbar1_ButtonClick("NO");
        EXPECT_EQ(bottoniAttivi(), Consultazione) << modo;
        EXPECT_TRUE(f.Text1[1]->isReadOnly()) << modo;
    }
}

TEST_F(FinestraRecord, NavigationStaysWithinTheRecords) {
    riempi(10);
    frmRecord& f = apri(3);
    const struct {
        const char* nome;
        const char* tasto;
        qint32 atteso;
    } passi[] = {{"first", "first", 1}, {"prev on 1", "prev", 1},     {"next", "next", 2},
                 {"last", "last", 10},  {"next on last", "next", 10}, {"prev", "prev", 9}};
    // The steps build on one another, starting from record 3: 1, still 1, 2, 10, still 10, 9. At
    // either end the button leaves the record where it is.
    for (const auto& p : passi) {
        f.Toolbar1_ButtonClick(p.tasto);
        EXPECT_EQ(f.CurrRecord, p.atteso) << p.nome;
        EXPECT_EQ(mostrato(), "Film " + QString::number(p.atteso)) << p.nome;
        EXPECT_EQ(f.windowTitle(), "Record N. " + QString::number(p.atteso)) << p.nome;
    }

    // A new record while record 9 is shown becomes record 11, the current one.
    f.Toolbar1_ButtonClick("new");
    EXPECT_EQ(mostrato(), "");
    // The number does not move while the new record is being typed, so cancelling can go back to
    // record 9.
    EXPECT_EQ(f.CurrRecord, 9);
    f.Text1[1]->setText("Blade");
    f.Toolbar1_ButtonClick("ok");
    // The new number is the count plus one, 10 + 1, and has nothing to do with the record shown
    // before.
    EXPECT_EQ(f.CurrRecord, 11);
    EXPECT_EQ(ContaRecord(c), 11);
    EXPECT_EQ(bottoniAttivi(), Consultazione);
    f.Toolbar1_ButtonClick("prev");
    EXPECT_EQ(mostrato(), "Film 10");
}

TEST_F(FinestraRecord, AnEmptyCollectionStartsAtOneAndLastGoesToNothing) {
    riempi(0);
    frmRecord& f = apri(1);
    f.Toolbar1_ButtonClick("last");
    // Last goes to the number of records, here 0, and the new record below then becomes 0 + 1.
    EXPECT_EQ(f.CurrRecord, 0);
    f.Toolbar1_ButtonClick("new");
    f.Text1[1]->setText("Primo");
    f.Toolbar1_ButtonClick("ok");
    EXPECT_EQ(f.CurrRecord, 1);
    EXPECT_EQ(ValoriRecord(c, 1).value(titolo), "Primo");
}

TEST_F(FinestraRecord, CancelShowsTheStoredRecordAgain) {
    riempi(3);
    frmRecord& f = apri(2);
    for (const char* modo : {"edit", "new"}) {
        f.Toolbar1_ButtonClick(modo);
        f.Text1[1]->setText("scritto e lasciato");
        f.Toolbar1_ButtonClick("no");
        EXPECT_EQ(mostrato(), "Film 2") << modo;
        EXPECT_EQ(f.CurrRecord, 2) << modo;
    }
    // The cancelled "new" must not leave a fourth record behind.
    EXPECT_EQ(ContaRecord(c), 3);
    EXPECT_EQ(ValoriRecord(c, 2).value(titolo), "Film 2");
}

TEST_F(FinestraRecord, DeletingAsksThenClosesTheGap) {
    riempi(6);
    frmRecord& f = apri(4);
    // One answer for each of the three clicks: No and Cancel delete nothing, Yes deletes record 4.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbCancel, dialogs::vbYes};
    for (int i = 0; i < 3; ++i)
        f.Toolbar1_ButtonClick("del");
    EXPECT_EQ(script->last()->Prompt, "Sicuro di voler eliminare il record corrente?");
    EXPECT_EQ(script->last()->Title, "Attenzione");
    // The second button, No, is the default, so pressing Enter by mistake does not delete.
    EXPECT_EQ(script->last()->Style,
              dialogs::vbYesNoCancel | dialogs::vbQuestion | dialogs::vbDefaultButton2);
    EXPECT_EQ(ContaRecord(c), 5);
    EXPECT_EQ(f.CurrRecord, 4);
    EXPECT_EQ(mostrato(), "Film 5"); // the former record 5, now number 4
    // Record 5 is the former 6, hence 1980 + 6. Both fields of a record must move together, or
    // titles and years would part.
    EXPECT_EQ(ValoriRecord(c, 5).value(anno), "1986");
    // Five records with two values each.
    EXPECT_EQ(conta("select count(*) from valori"), 10);

    // Deleting the last record moves to the new last one; the only one leaves an empty window.
    f.Toolbar1_ButtonClick("last");
    script->msgAnswers.push_back(dialogs::vbYes);
    f.Toolbar1_ButtonClick("del");
    // Record 5 was the last; with it gone the window steps back to 4, which holds Film 5 since the
    // first deletion.
    EXPECT_EQ(f.CurrRecord, 4);
    EXPECT_EQ(mostrato(), "Film 5");
    // Deleted behind the window's back, from the highest number down, so that no renumbering is
    // needed and record 1 is what remains.
    EliminaRecord(c, 4);
    EliminaRecord(c, 3);
    EliminaRecord(c, 2);
    // The window still stands on number 4, which is gone by now; this brings it to record 1 before
    // the last deletion.
    f.Toolbar1_ButtonClick("first");
    script->msgAnswers.push_back(dialogs::vbYes);
    f.Toolbar1_ButtonClick("del");
    EXPECT_EQ(ContaRecord(c), 0);
    EXPECT_EQ(f.CurrRecord, 0);
    EXPECT_EQ(mostrato(), "");
    EXPECT_EQ(f.windowTitle(), "Inserimento Dati");
}

TEST_F(FinestraRecord, DeleteAndRenumberingAreOneStepAndANumberWithoutRecordMovesNothing) {
    riempi(3);
    // The trigger makes updates of valori fail. Deleting record 1 has to renumber records 2 and 3,
    // so the failure comes after the deletion has begun.
    DatabaseCollezioni.Execute("create trigger blocca before update on valori "
                               "begin select raise(abort, 'bloccato'); end");
    EXPECT_THROW(EliminaRecord(c, 1), dao::DaoError);
    // The values already deleted must be back: had the deletion stayed without the renumbering,
    // the numbers would have a gap.
    EXPECT_EQ(ValoriRecord(c, 1).value(titolo), "Film 1");
    DatabaseCollezioni.Execute("drop trigger blocca");
    // Closing the gap after record 0 without checking that it exists would push records 1 to 3
    // down by one.
    EliminaRecord(c, 0);
    EliminaRecord(c, 9);
    EXPECT_EQ(ContaRecord(c), 3);
    EXPECT_EQ(ValoriRecord(c, 3).value(titolo), "Film 3");
}

TEST_F(FinestraRecord, SavingARecordDeletedMeanwhileIsRefused) {
    riempi(2);
    frmRecord& f = apri(2);
    f.Toolbar1_ButtonClick("edit");
    f.Text1[1]->setText("Cambiato");
    // Deletes the record while the window is still editing it.
    EliminaRecord(c, 2);
    f.Toolbar1_ButtonClick("ok");
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Il record N. 2 non esiste più: modifiche non salvate!");
    // The window stays in editing mode, so the typed text is not lost, and record 2 is not brought
    // back by the save.
    EXPECT_TRUE(f.ModalitaModifica());
    EXPECT_EQ(ContaRecord(c), 1);
    EXPECT_EQ(ValoriRecord(c, 1).value(titolo), "Film 1");
}

TEST_F(FinestraRecord, RecordAsTextAndOnTheClipboard) {
    riempi(0);
    aggiungiValore(titolo, 1, "Blade");
    aggiungiValore(anno, 1, "1982");
    // Columns are sorted by field name, so anno precedes titolo although it was made later. Tabs
    // separate the columns, and there is no line end after the values.
    EXPECT_EQ(RecordComeTesto(c, 1), "anno\ttitolo\r\n1982\tBlade");
    EXPECT_EQ(RecordComeTesto(c, 2), "");
    apri(1).mnuClipBoard->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "anno\ttitolo\r\n1982\tBlade");
}

TEST_F(FinestraRecord, AMemoEditedAtItsEndKeepsTheLineEndsItWasStoredWith) {
    c = CreaCollezione("Appunti", "");
    const qint32 memo = aggiungiCampo(c, {.nome = "testo", .tipo = "memo", .height = 120});
    // QPlainTextEdit hands its text back with LF whatever was put in, so the line ends of the
    // stored text have to be remembered and put back on saving. In the last case riga2 has no line
    // end, and the typed riga3 continues it.
    const struct {
        const char* nome;
        const char* memorizzato;
        const char* atteso; // after "riga3", Enter and "riga4" typed at the end
    } casi[] = {
        {"CR LF, as files made on Windows", "riga1\r\nriga2\r\n",
         "riga1\r\nriga2\r\nriga3\r\nriga4"},
        {"LF", "riga1\nriga2\n", "riga1\nriga2\nriga3\nriga4"},
        {"CR alone", "riga1\rriga2\r", "riga1\rriga2\rriga3\rriga4"},
        {"CR LF without a final line end", "riga1\r\nriga2", "riga1\r\nriga2riga3\r\nriga4"},
    };
    // Record n holds case n - 1, as records count from 1 and the table from 0.
    for (qint32 n = 1; n <= qint32(std::size(casi)); ++n)
        aggiungiValore(memo, n, casi[n - 1].memorizzato);
    // One window for every record: each one's line ends come from its own stored text.
    frmRecord& f = apri(1);
    QPlainTextEdit* m = f.Memo1[1];
    ASSERT_NE(m, nullptr);
    for (qint32 n = 1; n <= qint32(std::size(casi)); ++n) {
        SCOPED_TRACE(casi[n - 1].nome);
        f.Toolbar1_ButtonClick("edit");
        // Typing goes in at the cursor, which has to be moved behind the stored text first.
        m->moveCursor(QTextCursor::End);
        QTest::keyClicks(m, "riga3");
        QTest::keyClick(m, Qt::Key_Return);
        QTest::keyClicks(m, "riga4");
        f.Toolbar1_ButtonClick("ok");
        EXPECT_EQ(ValoriRecord(c, n).value(memo), casi[n - 1].atteso);
        // The value read from the control has the stored line ends too, so comparing it with the
        // database shows no difference where nothing was typed.
        EXPECT_EQ(TestoValoreControllo(m), casi[n - 1].atteso);
        // On the fourth record this stays where it is, and the loop ends there.
        f.Toolbar1_ButtonClick("next");
    }
    // Shown and left without an edit, a record is not written.
    f.Toolbar1_ButtonClick("first");
    f.Toolbar1_ButtonClick("edit");
    f.Toolbar1_ButtonClick("ok");
    EXPECT_EQ(ValoriRecord(c, 1).value(memo), casi[0].atteso);
}

TEST_F(FinestraRecord, APictureFieldTakesTheChosenFileOnlyWhileEditing) {
    riempi(0);
    aggiungiCampo(c, {.nome = "foto", .tipo = "image", .special = "true"});
    frmRecord& f = apri(1);
    // The test makes no such file; it is the path, blank included, that gets stored, not the
    // picture.
    script->fileAnswers = {"/tmp/una foto.jpg"};
    f.Toolbar1_ButtonClick("new");
    f.Image1_Click(f.Image1[1]);
    const auto* r = script->last("file");
    EXPECT_EQ(r->File.Title, "Scegli Immagine...");
    EXPECT_EQ(r->File.Filters[0].Pattern, "*.bmp;*.gif;*.jpg;*.wmf");
    EXPECT_FALSE(r->File.Save);
    f.Toolbar1_ButtonClick("ok");
    // The field's id was not kept when it was added, so it is looked up through the control map
    // that building the window wrote.
    EXPECT_EQ(ValoriRecord(c, 1).value(IdCampoDaMappa(c, "Image1(1)")), "/tmp/una foto.jpg");
    EXPECT_FALSE(f.Image1[1]->isEnabled());
}

namespace {

// A collection of records "Dischi" (titolo, artista) with one record, for the windows that
// stay open while the collection is built again, changed or deleted.
class DischiAperti : public DatabasePlus {
public: // the case tables below work on it
    void SetUp() override {
        DatabasePlus::SetUp();
        prepara("Dischi");
    }
    // Can be called several times in a test, with a name not in use, since a taken one would give
    // -1 for the collection. c, titolo and artista then refer to the latest collection.
    void prepara(const QString& nome) {
        c = CreaCollezione(nome, "");
        titolo = aggiungiCampo(c, {.nome = "titolo", .etichetta = "Titolo"});
        artista = aggiungiCampo(c, {.nome = "artista", .etichetta = "Artista", .top = 80});
        aggiungiValore(titolo, 1, "Kind of Blue");
        aggiungiValore(artista, 1, "Miles Davis");
    }
    // The control that shows a field, whatever its kind.
    static QWidget* controllo(frmRecord& f, qint32 campo) {
        // Goes by the field id attached to the control and not by its place in an array, because a
        // change of kind moves a field to another array. Gives nullptr when the field has no
        // control.
        for (QWidget* x : f.ControlliDati())
            if (FinestraCampi::IdCampo(x) == campo)
                return x;
        return nullptr;
    }
    static void scrivi(QWidget* x, const QString& testo) {
        // A null control and kinds other than text and memo are passed over, so a case that
        // deleted the field can still call this.
        if (auto* t = qobject_cast<QLineEdit*>(x))
            t->setText(testo);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(x))
            m->setPlainText(testo);
    }
    // The designer's preview of the collection: a build of its own, which rewrites the
    // collection's control map.
    void anteprima() {
        // The preview is destroyed on return; what lasts is the rewritten map. When titolo is no
        // longer a text field, Text1(1) there means artista, while in a record window already open
        // it is still titolo's box.
        frmAnteprima designer;
        CaricaControlliCollezione(*designer.Area, c);
    }
    int righeOrfane() {
        // Finds values whose field no longer exists, which a save from a stale window could
        // create.
        return conta("select count(*) from valori where id_campo not in (select id from campi)");
    }
    dialogs::ScriptGuard script;
    qint32 c = 0, titolo = 0, artista = 0;
};

} // namespace

TEST_F(DischiAperti, TypedTextLandsInItsOwnFieldAcrossAnotherBuildOfTheCollection) {
    // In the cases where titolo leaves the text boxes, a save that trusted the rewritten map would
    // put its text into artista. The check on "Miles Davis" below would catch that.
    const struct {
        const char* nome;
        std::function<void(DischiAperti&)> cambia;
        bool titoloResta; // the titolo field still exists afterwards
    } casi[] = {
        {"kind of titolo changed to memo",
         [](DischiAperti& t) {
             ScriviProprietaCampo(t.titolo, "tipo", "memo");
             t.anteprima();
         },
         true},
        {"titolo deleted",
         [](DischiAperti& t) {
             EliminaCampo(t.titolo);
             t.anteprima();
         },
         false},
        {"kind changed by hand and a field added",
         [](DischiAperti& t) {
             // Changes the kind by SQL, without ScriviProprietaCampo, and adds a third field, so
             // that the other build differs in more than one way.
             DatabaseCollezioni.Execute("update campi set tipo='memo' where id=?", {t.titolo});
             t.aggiungiCampo(t.c, {.nome = "anno", .top = 140});
             t.anteprima();
         },
         true},
    };
    for (const auto& k : casi) {
        // Names must differ from case to case, since an existing name is refused.
        prepara(QString::fromUtf8(k.nome));
        for (bool ricostruita : {false, true}) {
            auto f = std::make_unique<frmRecord>();
            f->setAttribute(Qt::WA_DeleteOnClose, false);
            f->Carica(c, 1);
            f->Toolbar1_ButtonClick("edit");
            k.cambia(*this);
            // Typed after the other build, or before the window itself is built again.
            scrivi(controllo(*f, titolo), "Sketches of Spain");
            if (ricostruita) {
                // Rebuilding replaces the controls, so the text typed so far has to be carried
                // over to the new control of the same field, here possibly of another kind.
                f->Ricostruisci();
                EXPECT_TRUE(f->ModalitaModifica()) << k.nome;
                if (k.titoloResta) {
                    QWidget* t = controllo(*f, titolo);
                    ASSERT_TRUE(t) << k.nome;
                    EXPECT_EQ(TestoValoreControllo(t), "Sketches of Spain") << k.nome;
                }
            }
            f->Toolbar1_ButtonClick("ok");
            const auto valori = ValoriRecord(c, 1);
            EXPECT_EQ(valori.value(artista), "Miles Davis") << k.nome << " " << ricostruita;
            if (k.titoloResta) {
                EXPECT_EQ(valori.value(titolo), "Sketches of Spain")
                    << k.nome << " " << ricostruita;
            }
            // When titolo is gone, its typed text must be dropped and not stored under the dead
            // id.
            EXPECT_EQ(righeOrfane(), 0) << k.nome;
            EXPECT_FALSE(f->ModalitaModifica()) << k.nome;
        }
    }
}

TEST_F(DischiAperti, DeletingTheCollectionClosesItsWindowsAndAWindowLeftOpenSavesNothingAndSaysSo) {
    // Through the manager: the record and search windows of the collection close.
    Form1 m;
    CaricaListaCollezioni(m.List1);
    m.List1->setCurrentRow(0);
    // Opened with the manager as parent, as the user would do it; the deletion below has to find
    // these windows and close them.
    ApriFinestraRecord(&m, c, 1);
    ApriRicerca(&m, c);
    ASSERT_TRUE(FinestraRecordCaricata());
    script->msgAnswers = {dialogs::vbYes};
    m.mnuDelCollection_Click();
    EXPECT_FALSE(FinestraRecordCaricata());
    EXPECT_FALSE(FinestraRicercaCaricata());
    EXPECT_EQ(conta("select count(*) from valori"), 0);

    // A window that stayed open on a deleted collection refuses to save, with a message.
    prepara("Dischi");
    frmRecord f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.Carica(c, 1);
    // Calls the database function directly. It does not go through the manager, so the window
    // stays open on a collection that no longer exists.
    EliminaCollezione(c);
    for (const char* modo : {"new", "edit"}) {
        // Clears the messages so that the second mode cannot pass on the message of the first.
        script->shown.clear();
        f.Toolbar1_ButtonClick(modo);
        scrivi(controllo(f, titolo), "Perso?");
        f.Toolbar1_ButtonClick("ok");
        ASSERT_TRUE(script->last("msgbox")) << modo;
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains("non")) << modo;
        // The refused save leaves the mode as it was, keeping the typed text on screen until the
        // user cancels.
        EXPECT_TRUE(f.ModalitaNuovo() || f.ModalitaModifica()) << modo;
        EXPECT_EQ(conta("select count(*) from valori"), 0) << modo;
        f.Toolbar1_ButtonClick("no");
    }
}

TEST_F(DischiAperti, FormulaFieldsAreStoredWithTheirRecordAndFoundByExportAndSearch) {
    // In Italian the comma marks decimals and the dot groups thousands, which the expected texts
    // below rely on. The locale is global to the process, so it is set back at the end.
    QLocale::setDefault(QLocale("it_IT"));
    c = CreaCollezione("Conti", "");
    const qint32 prezzo = aggiungiCampo(c, {.nome = "prezzo", .top = 140});
    const qint32 totale =
        aggiungiCampo(c, {.nome = "totale", .formula = "prezzo / 100000 + 1", .top = 200});
    // Uses the result of another formula, so totale has to be worked out first.
    const qint32 doppio = aggiungiCampo(c, {.nome = "doppio", .formula = "totale * 2", .top = 260});
    frmRecord f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.Carica(c, 1);
    f.Toolbar1_ButtonClick("new");
    scrivi(controllo(f, prezzo), "3");
    f.Toolbar1_ButtonClick("ok");
    ASSERT_EQ(f.CurrRecord, 1);
    // 3 / 100000 + 1 = 1.00003, written with a comma. Rounding to fewer decimals would show up
    // here and again in the doubled value.
    EXPECT_EQ(ValoriRecord(c, 1).value(totale), "1,00003");
    EXPECT_EQ(ValoriRecord(c, 1).value(doppio), "2,00006");
    EXPECT_EQ(TestoValoreControllo(controllo(f, totale)), "1,00003");

    // Editing the value the formula uses stores the new result.
    f.Toolbar1_ButtonClick("edit");
    scrivi(controllo(f, prezzo), "6");
    f.Toolbar1_ButtonClick("ok");
    // 6 / 100000 + 1 = 1.00006, and twice that is 2.00012.
    EXPECT_EQ(ValoriRecord(c, 1).value(totale), "1,00006");
    EXPECT_EQ(ValoriRecord(c, 1).value(doppio), "2,00012");

    // The value search finds the stored result; the tab-separated export writes it.
    const auto trovati = CercaValori(totale, "1,00006", true);
    ASSERT_EQ(trovati.size(), 1u);
    EXPECT_EQ(trovati[0].record, 1);
    const QString file = QDir::temp().filePath("velmora-formule.txt");
    EsportaCollezioneTesto(c, file);
    QFile letto(file);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = letto.readAll().split('\n');
    ASSERT_GE(righe.size(), 2);
    // Columns are sorted by name. The lines end in CR LF, and splitting at LF leaves the CR at the
    // end of each piece.
    EXPECT_EQ(righe[0], "doppio\tprezzo\ttotale\r");
    EXPECT_EQ(righe[1], "2,00012\t6\t1,00006\r");
    QFile::remove(file);

    // A value written with the other separator is grouping only where it groups thousands;
    // otherwise no number is stored in its place.
    const struct {
        const char* prezzo;
        const char* totale;
        const char* doppio;
    } modifiche[] = {
        {"12.5", "Formula non risolvibile #3", "Formula non risolvibile #3"},
        {"1.000", "1,01", "2,02"},
    };
    // "12.5" has one digit after the dot and so cannot be a group of thousands; the message is
    // stored, and doppio, which depends on totale, gets it too. "1.000" is a thousand: 1000 /
    // 100000 + 1 = 1.01, doubled 2.02.
    for (const auto& m : modifiche) {
        f.Toolbar1_ButtonClick("edit");
        scrivi(controllo(f, prezzo), m.prezzo);
        f.Toolbar1_ButtonClick("ok");
        EXPECT_EQ(ValoriRecord(c, 1).value(totale), m.totale) << m.prezzo;
        EXPECT_EQ(ValoriRecord(c, 1).value(doppio), m.doppio) << m.prezzo;
        EXPECT_EQ(TestoValoreControllo(controllo(f, totale)), m.totale) << m.prezzo;
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(DischiAperti, AFormulaNamingOneDefinedAfterItIsStoredAsShown) {
    c = CreaCollezione("Catena", "");
    // doppio is made first but needs successivo, made two fields later. Working the formulas out
    // once in field order would use a value that is not there yet.
    const qint32 doppio =
        aggiungiCampo(c, {.nome = "doppio", .formula = "successivo * 2", .top = 20});
    const qint32 a = aggiungiCampo(c, {.nome = "a", .top = 80});
    const qint32 successivo = aggiungiCampo(c, {.nome = "successivo", .formula = "a + 1"});
    // se names itself, and x and y name each other. None of them can be solved, and the evaluation
    // must end with a message instead of going round.
    const qint32 se = aggiungiCampo(c, {.nome = "se", .formula = "se + 1", .top = 140});
    const qint32 x = aggiungiCampo(c, {.nome = "x", .formula = "y * 2", .top = 200});
    const qint32 y = aggiungiCampo(c, {.nome = "y", .formula = "x / 2", .top = 260});
    const qint32 tolto = aggiungiCampo(c, {.nome = "tolto", .top = 320});
    const qint32 meno = aggiungiCampo(c, {.nome = "meno", .formula = "tolto - 1", .top = 380});
    const QString n3 = QStringLiteral("Formula non risolvibile #3");
    frmRecord f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.Carica(c, 1);
    // What record 1 stores for the field, and what the window shows for it, are the same.
    auto vedi = [&](qint32 campo, const QString& atteso, const char* passo) {
        // Reads the database and the control separately, because a result could be right on screen
        // and still be stored out of date.
        EXPECT_EQ(ValoriRecord(c, 1).value(campo), atteso) << passo;
        EXPECT_EQ(TestoValoreControllo(controllo(f, campo)), atteso) << passo;
    };
    const struct {
        const char* passo;
        const char* modo; // "new" or "edit" with a typed, nullptr for browsing
        const char* a;
        const char* doppio;
        const char* successivo;
    } passi[] = {
        {"new record", "new", "3", "8", "4"},
        {"browsing back", nullptr, nullptr, "8", "4"},
        {"a edited", "edit", "5", "12", "6"},
        {"browsing back after the edit", nullptr, nullptr, "12", "6"},
    };
    // With a = 3, successivo is 4 and doppio 8; with a = 5 they are 6 and 12. The steps without a
    // mode show record 1 again through "first" and must find the same results.
    for (const auto& p : passi) {
        if (p.modo) {
            f.Toolbar1_ButtonClick(p.modo);
            scrivi(controllo(f, a), p.a);
            scrivi(controllo(f, tolto), "7");
        }
        f.Toolbar1_ButtonClick(p.modo ? "ok" : "first");
        vedi(doppio, p.doppio, p.passo);
        vedi(successivo, p.successivo, p.passo);
        vedi(se, n3, p.passo);
        vedi(x, n3, p.passo);
        vedi(y, n3, p.passo);
        // tolto is typed as 7 in both edits, so meno stays 7 - 1.
        vedi(meno, "6", p.passo);
    }
    const auto trovati = CercaValori(doppio, "12", true);
    ASSERT_EQ(trovati.size(), 1u);
    EXPECT_EQ(trovati[0].record, 1);

    // The field a formula names is deleted through the manager: the record stores what the
    // window shows from then on, without being edited.
    Form1 m;
    CaricaListaCollezioni(m.List1);
    // Catena was made after the collection of SetUp, so it is in the last row; the check on
    // Idtabella confirms it.
    m.List1->setCurrentRow(m.List1->count() - 1);
    ASSERT_EQ(m.Idtabella, c);
    // tolto is the seventh field made, row 6 counting from 0.
    m.List2->setCurrentRow(6);
    ASSERT_EQ(m.List2->currentItem()->text(), "tolto");
    script->msgAnswers = {dialogs::vbYes};
    m.mnuElliminaCampo_Click();
    // The test owns this window and did not open it through the manager, so it rebuilds it by
    // itself.
    f.Ricostruisci();
    // The message is now #1 and not the #3 of the circular formulas: the name tolto no longer
    // belongs to a field.
    vedi(meno, "Formula non risolvibile #1", "field deleted");
    vedi(doppio, "12", "field deleted");
}

namespace {

// "Dischi" with three records in the manager, its record window open on record 1.
class DischiNelGestore : public DischiAperti {
public: // the case table below works on it
    // The child windows go first, then the manager they were opened from, and last the database
    // they read.
    void TearDown() override {
        ScaricaFiglia(FinestraRicercaCaricata());
        ScaricaFiglia(FinestraRecordCaricata());
        m.reset();
        DischiAperti::TearDown();
    }
    // Adds records 2 and 3 to the one prepara made, and selects the new collection, the last in
    // the list. The window returned is not owned by the fixture; TearDown unloads it.
    frmRecord& apri(const QString& nome) {
        prepara(nome);
        for (qint32 k : {2, 3}) {
            aggiungiValore(titolo, k, "Disco " + QString::number(k));
            aggiungiValore(artista, k, "Artista " + QString::number(k));
        }
        m = std::make_unique<Form1>();
        CaricaListaCollezioni(m->List1);
        m->List1->setCurrentRow(m->List1->count() - 1);
        return *ApriFinestraRecord(m.get(), c, 1);
    }
    void scegliCampo(qint32 campo) {
        for (int i = 0; i < m->List2->count(); ++i)
            if (m->List2->item(i)->data(Qt::UserRole).toInt() == campo)
                m->List2->setCurrentRow(i);
    }
    // A property of a field typed into the manager's grid (a kind change confirmed).
    void proprieta(qint32 campo, const QString& nome, const QString& valore) {
        // The field has to be selected first because the grid shows the properties of the current
        // one. Its column 1 holds the property's name and column 0 the value, and editing has to
        // be permitted through the menu.
        scegliCampo(campo);
        m->mnuPermettiModifichePropCampi->setChecked(true);
        if (nome == QLatin1String("tipo"))
            script->msgAnswers.push_back(dialogs::vbYes);
        for (int i = 0; i < m->Lv1->topLevelItemCount(); ++i)
            if (m->Lv1->topLevelItem(i)->text(1) == nome)
                m->Lv1->topLevelItem(i)->setText(0, valore);
    }
    // A text field added through the manager, the value given to the existing records.
    void nuovoCampoConValore(const QString& nome, const QString& valore) {
        // Three dialogs follow one another: the choice of kind and the properties, both answered
        // through modali, then the input box for the value, answered through script.
        nuovoCampoTesto(nome);
        script->inputAnswers.push_back(valore);
        m->mnuNewCampo_Click();
    }
    void eliminaCampo(qint32 campo) {
        scegliCampo(campo);
        script->msgAnswers.push_back(dialogs::vbYes);
        m->mnuElliminaCampo_Click();
    }
    // Value rows of titolo and artista written since the fixture made them.
    int righeRiscritte() {
        // The fixture dates its rows 2 January 2020, so a row saved again with the current date
        // stands out.
        return conta("select count(*) from valori where id_campo in (?, ?) and data_mod<>?",
                     {titolo, artista, QDate(2020, 1, 2)});
    }
    std::unique_ptr<Form1> m;
};

} // namespace

TEST_F(DischiNelGestore, AChangeOfTheFieldsWhileEditingWritesOnlyWhatTheUserChanged) {
    const QString album = QStringLiteral("Sketches of Spain");
    const QString arrangiatore = QStringLiteral("Gil Evans");
    // A checkbox cannot show "Kind of Blue", yet after typing in artista the title must stay as
    // stored, not be overwritten with the state of the new control. Text typed into titolo itself
    // is carried into a memo but not into a checkbox, where the stored title remains.
    const struct {
        const char* nome;
        bool nelTitolo; // typed into titolo, else into artista
        std::function<void(DischiNelGestore&)> cambia;
        const char* titolo; // record 1's titolo after Conferma, nullptr when it is gone
        const char* artista;
    } casi[] = {
        {"field added with a value for the existing records", true,
         [](DischiNelGestore& t) { t.nuovoCampoConValore("etichetta", "Columbia"); },
         "Sketches of Spain", "Miles Davis"},
        {"titolo's kind set to checkbox", false,
         [](DischiNelGestore& t) { t.proprieta(t.titolo, "tipo", "checkbox"); }, "Kind of Blue",
         "Gil Evans"},
        {"titolo's kind set to combo", false,
         [](DischiNelGestore& t) { t.proprieta(t.titolo, "tipo", "combo"); }, "Kind of Blue",
         "Gil Evans"},
        {"titolo's kind set to checkbox after typing in it", true,
         [](DischiNelGestore& t) { t.proprieta(t.titolo, "tipo", "checkbox"); }, "Kind of Blue",
         "Miles Davis"},
        {"titolo's kind set to memo after typing in it", true,
         [](DischiNelGestore& t) { t.proprieta(t.titolo, "tipo", "memo"); }, "Sketches of Spain",
         "Miles Davis"},
        {"titolo renamed", true,
         [](DischiNelGestore& t) { t.proprieta(t.titolo, "nome", "album"); }, "Sketches of Spain",
         "Miles Davis"},
        {"artista deleted", true, [](DischiNelGestore& t) { t.eliminaCampo(t.artista); },
         "Sketches of Spain", nullptr},
        {"titolo deleted", false, [](DischiNelGestore& t) { t.eliminaCampo(t.titolo); }, nullptr,
         "Gil Evans"},
    };
    for (const auto& k : casi) {
        // Browsing is the counterpart: with nothing typed, the same change of fields must leave
        // the stored values alone.
        for (bool modifica : {true, false}) {
            // Tells the runs apart in failure messages and gives each new collection a name that
            // is still free.
            const std::string nome = std::string(k.nome) + (modifica ? ", editing" : ", browsing");
            frmRecord& f = apri(QString::fromStdString(nome));
            if (modifica) {
                f.Toolbar1_ButtonClick("edit");
                scrivi(controllo(f, k.nelTitolo ? titolo : artista),
                       k.nelTitolo ? album : arrangiatore);
            }
            k.cambia(*this);
            // The manager rebuilds the open window in place; f would be a dangling reference if it
            // had been replaced by another.
            ASSERT_EQ(FinestraRecordCaricata(), &f) << nome;
            EXPECT_EQ(f.ModalitaModifica(), modifica) << nome;
            EXPECT_EQ(righeRiscritte(), 0) << nome; // the rebuild itself writes nothing
            // Gives a positive id in the case that adds the field; in the others the checks on
            // "Columbia" are skipped.
            const qint32 nuovo = IdCampoPerNome(c, "etichetta");
            if (nuovo > 0) {
                EXPECT_EQ(TestoValoreControllo(controllo(f, nuovo)), "Columbia") << nome;
            }
            if (modifica)
                f.Toolbar1_ButtonClick("ok");
            EXPECT_FALSE(f.ModalitaModifica()) << nome;
            const auto record1 = ValoriRecord(c, 1);
            if (k.titolo) {
                EXPECT_EQ(record1.value(titolo), modifica ? k.titolo : "Kind of Blue") << nome;
            }
            if (k.artista) {
                EXPECT_EQ(record1.value(artista), modifica ? k.artista : "Miles Davis") << nome;
            }
            // The value given when the field was made must be in the three records, including
            // record 1, which was being edited at that moment.
            for (qint32 r : {1, 2, 3}) {
                if (nuovo > 0) {
                    EXPECT_EQ(ValoriRecord(c, r).value(nuovo), "Columbia") << nome << " " << r;
                }
            }
            // Checks a record that was not open, through whichever of the two fields still exists
            // in this case.
            EXPECT_EQ(ValoriRecord(c, 2).value(k.titolo ? titolo : artista),
                      k.titolo ? "Disco 2" : "Artista 2")
                << nome;
            EXPECT_EQ(righeOrfane(), 0) << nome;
        }
    }
}
