/*
 * Checks the colours and background picture a collection gives its record window. Settings are
 * written either directly or through the window's menu commands, then read back with LeggiAspetto
 * and compared with the palettes and picture the window really uses. Colours stored beforehand
 * show up when a window is opened, while a menu command has to change the open window as well.
 */
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/aspetto.h"
#include "plus/modello.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class Aspetto : public DatabasePlus {
protected:
    // One field of each of five kinds, so every control in these tests has index 1.
    qint32 collezione(const QString& nome) {
        const qint32 c = CreaCollezione(nome, "");
        aggiungiCampo(c, {.nome = "t", .etichetta = "Testo"});
        aggiungiCampo(c, {.nome = "m", .tipo = "memo"});
        aggiungiCampo(c, {.nome = "k", .tipo = "combo", .special = "a|b"});
        aggiungiCampo(c, {.nome = "s", .tipo = "slider", .special = "1|5"});
        aggiungiCampo(c, {.nome = "v", .tipo = "checkbox"});
        return c;
    }
    std::unique_ptr<frmRecord> apri(qint32 c) {
        auto w = std::make_unique<frmRecord>();
        // The unique_ptr owns the window, so Qt must not delete it on closing as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Carica(c, 1);
        return w;
    }
    dialogs::ScriptGuard script;
};

} // namespace

TEST(ColoriPlatform, ValuesHoldRedInTheLowestByte) {
    // Red 255 stays 255, while blue 255 lands in the third byte as 0xFF0000. A negative value
    // stands for no colour and gives an invalid QColor.
    EXPECT_EQ(ValoreColore(QColor(255, 0, 0)), 255);
    EXPECT_EQ(ValoreColore(QColor(0, 0, 255)), 0xFF0000);
    EXPECT_EQ(ColoreDaValore(0x00FF00), QColor(0, 255, 0));
    EXPECT_FALSE(ColoreDaValore(-1).isValid());
}

TEST_F(Aspetto, EachKindTakesItsColoursAndOtherCollectionsKeepTheirs) {
    const qint32 c = collezione("Colorata");
    const qint32 altra = collezione("Sobria");
    const QColor rosso(200, 0, 0), blu(0, 0, 200), verde(0, 150, 0), giallo(250, 250, 0);
    // Stored before the window is opened, so the first checks cover loading and not the menu
    // commands.
    ScriviColore(c, ChiaveColoreSfondo, giallo);
    ScriviColore(c, ChiaveColoreSfondoEtichette, verde);
    ScriviColore(c, ChiaveColoreTestoEtichette, blu);
    auto w = apri(c);
    // The check box has no colour of its own here: its text follows the label text colour.
    const struct {
        const char* nome;
        QWidget* controllo;
        QPalette::ColorRole ruolo;
        QColor atteso;
    } casi[] = {
        {"window", w.get(), QPalette::Window, giallo},
        {"label background", w->Label1[1], QPalette::Window, verde},
        {"label text", w->Label1[1], QPalette::WindowText, blu},
        {"check box text", w->Check1[1], QPalette::WindowText, blu},
    };
    for (const auto& k : casi)
        EXPECT_EQ(k.controllo->palette().color(k.ruolo), k.atteso) << k.nome;
    // Remembered to show later that the text colour for controls does not reach the slider.
    const QColor testoSlider = w->Slider1[1]->palette().color(QPalette::Text);

    // The colour command asks, stores and applies at once; a cancelled dialog changes nothing.
    modali.risposte.push_back([&](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(rosso);
        d.accept();
        return d.result();
    });
    w->mnuColoreTestoControlli->trigger();
    w->mnuColoreSfondo->trigger(); // cancelled
    EXPECT_EQ(LeggiAspetto(c).coloreTestoControlli, rosso);
    EXPECT_EQ(LeggiAspetto(c).coloreSfondo, giallo);
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget* x : {static_cast<QWidget*>(w->Text1[1]), static_cast<QWidget*>(w->Memo1[1]),
                       static_cast<QWidget*>(w->Combo1[1])})
        EXPECT_EQ(x->palette().color(QPalette::Text), rosso) << x->objectName().toStdString();
    EXPECT_EQ(w->Slider1[1]->palette().color(QPalette::Text), testoSlider);

    // Opened after all the changes to the first collection, so a setting stored for the wrong one
    // would show here.
    auto sobria = apri(altra);
    EXPECT_NE(sobria->Text1[1]->palette().color(QPalette::Text), rosso);
    EXPECT_NE(sobria->palette().color(QPalette::Window), giallo);
    EXPECT_TRUE(sobria->ImmagineSfondo().isNull());
}

TEST_F(Aspetto, TheBackgroundPictureIsChosenRemovedAndAMissingOneShowsNothing) {
    const qint32 c = collezione("Quadri");
    const QString foto = testenv::programFolder() + "/sfondo.bmp";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(foto));
    auto w = apri(c);
    script->fileAnswers = {foto};
    w->mnuScegliImmagine->trigger();
    EXPECT_EQ(script->last("file")->File.Title, "Scegli Immagine...");
    EXPECT_EQ(w->ImmagineSfondo().size(), QSize(40, 30));
    EXPECT_EQ(LeggiAspetto(c).immagineSfondo, foto);

    // With the file gone the window opens without a picture, yet the stored path stays as it was.
    // Only the remove command empties it.
    QFile::remove(foto);
    auto riaperta = apri(c);
    EXPECT_TRUE(riaperta->ImmagineSfondo().isNull());
    EXPECT_EQ(LeggiAspetto(c).immagineSfondo, foto);
    riaperta->mnuRimuovi->trigger();
    EXPECT_EQ(LeggiAspetto(c).immagineSfondo, "");
}
