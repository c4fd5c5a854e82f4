/*
 * Drives the layout designer with simulated mouse and keyboard input on a collection of five
 * fields with known places. Input goes to the controls inside the window's Area; the tests then
 * read back the selection, the marks, the geometry and, after a save, the rows in the database.
 * Message boxes are answered by a script, so answers have to be in place before the step that
 * asks. The last test reaches the designer through the manager window instead of building it
 * directly.
 */
#include "platform/dialogs.h"
#include "plus/modello.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmanteprima.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for places and sizes.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
// GoogleTest finds these functions through the namespace of their argument, here the global one,
// so they would not be found from inside the unnamed namespace below.
static void PrintTo(const QPoint& p, std::ostream* os) {
    *os << p.x() << "," << p.y();
}
static void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

namespace {

// A collection laid out on the designer, shown and active as the user sees it.
class Designer : public DatabasePlus {
protected:
    // The places given here are the source of the numbers expected throughout the tests. The combo
    // gets no height, so tests that need it ask the control itself.
    void SetUp() override {
        DatabasePlus::SetUp();
        c = CreaCollezione("Minerali", "");
        nome = aggiungiCampo(c, {.nome = "nome",
                                 .etichetta = "Nome",
                                 .left = 20,
                                 .top = 40,
                                 .width = 100,
                                 .height = 20});
        note = aggiungiCampo(c, {.nome = "note",
                                 .tipo = "memo",
                                 .etichetta = "Note",
                                 .left = 200,
                                 .top = 60,
                                 .width = 120,
                                 .height = 50});
        aggiungiCampo(c, {.nome = "colore",
                          .tipo = "combo",
                          .special = "Rosso|Blu",
                          .left = 20,
                          .top = 300,
                          .width = 90});
        // The ids of nome, note and foto are kept because the saving test reads those rows back.
        foto = aggiungiCampo(c, {.nome = "foto",
                                 .tipo = "image",
                                 .etichetta = "Foto",
                                 .left = 400,
                                 .top = 40,
                                 .width = 80,
                                 .height = 60});
        aggiungiCampo(c, {.nome = "forma",
                          .tipo = "list",
                          .special = "cubo|ago",
                          .left = 400,
                          .top = 200,
                          .width = 80,
                          .height = 60});
        d = std::make_unique<frmAnteprima>();
        // Filled by hand here, with the controls and currentTab set separately; the last test
        // checks that the manager does the same.
        CaricaControlliCollezione(*d->Area, c);
        d->currentTab = c;
        d->show();
        d->activateWindow();
        // The focus checks need an active window. A failure here is fatal, so the test body does
        // not run on a window that cannot take the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get(), testenv::kAttesa));
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early, so the window may not exist.
        if (d)
            d->hide(); // closing would ask about the layout
        // The window goes before the base fixture cleans up, the reverse of the order in SetUp.
        d.reset();
        DatabasePlus::TearDown();
    }
    // Indexes count from 1 within a kind of control, not across the fields: the picture is the
    // fourth field yet it is Image1[1].
    QLineEdit* testo() { return d->Area->Text1[1]; }
    QPlainTextEdit* memo() { return d->Area->Memo1[1]; }
    // A QPlainTextEdit takes its mouse input on the viewport, so clicks and drags have to be sent
    // there rather than to the memo itself.
    QWidget* superficieMemo() { return memo()->viewport(); }
    QPoint centro(QWidget* w) { return w->rect().center(); }
    void clic(QWidget* w, Qt::KeyboardModifiers tasti = {}) {
        QTest::mouseClick(w, Qt::LeftButton, tasti, centro(w));
    }
    // Four points just outside the control, 5 pixels in from its sides and 5 beyond its bottom or
    // top. For 20,40 100x20 they are 25,65 then 115,65 then 25,35 then 115,35; the order matters
    // because the lists are compared directly. The far edges are x plus width and y plus height,
    // since QRect::right() and bottom() are one less.
    std::vector<QPoint> segni(const QRect& r) {
        const int x = r.x(), y = r.y(), a = r.x() + r.width(), b = r.y() + r.height();
        return {{x + 5, b + 5}, {a - 5, b + 5}, {x + 5, y - 5}, {a - 5, y - 5}};
    }
    // Presses on the control, moves with the left button held and lets go at a point of
    // the area; the pressed widget keeps the mouse, as the platform delivers it.
    void trascina(QWidget* w, QPoint verso) {
        // The first move stops 30 pixels short in both directions, so the drag has a step on the
        // way. mapFrom is worked out again for each event, which keeps the points right in the
        // area's coordinates even if the widget has moved meanwhile.
        QTest::mousePress(w, Qt::LeftButton, {}, centro(w));
        QTest::mouseMove(w, w->mapFrom(d->Area, verso - QPoint(30, 30)));
        QTest::mouseMove(w, w->mapFrom(d->Area, verso));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFrom(d->Area, verso));
    }
    // Reads the row straight from the table, so a test sees what was stored and not what the
    // window shows. The columns come in the order QRect takes them, and left is in brackets
    // because it is also an SQL keyword.
    QRect campoSalvato(qint32 campo) {
        auto rs = DatabaseCollezioni.OpenRecordset(
            "select [left],[top],[width],[height] from campi where id=?", {campo});
        return QRect(rs->Fields(0).Value().toInt(), rs->Fields(1).Value().toInt(),
                     rs->Fields(2).Value().toInt(), rs->Fields(3).Value().toInt());
    }
    qint32 c = 0, nome = 0, note = 0, foto = 0;
    std::unique_ptr<frmAnteprima> d;
    // Supplies the answers to message boxes and records what was asked, so that no test waits for
    // a person.
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(Designer, ClicksSelectControlsAndDrawTheirMarks) {
    EXPECT_EQ(d->windowTitle(), "Anteprima Aspetto Controlli");
    EXPECT_TRUE(d->Selezione().isEmpty());

    clic(testo());
    // A selected control is listed by its kind and index, in the order in which it was selected.
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)"}));
    EXPECT_EQ(d->Area->Segni(), segni(QRect(20, 40, 100, 20)));
    EXPECT_FALSE(testo()->hasFocus()); // nothing is typed into a single-line box

