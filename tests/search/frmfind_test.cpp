// The search window driven through its controls, and the picture preview it opens.

#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dialogs.h"
#include "search/modellorisultati.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"
#include "search/ui/frmimage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>

using namespace dialogs;

// Gives each test an open search window over two filled tables, Canzoni and Immagini, plus helpers
// that turn table, column and title names into selections and click positions.
class Finestra : public Profilo {
protected:
    // Tables and rows exist before the window is created, because the window lists the tables it
    // finds.
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        crea(colImmagini);
        // Title and year order differ in these rows: Alba comes first by title, Brezza (1980)
        // first by year. The header-click test relies on that.
        aggiungi(colCanzoni, {{"titolo", "Alba"}, {"genere", 1}, {"anno", 1990}});
        aggiungi(colCanzoni, {{"titolo", "Brezza"}, {"genere", 6}, {"anno", 1980}});
        // Has no genre, to check that the grid then shows an empty cell.
        aggiungi(colCanzoni, {{"titolo", "Cielo"}, {"anno", 2000}});
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        foto = testenv::root() + QStringLiteral("/foto.png");
        // A real picture file is written, because the preview test expects a pixmap loaded from
        // it.
        img.save(foto);
        aggiungi(colImmagini, {{"titolo", "Lago"}, {"immagine", foto}});
        // The path names a file that is never written, for the case where the preview cannot be
        // shown.
        aggiungi(colImmagini, {{"titolo", "Monte"}, {"immagine", foto + "-mancante"}});
        finestra = new frmFind;
        finestra->show();
    }
    // The window goes first, then the preview and the stored result, and the profile last. The
    // preview and the result are reached through static functions and would outlive the test: a
    // leftover result would break the check for a null recordset before any search. Deleting is
    // harmless if the test has already destroyed the window, as the QPointer is then null.
    void TearDown() override {
        delete finestra.data();
        frmImage::Scarica();
        RisultatiRicerca::Invalida();
        Profilo::TearDown();
    }

    // Chooses a table and types texts into the boxes of the named columns.
    void scegli(const QString& tabella,
                const std::vector<std::pair<QString, QString>>& testi = {}) {
        // Names must match a list entry exactly. Selecting the table that is already current
        // changes nothing in the list, so texts typed earlier may still be in the boxes.
        finestra->ListTabelle->setCurrentItem(
            finestra->ListTabelle->findItems(tabella, Qt::MatchExactly).value(0));
        for (const auto& [colonna, testo] : testi) {
            const auto voce = finestra->ListCampi->findItems(colonna, Qt::MatchExactly).value(0);
            finestra->ListCampi->setCurrentItem(voce);
            // Boxes and listed columns share one index, so the row of the column in ListCampi
            // picks its box. That row is used unchecked, hence the column must exist.
            finestra->txtFind[size_t(finestra->ListCampi->row(voce))]->setText(testo);
        }
    }
    // The grid row showing the record with that title.
    int rigaDi(const QString& titolo) const {
        // Reads column 1, which holds the title in both tables, and returns the first match or -1.
        // Tests look rows up this way rather than by a fixed number, as the order can change.
        ModelloRisultati* m = finestra->Modello();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->Testo(r, 1) == titolo)
                return r;
        return -1;
    }
    // The point is in viewport coordinates, so clicks must be sent to the viewport of ListView1
    // and not to the view itself.
    QPoint centroRiga(int r) const {
        return finestra->ListView1->visualRect(finestra->Modello()->index(r, 1)).center();
    }

    // Records the message boxes, so a test can count them and read their text.
    ScriptGuard script;
    // Turns null by itself when the window is deleted, which lets a test delete it before TearDown
    // does.
    QPointer<frmFind> finestra;
    QString foto;
};

