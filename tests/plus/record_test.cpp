#include "platform/dialogs.h"
#include "plus/campi.h"
#include "plus/modello.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A collection of films: titolo and anno, with n records "Film k" / 1980+k.
class FinestraRecord : public DatabasePlus {
protected:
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
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Carica(c, record);
        return *w;
    }
    QString mostrato() const { return w->Text1[1]->text(); }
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
    EXPECT_EQ(f.Toolbar1->widgetForAction(f.Bottone("del"))->accessibleName(),
              "Elimina il Record Corrente");
    for (const char* modo : {"new", "edit"}) {
        f.Toolbar1_ButtonClick(modo);
        EXPECT_EQ(bottoniAttivi(), InModifica) << modo;
        EXPECT_FALSE(f.Text1[1]->isReadOnly()) << modo;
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
    for (const auto& p : passi) {
        f.Toolbar1_ButtonClick(p.tasto);
        EXPECT_EQ(f.CurrRecord, p.atteso) << p.nome;
        EXPECT_EQ(mostrato(), "Film " + QString::number(p.atteso)) << p.nome;
        EXPECT_EQ(f.windowTitle(), "Record N. " + QString::number(p.atteso)) << p.nome;
    }

    // A new record while record 9 is shown becomes record 11, the current one.
    f.Toolbar1_ButtonClick("new");
    EXPECT_EQ(mostrato(), "");
    EXPECT_EQ(f.CurrRecord, 9);
    f.Text1[1]->setText("Blade");
    f.Toolbar1_ButtonClick("ok");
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
    EXPECT_EQ(ContaRecord(c), 3);
    EXPECT_EQ(ValoriRecord(c, 2).value(titolo), "Film 2");
}

TEST_F(FinestraRecord, DeletingAsksThenClosesTheGap) {
    riempi(6);
    frmRecord& f = apri(4);
    script->msgAnswers = {dialogs::vbNo, dialogs::vbCancel, dialogs::vbYes};
    for (int i = 0; i < 3; ++i)
        f.Toolbar1_ButtonClick("del");
    EXPECT_EQ(script->last()->Prompt, "Sicuro di voler eliminare il record corrente?");
    EXPECT_EQ(script->last()->Title, "Attenzione");
    EXPECT_EQ(script->last()->Style,
              dialogs::vbYesNoCancel | dialogs::vbQuestion | dialogs::vbDefaultButton2);
    EXPECT_EQ(ContaRecord(c), 5);
    EXPECT_EQ(f.CurrRecord, 4);
    EXPECT_EQ(mostrato(), "Film 5"); // the former record 5, now number 4
    EXPECT_EQ(ValoriRecord(c, 5).value(anno), "1986");
    EXPECT_EQ(conta("select count(*) from valori"), 10);

    // Deleting the last record moves to the new last one; the only one leaves an empty window.
    f.Toolbar1_ButtonClick("last");
    script->msgAnswers.push_back(dialogs::vbYes);
    f.Toolbar1_ButtonClick("del");
    EXPECT_EQ(f.CurrRecord, 4);
    EXPECT_EQ(mostrato(), "Film 5");
    EliminaRecord(c, 4);
    EliminaRecord(c, 3);
    EliminaRecord(c, 2);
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
    DatabaseCollezioni.Execute("create trigger blocca before update on valori "
                               "begin select raise(abort, 'bloccato'); end");
    EXPECT_THROW(EliminaRecord(c, 1), dao::DaoError);
    EXPECT_EQ(ValoriRecord(c, 1).value(titolo), "Film 1");
    DatabaseCollezioni.Execute("drop trigger blocca");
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
    EliminaRecord(c, 2);
    f.Toolbar1_ButtonClick("ok");
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Il record N. 2 non esiste più: modifiche non salvate!");
    EXPECT_TRUE(f.ModalitaModifica());
    EXPECT_EQ(ContaRecord(c), 1);
    EXPECT_EQ(ValoriRecord(c, 1).value(titolo), "Film 1");
}

TEST_F(FinestraRecord, RecordAsTextAndOnTheClipboard) {
    riempi(0);
    aggiungiValore(titolo, 1, "Blade");
    aggiungiValore(anno, 1, "1982");
    EXPECT_EQ(RecordComeTesto(c, 1), "anno\ttitolo\r\n1982\tBlade");
    EXPECT_EQ(RecordComeTesto(c, 2), "");
    apri(1).mnuClipBoard->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "anno\ttitolo\r\n1982\tBlade");
}

TEST_F(FinestraRecord, APictureFieldTakesTheChosenFileOnlyWhileEditing) {
    riempi(0);
    aggiungiCampo(c, {.nome = "foto", .tipo = "image", .special = "true"});
    frmRecord& f = apri(1);
    script->fileAnswers = {"/tmp/una foto.jpg"};
    f.Toolbar1_ButtonClick("new");
    f.Image1_Click(f.Image1[1]);
    const auto* r = script->last("file");
    EXPECT_EQ(r->File.Title, "Scegli Immagine...");
    EXPECT_EQ(r->File.Filters[0].Pattern, "*.bmp;*.gif;*.jpg;*.wmf");
    EXPECT_FALSE(r->File.Save);
    f.Toolbar1_ButtonClick("ok");
    EXPECT_EQ(ValoriRecord(c, 1).value(IdCampoDaMappa(c, "Image1(1)")), "/tmp/una foto.jpg");
    EXPECT_FALSE(f.Image1[1]->isEnabled());
}