    // Ctrl adds; Ctrl on a control already selected keeps one entry and draws nothing.
    clic(superficieMemo(), Qt::ControlModifier);
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)", "Memo1(1)"}));
    // Two selected controls with four marks each.
    EXPECT_EQ(d->Area->Segni().size(), 8u);
    clic(testo(), Qt::ControlModifier);
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)", "Memo1(1)"}));
    EXPECT_EQ(d->Area->Segni().size(), 8u);

    // Ctrl+Shift counts as a plain click: the others go, the control alone is selected.
    clic(testo(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)"}));
    EXPECT_EQ(d->Area->Segni(), segni(QRect(20, 40, 100, 20)));
    EXPECT_FALSE(d->isControlloSelezionato("text1(1)")); // keys compare exactly

    // A picture is selected too and hands the focus to the window.
    clic(d->Area->Image1[1], Qt::ControlModifier);
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)", "Image1(1)"}));
    EXPECT_TRUE(d->Area->hasFocus());

    // A click on a caption label changes nothing; on the free surface it clears everything.
    clic(d->Area->Label1[1]);
    EXPECT_EQ(d->Selezione().size(), 2);
    // The controls reach no further right than 480, so this point is on the bare surface.
    QTest::mouseClick(d->Area, Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_TRUE(d->Selezione().isEmpty());
    EXPECT_TRUE(d->Area->Segni().empty());
    EXPECT_TRUE(d->DisposizioneSalvata()); // selecting alone changes no layout

    // A drop-down list is selected when it takes the focus, keeping the others, and hands
    // the focus on so its list never opens.
    clic(testo());
    // Taken after a plain click on the text box, so the list below shows that the combo joined the
    // selection without Ctrl.
    QComboBox* combo = d->Area->Combo1[1];
    clic(combo);
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)", "Combo1(1)"}));
    EXPECT_FALSE(combo->hasFocus());
    EXPECT_FALSE(combo->view()->isVisible());
}