TEST_F(Finestra, LoadsTablesAndChoosingATableStartsEveryBoxEmpty) {
    frmFind& f = *finestra;
    ASSERT_EQ(f.ListTabelle->count(), 2);
    EXPECT_EQ(f.ListTabelle->currentItem()->text(), "Canzoni");
    // One schema column is not offered for searching, so the list is one shorter than the schema.
    ASSERT_EQ(f.ListCampi->count(), int(SchemaCollezione(colCanzoni).size()) - 1);
    EXPECT_EQ(f.ListCampi->item(0)->text(), "titolo");
    EXPECT_EQ(f.txtFind.size(), size_t(f.ListCampi->count()));
    EXPECT_EQ(f.ComboOrdina->currentText(), "titolo");
    EXPECT_EQ(f.Combo1->count(), 100);
    EXPECT_EQ(f.Combo1->currentText(), "1");
    EXPECT_TRUE(f.Check1->isChecked());
    EXPECT_FALSE(f.Combo1->isEnabled());
    // Combo1 is disabled while Check1 is ticked; unticking it opens the choice of a number.
    f.Check1->click();
    EXPECT_TRUE(f.Combo1->isEnabled());

    // Album is selected last, so its box, index 2, must be the only visible one, although titolo
    // also holds text.
    scegli("Canzoni", {{"titolo", "a"}, {"album", "b"}});
    EXPECT_EQ(f.lblCampo->text(), "album:");
    for (size_t i = 0; i < f.txtFind.size(); ++i)
        EXPECT_EQ(f.txtFind[i]->isVisibleTo(&f), i == 2) << i;

    // Moving to another table must bring as many boxes as that table has listed columns, with none
    // of the texts typed for Canzoni and no column label.
    scegli("Immagini");
    EXPECT_EQ(f.txtFind.size(), SchemaCollezione(colImmagini).size() - 1);
    for (QLineEdit* box : f.txtFind)
        EXPECT_EQ(box->text(), "");
    EXPECT_EQ(f.lblCampo->text(), "");
}

TEST_F(Finestra, SearchShowsTheRowsAndHeaderClicksAlternateTheOrder) {
    frmFind& f = *finestra;
    scegli("Canzoni");
    f.cmdTrova->click();
    ASSERT_TRUE(f.ListView1->isVisibleTo(&f));
    EXPECT_EQ(f.txtStatus->text(), "3 Risultati trovati.");
    EXPECT_EQ(f.Tag(), "1");
    // Filling the grid must leave the shared recordset on its first row, position 0.
    EXPECT_EQ(RisultatiRicerca::Recordset()->AbsolutePosition(), 0);
    EXPECT_EQ(f.ListView1->toolTip(), "");
    ModelloRisultati* m = f.Modello();
    const int genere = m->columnCount() - 1;
    EXPECT_EQ(m->headerData(genere, Qt::Horizontal).toString(), "genere");
    // The grid shows the genre word for the stored number: 6 appears as "r&b".
    EXPECT_EQ(m->Testo(rigaDi("Brezza"), genere), "r&b");
    EXPECT_EQ(m->Testo(rigaDi("Cielo"), genere), "");

    // The direction alternates from click to click whichever column is hit: after a descending
    // click on column 1, a first click on column 5 ascends. Brezza on top proves that column 5 is
    // sorted, since title order would put Alba there.
    const struct {
        const char* nome;
        int colonna;
        Qt::SortOrder ordine;
        const char* primo;
    } clic[] = {{"first click descends", 1, Qt::DescendingOrder, "Cielo"},
                {"second click ascends, any column", 5, Qt::AscendingOrder, "Brezza"},
                {"third click descends again", 5, Qt::DescendingOrder, "Cielo"}};
    QHeaderView* h = f.ListView1->header();
    for (const auto& c : clic) {
        SCOPED_TRACE(c.nome);
        // Four pixels inside the section's left edge and half way down, in the coordinates of the
        // header's viewport.
        const QPoint p(h->sectionViewportPosition(c.colonna) + 4, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
        EXPECT_EQ(m->data(m->index(0, 1)).toString(), c.primo);
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(h->sortIndicatorSection(), c.colonna);
        EXPECT_EQ(h->sortIndicatorOrder(), c.ordine);
    }
    // A later search keeps the grid's order.
    f.CmdAggiorna->click();
    // The model is asked for again, so the check does not depend on the refresh keeping the same
    // object.
    EXPECT_EQ(f.Modello()->data(f.Modello()->index(0, 1)).toString(), "Cielo");
}

TEST_F(Finestra, FailuresEmptyResultsAndF5) {
    frmFind& f = *finestra;
    QApplication::setActiveWindow(&f);
    // Nothing stored yet: F5 fails in the status line.
    QTest::keyClick(f.ListTabelle, Qt::Key_F5);
    EXPECT_EQ(f.txtStatus->text(),
              "Impossibile effettuare la ricerca con i parametri specificati.");
    EXPECT_EQ(RisultatiRicerca::Recordset(), nullptr);

    scegli("Immagini");
    f.cmdTrova->click();
    ASSERT_EQ(f.Tag(), "11");
    EXPECT_EQ(f.ListView1->toolTip(),
              "Clicca col tasto destro del Mouse per l'anteprima dell'Immagine!");
    // Kept to show below that a failed search leaves the previous recordset in place.
    dao::Recordset* primo = RisultatiRicerca::Recordset();

    // A comma is not accepted in a number, so this search fails when it runs.
    scegli("Canzoni", {{"anno", "19,90"}});
    f.cmdTrova->click();
    EXPECT_EQ(f.txtStatus->text(),
              "Impossibile effettuare la ricerca con i parametri specificati.");
    EXPECT_FALSE(f.ListView1->isVisibleTo(&f));
    EXPECT_EQ(RisultatiRicerca::Recordset(), primo);

    // Canzoni is already selected, so the bad year must be emptied by hand or this search would
    // fail as well.
    scegli("Canzoni", {{"anno", ""}, {"titolo", "nessuno"}});
    f.cmdTrova->click();
    // A count of one also proves that the two failed searches above showed no message box. It is
    // an ASSERT because the next lines dereference the last entry.
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessun Risultato trovato.");
    EXPECT_EQ(script->last("msgbox")->Title, "Ricerca Completata...");
    EXPECT_EQ(script->last("msgbox")->Style, vbInformation);
    EXPECT_EQ(f.txtStatus->text(), "Ricerca effettuata");
    // Tag stays at 11, from the search on Immagini, although the recordset has been replaced by
    // the empty one.
    EXPECT_EQ(f.Tag(), "11");
    ASSERT_NE(RisultatiRicerca::Recordset(), nullptr);
    EXPECT_EQ(RisultatiRicerca::Recordset()->RecordCount(), 0);

    // F5 after choosing another table runs the stored search on its own table.
    scegli("Canzoni", {{"titolo", ""}});
    f.cmdTrova->click();
    // Blanks the status line, so the text found after F5 can only come from the repeated search.
    f.Status({});
    scegli("Immagini");
    QTest::keyClick(f.ListTabelle, Qt::Key_F5);
    EXPECT_EQ(f.txtStatus->text(), "3 Risultati trovati.");
    EXPECT_EQ(f.Tag(), "1");

    // Clearing keeps the result for the exports.
    f.txtFind[0]->setText("x");
    f.cmdPulisci->click();
    EXPECT_EQ(f.txtFind[0]->text(), "");
    EXPECT_FALSE(f.ListView1->isVisibleTo(&f));
    EXPECT_EQ(f.txtStatus->text(), "");
    EXPECT_TRUE(f.SqlRicerca.sql.isEmpty());
    EXPECT_EQ(RisultatiRicerca::Collezione(), colCanzoni);
    EXPECT_EQ(f.Tag(), "1");
}

TEST_F(Finestra, DoubleClickSavesTheShownPageAndOpensTheRecord) {
    frmInserimento& e = frmInserimento::Istanza();
    e.setTabVisible(colImmagini, true);
    e.setTab(colImmagini);
    ASSERT_EQ(e.Casella(colImmagini, 0)->Text(), "Lago");
    // Typed but not saved, so the double click below has a pending change to deal with.
    e.Casella(colImmagini, 0)->setText("Lago di Como");

    frmFind& f = *finestra;
    scegli("Immagini");
    f.cmdTrova->click();
    const QPoint p = centroRiga(rigaDi("Monte"));
    // Item views report a double click only on the row that took the press before it, so a single
    // click comes first.
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(f.ListView1->viewport(), Qt::LeftButton, {}, p);

    EXPECT_EQ(e.Tab(), colImmagini);
    EXPECT_EQ(e.Casella(colImmagini, 0)->Text(), "Monte");
    // Still two records: the pending edit was written to the existing Lago row, not added as a new
    // one, and Monte kept its title.
    EXPECT_EQ(ids(colImmagini).size(), 2u);
    EXPECT_EQ(riga(colImmagini, ids(colImmagini)[0]).value("titolo"), "Lago di Como");
    EXPECT_EQ(riga(colImmagini, ids(colImmagini)[1]).value("titolo"), "Monte");
}

TEST_F(Finestra, RightClickPreviewsThePictureAndAnyOtherClickClosesIt) {
    frmFind& f = *finestra;
    scegli("Immagini");
    f.cmdTrova->click();
    QWidget* v = f.ListView1->viewport();
    // The steps build on each other: each click acts on the preview left by the one before. The
    // last needs an open preview to show that a right click on a missing file closes it.
    const struct {
        const char* nome;
        const char* titolo;
        Qt::MouseButton pulsante;
        bool anteprima;
    } clic[] = {{"right click on a picture", "Lago", Qt::RightButton, true},
                {"left click closes", "Lago", Qt::LeftButton, false},
                {"right click again", "Lago", Qt::RightButton, true},
                {"missing file closes", "Monte", Qt::RightButton, false}};
    for (const auto& c : clic) {
        SCOPED_TRACE(c.nome);
        QTest::mouseClick(v, c.pulsante, {}, centroRiga(rigaDi(c.titolo)));
        // Lets events queued by the click run before the preview's state is read.
        QCoreApplication::processEvents();
        frmImage* a = frmImage::Caricato();
        ASSERT_EQ(a != nullptr, c.anteprima);
        if (!a)
            continue;
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->Image1->pixmap().isNull());
        // The preview sits in the top right corner: its right edge meets the screen width and its
        // y is 0.
        EXPECT_EQ(a->x() + a->width(), f.screen()->geometry().width());
        EXPECT_EQ(a->y(), 0);
    }
    // The last step left no preview, so one is opened again to check that it goes away with the
    // search window.
    frmImage::Carica().show();
    delete finestra.data();
    EXPECT_EQ(frmImage::Caricato(), nullptr);
}