TEST_F(Designer, ADroppedControlIsCentredOnTheDropPointWithItsLabel) {
    trascina(testo(), QPoint(300, 200));
    // Half the size is taken off the drop point: 300 - 50 and 200 - 10 give 250,190. The caption
    // follows, 20 pixels above.
    EXPECT_EQ(testo()->geometry(), QRect(250, 190, 100, 20));
    EXPECT_EQ(d->Area->Label1[1]->pos(), QPoint(250, 170));
    EXPECT_EQ(d->Selezione(), QStringList({"Text1(1)"}));
    EXPECT_EQ(d->Area->Segni(), segni(QRect(250, 190, 100, 20)));
    EXPECT_FALSE(d->DisposizioneSalvata());

    // Odd sizes: the exact half, kept as its integer part.
    trascina(d->Area->Image1[1], QPoint(500, 301));
    EXPECT_EQ(d->Area->Image1[1]->pos(), QPoint(460, 271));
    // With 121x51 the halves are 60.5 and 25.5, so 300,400 gives 239.5 and 374.5, cut to 239 and
    // 374. The picture's 80x60 divides evenly and could not show this.
    memo()->resize(121, 51);
    trascina(superficieMemo(), QPoint(300, 400));
    EXPECT_EQ(memo()->pos(), QPoint(239, 374));

    // Over another control nothing moves; a drop-down list drags from its second press.
    const QRect prima = memo()->geometry();
    // 440,230 lies inside the list box, which covers 400,200 to 480,260.
    trascina(superficieMemo(), QPoint(440, 230));
    EXPECT_EQ(memo()->geometry(), prima);

    QComboBox* combo = d->Area->Combo1[1];
    const QPoint origine = combo->pos();
    clic(combo);
    EXPECT_EQ(combo->pos(), origine);
    trascina(combo, QPoint(100, 450));
    // The combo's height was not set by the fixture, so the expected top is computed from the real
    // one, with the half cut off in the same way as for the memo.
    EXPECT_EQ(combo->pos(), QPoint(55, int(450 - combo->height() / 2.0)));
}

TEST_F(Designer, AlignAndSameSizeCommandsActOnTheSelection) {
    QLineEdit* a = testo();
    QPlainTextEdit* b = memo();
    // Alignment goes to the outermost edge of the selection. The right edges are 120 and 320, so
    // the first control moves to 320 - 100 = 220; the bottoms are 60 and 110, so its top becomes
    // 110 - 20 = 90. Equal sizes take the smaller value.
    const struct {
        const char* nome;
        void (frmAnteprima::*comando)();
        QRect primo, secondo;
    } casi[] = {
        {"left", &frmAnteprima::mnuAllineaSinistra_Click, {20, 40, 100, 20}, {20, 60, 120, 50}},
        {"right", &frmAnteprima::mnuAllineaDestra_Click, {220, 40, 100, 20}, {200, 60, 120, 50}},
        {"top", &frmAnteprima::mnuAllineaAlto_Click, {20, 40, 100, 20}, {200, 40, 120, 50}},
        {"bottom", &frmAnteprima::mnuAllineaBasso_Click, {20, 90, 100, 20}, {200, 60, 120, 50}},
        {"same width",
         &frmAnteprima::mnuUgualeLarghezza_Click,
         {20, 40, 100, 20},
         {200, 60, 100, 50}},
        {"same height",
         &frmAnteprima::mnuUgualeAltezza_Click,
         {20, 40, 100, 20},
         {200, 60, 120, 20}},
        {"both", &frmAnteprima::mnuUgualeEntrambe_Click, {20, 40, 100, 20}, {200, 60, 100, 20}},
    };
    for (const auto& k : casi) {
        // Both controls are put back for every case, because the previous command moved or resized
        // them.
        a->setGeometry(20, 40, 100, 20);
        b->setGeometry(200, 60, 120, 50);
        // The plain click drops the selection left by the previous case before Ctrl adds the memo.
        clic(a);
        clic(superficieMemo(), Qt::ControlModifier);
        (d.get()->*k.comando)();
        EXPECT_EQ(a->geometry(), k.primo) << k.nome;
        EXPECT_EQ(b->geometry(), k.secondo) << k.nome;
        // Label1[2] is the memo's caption, which has to stay 20 pixels above it after a move as
        // well as after a resize.
        EXPECT_EQ(d->Area->Label1[2]->pos(), b->pos() - QPoint(0, 20)) << k.nome;
        // A command takes the marks away but leaves the selection as it was.
        EXPECT_TRUE(d->Area->Segni().empty()) << k.nome;
        EXPECT_EQ(d->Selezione().size(), 2) << k.nome;
    }

    // Bottoms at 100 and 80 with heights 30 and 50; then sizes 120x20 and 80x40.
    a->setGeometry(20, 70, 100, 30);
    b->setGeometry(200, 30, 120, 50);
    d->mnuAllineaBasso_Click();
    // The lowest bottom is 70 + 30 = 100, so the first control stays and the second goes to 100 -
    // 50 = 50.
    EXPECT_EQ(a->y(), 70);
    EXPECT_EQ(b->y(), 50);
    a->resize(120, 20);
    b->resize(80, 40);
    d->mnuUgualeEntrambe->trigger();
    // Width and height are chosen separately: 80 is the second control's width and 20 the first
    // one's height, so neither control serves as the model for both.
    EXPECT_EQ(a->size(), QSize(80, 20));
    EXPECT_EQ(b->size(), QSize(80, 20));

    // The selection survives the commands, so a second one acts on the same controls.
    d->mnuAumentaLarghezza50->trigger();
    d->mnuAUmentaAltezza10->trigger();
    // From 80x20, 50 more in width and 10 more in height.
    EXPECT_EQ(a->size(), QSize(130, 30));
    EXPECT_EQ(b->size(), QSize(130, 30));
    EXPECT_EQ(d->Area->Label1[1]->pos(), a->pos() - QPoint(0, 20));
}