// Runs without the fixture, since the preview works with no profile and no search window. The
// events are built by hand to control exactly which buttons are held.
TEST(Anteprima, DraggedByTheLeftButtonOnlyAndClosedByEscape) {
    frmImage& a = frmImage::Carica();
    a.move(200, 100);
    a.show();
    // Only the first drag moves the window: from (3, 3) to (13, 8) is a travel of (10, 5), taking
    // (200, 100) to (210, 105). The others start there and must stay there.
    const struct {
        const char* nome;
        Qt::MouseButtons pulsanti;
        QPoint atteso;
    } trascina[] = {
        {"left button moves by the travel", Qt::LeftButton, QPoint(210, 105)},
        {"right button does not move", Qt::RightButton, QPoint(210, 105)},
        {"two buttons do not move", Qt::LeftButton | Qt::RightButton, QPoint(210, 105)}};
    for (const auto& t : trascina) {
        SCOPED_TRACE(t.nome);
        // With both buttons held the press is reported as the left one, so only the full set of
        // held buttons can tell this case from a plain left drag.
        const Qt::MouseButton premuto =
            t.pulsanti.testFlag(Qt::LeftButton) ? Qt::LeftButton : Qt::RightButton;
        QMouseEvent giu(QEvent::MouseButtonPress, QPointF(3, 3), a.mapToGlobal(QPointF(3, 3)),
                        premuto, t.pulsanti, {});
        QApplication::sendEvent(&a, &giu);
        // Qt move events name no button of their own; the held ones travel in the buttons
        // argument.
        QMouseEvent muovi(QEvent::MouseMove, QPointF(13, 8), a.mapToGlobal(QPointF(13, 8)),
                          Qt::NoButton, t.pulsanti, {});
        QApplication::sendEvent(&a, &muovi);
        EXPECT_EQ(a.pos(), t.atteso);
        EXPECT_EQ(a.cursor().shape(), Qt::SizeAllCursor);
    }
    // A move with no button held, sent to the picture inside the form, must restore the form's
    // arrow cursor without moving the window.
    QMouseEvent sopra(QEvent::MouseMove, QPointF(5, 5), a.Image1->mapToGlobal(QPointF(5, 5)),
                      Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(a.Image1, &sopra);
    EXPECT_EQ(a.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(a.pos(), QPoint(210, 105));

    QApplication::setActiveWindow(&a);
    // Escape unloads the form, so the reference a must not be used after this. It also leaves no
    // preview behind for later tests, as no fixture cleans up here.
    QTest::keyClick(&a, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmImage::Caricato(), nullptr);
}