TEST_F(Designer, KeypadKeysNeedTheirExactModifiersAndSizesStayPositive) {
    clic(testo());
    // The cases build on one another: the text box is not reset, so each size is the total so far
    // and the order of the rows matters. Ctrl changes the width by 10 and Alt the height by 10; a
    // row that repeats the size above it is a key that must have no effect.
    const struct {
        const char* nome;
        Qt::Key tasto;
        Qt::KeyboardModifiers tenuti;
        QSize dopo;
    } casi[] = {
        {"ctrl keypad plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {110, 20}},
        {"ctrl shift keypad plus",
         Qt::Key_Plus,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier,
         {110, 20}},
        {"ctrl main plus", Qt::Key_Plus, Qt::ControlModifier, {110, 20}},
        {"keypad plus alone", Qt::Key_Plus, Qt::KeypadModifier, {110, 20}},
        {"ctrl keypad minus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {100, 20}},
        {"alt keypad plus", Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier, {100, 30}},
        {"alt keypad minus", Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier, {100, 20}},
        {"alt ctrl keypad minus",
         Qt::Key_Minus,
         Qt::AltModifier | Qt::ControlModifier | Qt::KeypadModifier,
         {100, 20}},
    };
    for (const auto& k : casi) {
        // Just the release is sent, so this also fixes that the designer acts when the key is let
        // go.
        QTest::keyRelease(d->Area, k.tasto, k.tenuti);
        EXPECT_EQ(testo()->size(), k.dopo) << k.nome;
    }
    // Keys reach the designer from inside a memo too.
    clic(superficieMemo());
    QTest::keyRelease(memo(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(memo()->width(), 130);

    // Shrinking stops at one pixel.
    d->mnuDiminuisciAltezza50->trigger();
    d->mnuDiminuisciLarghezza50->trigger();
    d->mnuDiminuisciLarghezza50->trigger();
    d->mnuDiminuisciLarghezza50->trigger();
    // The height goes from 50 to 0 and the width from 130 to -20 by plain arithmetic; both are
    // held at 1.
    EXPECT_EQ(memo()->size(), QSize(1, 1));
    // Growth starts again from the held value, 1 + 10, and not from the negative one.
    d->mnuAumentaLarghezza10->trigger();
    EXPECT_EQ(memo()->size(), QSize(11, 1));
}

TEST_F(Designer, SavingWritesPositionsAndClosingAsksOnlyAboutUnsavedChanges) {
    // A command with nothing selected moves nothing but makes closing ask.
    d->mnuAllineaSinistra_Click();
    EXPECT_FALSE(d->DisposizioneSalvata());
    script->msgAnswers = {dialogs::vbNo};
    d->close();
    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last()->Title, "Salvare le modifiche?");
    EXPECT_EQ(script->last()->Prompt, "La disposizione dei Controlli è stata cambiata.\r\nSi "
                                      "desidera salvare le modifiche prima di chiudere?");
    EXPECT_EQ(script->last()->Style, dialogs::vbYesNo);
    // After No the row still holds the place the fixture gave it.
    EXPECT_EQ(campoSalvato(nome), QRect(20, 40, 100, 20));

    // Yes saves every control's place (and nothing else of the field) before closing.
    d->show();
    trascina(testo(), QPoint(300, 200));
    // Resized behind the designer's back: the drag above is what makes closing ask, and the save
    // then takes the size from the control itself.
    memo()->resize(99, 33);
    script->msgAnswers.push_back(dialogs::vbYes);
    d->mnuEsci->trigger();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(campoSalvato(nome), QRect(250, 190, 100, 20));
    EXPECT_EQ(campoSalvato(note), QRect(200, 60, 99, 33));
    EXPECT_EQ(campoSalvato(foto), QRect(400, 40, 80, 60));
    // The caption and the tab order stand for the rest of the row, which a layout save has to
    // leave alone.
    EXPECT_EQ(LeggiCampo(nome)->etichetta, "Nome");
    EXPECT_EQ(LeggiCampo(nome)->tabindex, 0);

    // After "Salva Disposizione" closing asks nothing.
    d->show();
    testo()->move(5, 6);
    d->mnuSalva->trigger();
    EXPECT_TRUE(d->DisposizioneSalvata());
    EXPECT_EQ(campoSalvato(nome).topLeft(), QPoint(5, 6));
    d->close();
    // Still the two questions from before, the one answered No and the one answered Yes.
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_FALSE(d->isVisible());

    // A save the database refuses is told, writes nothing and keeps the window open.
    d->show();
    testo()->move(7, 8);
    memo()->move(9, 10);
    // With nothing selected the align command leaves 7,8 and 9,10 in place but marks the layout as
    // changed, which is what makes closing ask.
    d->EliminaTutteSelezioni();
    d->mnuAllineaAlto->trigger();
    // The trigger refuses just the memo's row, whose new left is 9. The text box's row would be
    // accepted, so finding it still at 5,6 below shows that a failed save keeps none of its
    // updates.
    DatabaseCollezioni.Execute("create trigger blocca before update on campi when new.[left] = 9 "
                               "begin select raise(abort, 'bloccato'); end");
    script->msgAnswers.push_back(dialogs::vbYes);
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(script->last()->Title, "Errore...");
    EXPECT_EQ(campoSalvato(nome).topLeft(), QPoint(5, 6));
    EXPECT_FALSE(d->DisposizioneSalvata());
}

TEST_F(Designer, TheManagerOpensTheDesignerBuiltForTheSelectedCollection) {
    d->hide();
    Form1 m;
    m.mnuAnteprima->trigger();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Selezionare una Collezione dall'apposita Lista");

    CaricaListaCollezioni(m.List1);
    m.List1->setCurrentRow(0);
    QStringList visti;
    // Triggering the menu blocks until the modal designer closes, so the checks are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* aperto = qobject_cast<frmAnteprima*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test.
        ASSERT_TRUE(aperto);
        EXPECT_EQ(aperto->currentTab, c);
        for (QWidget* w : aperto->Area->ControlliDati())
            visti << FinestraCampi::Chiave(w);
        // Closes the designer so that the blocked trigger below can return. Nothing was changed,
        // so no question comes up.
        aperto->mnuEsci->trigger();
    });
    m.mnuAnteprima->trigger();
    // The data controls come in the order in which the fields were added, without the caption
    // labels.
    EXPECT_EQ(visti, QStringList({"Text1(1)", "Memo1(1)", "Combo1(1)", "Image1(1)", "List1(1)"}));
}
