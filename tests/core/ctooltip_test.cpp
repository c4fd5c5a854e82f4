/*
 * Exercises cTooltip, an object that does nothing until Create gives it a FinestraTooltip, the
 * window that shows the tips. Controls are attached as tools with a text, and widths, delays,
 * colours and margins are written and read back through overloads of one name. The hover test
 * sends enter and leave events straight to a control and then reads the state of the tip window.
 * The last test destroys the tooltip object and its owner window in both orders.
 */
#include "core/ui/ctooltip.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with three controls, one of them inside a frame.
struct Finestra {
    Finestra()
        : cornice(new QWidget(&finestra)), a(new QLineEdit(&finestra)),
          b(new QPushButton(&finestra)), c(new QLineEdit(cornice)) {}
    // Declared first because members are initialised in declaration order: the controls take
    // finestra as parent, and c takes cornice. The parents also delete them.
    QWidget finestra;
    QWidget* cornice;
    QLineEdit* a;
    QPushButton* b;
    QLineEdit* c;
};

} // namespace

TEST(CTooltip, EveryMemberIsInertBeforeCreate) {
    Finestra f;
    cTooltip tip;
    EXPECT_EQ(tip.hWnd(), nullptr);
    EXPECT_FALSE(tip.AddTool(f.a, "testo"));
    EXPECT_FALSE(tip.RemoveTool(f.a));
    EXPECT_EQ(tip.ToolCount(), 0);
    EXPECT_EQ(tip.ToolText(f.a), "");
    tip.ToolText(f.a, "altro");
    tip.MaxTipWidth(240);
    tip.DelayTime(2, 20000);
    tip.Margin(0, 7);
    tip.BackColor(Qt::red);
    tip.ForeColor(Qt::blue);
    // Without a tip window reads give 0 or an invalid colour; after Create an unset width reads -1
    // instead.
    EXPECT_EQ(tip.MaxTipWidth(), 0);
    EXPECT_EQ(tip.DelayTime(2), 0);
    EXPECT_EQ(tip.Margin(0), 0);
    EXPECT_FALSE(tip.BackColor().isValid());
    EXPECT_FALSE(tip.ForeColor().isValid());

    ASSERT_TRUE(tip.Create(&f.finestra));
    FinestraTooltip* finestra = tip.hWnd();
    ASSERT_NE(finestra, nullptr);
    EXPECT_TRUE(tip.Create(&f.finestra)); // a second call creates nothing
    EXPECT_EQ(tip.hWnd(), finestra);
    // Nothing written before Create took effect.
    EXPECT_EQ(tip.ToolCount(), 0);
    EXPECT_EQ(tip.MaxTipWidth(), -1);
    EXPECT_EQ(tip.Margin(0), 0);
    EXPECT_NE(tip.BackColor(), QColor(Qt::red));
}

TEST(CTooltip, ToolsTextsAndRemoval) {
    Finestra f;
    cTooltip tip;
    ASSERT_TRUE(tip.Create(&f.finestra));
    // Without a text, or with an empty one, the tool is named Tool plus the count it brings the
    // list to: f.a becomes Tool1 and f.c Tool3.
    EXPECT_TRUE(tip.AddTool(f.a));
    EXPECT_TRUE(tip.AddTool(f.b, "Pulsante"));
    EXPECT_TRUE(tip.AddTool(f.c, ""));
    EXPECT_EQ(tip.ToolCount(), 3);
    EXPECT_EQ(tip.ToolText(f.a), "Tool1");
    EXPECT_EQ(tip.ToolText(f.c), "Tool3");

    EXPECT_FALSE(tip.AddTool(f.b, "Di nuovo")); // attached already: first text stays
    EXPECT_EQ(tip.ToolText(f.b), "Pulsante");
    EXPECT_FALSE(tip.AddTool(nullptr, "x"));
    EXPECT_EQ(tip.ToolCount(), 3);

    const QString lungo = QString("Percorso molto lungo ").repeated(20);
    tip.ToolText(f.b, "breve");
    tip.ToolText(f.b, lungo);
    EXPECT_EQ(tip.ToolText(f.b), lungo);
    // The text ends at the first NUL, as a C string does.
    tip.ToolText(f.b, QString("prima") + QChar(0) + "dopo");
    EXPECT_EQ(tip.ToolText(f.b), "prima");

    EXPECT_TRUE(tip.RemoveTool(f.b));
    EXPECT_FALSE(tip.RemoveTool(f.b));
    EXPECT_EQ(tip.ToolCount(), 2);
    EXPECT_EQ(tip.ToolText(f.b), "");
    tip.ToolText(f.b, "ignorato"); // not attached: nothing happens
    EXPECT_EQ(tip.ToolText(f.b), "");
    EXPECT_EQ(tip.ToolCount(), 2);
    EXPECT_TRUE(tip.AddTool(f.b));
    // Two tools were left, so the count gives Tool3 again, the same text f.c already has: the
    // number does not identify a tool.
    EXPECT_EQ(tip.ToolText(f.b), "Tool3");

    delete f.c; // a control that goes away leaves no tool behind
    EXPECT_EQ(tip.ToolCount(), 2);
}

TEST(CTooltip, WidthDelaysColoursAndMargins) {
    Finestra f;
    cTooltip tip;
    ASSERT_TRUE(tip.Create(&f.finestra));

    EXPECT_EQ(tip.MaxTipWidth(), -1);
    const std::pair<qint16, qint16> larghezze[] = {
        {240, 240}, {0, -1}, {-5, -1}, {1, 1}, {32767, 32767}};
    for (const auto& [scritta, letta] : larghezze) {
        tip.MaxTipWidth(scritta);
        EXPECT_EQ(tip.MaxTipWidth(), letta) << scritta;
    }

    tip.DelayTime(6, 20000); // which & 3: the stay-up delay
    EXPECT_EQ(tip.DelayTime(2), 20000);
    // Selector 0 derives the others: 3 takes 1000 as it is, 1 a fifth of it (200) and 2 ten times
    // it (10000), replacing the 20000 above. Reading 0 returns the same as 3.
    tip.DelayTime(0, 1000); // all three from one value
    EXPECT_EQ(tip.DelayTime(3), 1000);
    EXPECT_EQ(tip.DelayTime(1), 200);
    EXPECT_EQ(tip.DelayTime(2), 10000);
    EXPECT_EQ(tip.DelayTime(0), 1000);
    EXPECT_EQ(tip.DelayTime(7), 1000);
    tip.DelayTime(1, 50);
    EXPECT_EQ(tip.DelayTime(5), 50);

    tip.ForeColor(QColor(10, 20, 30));
    tip.BackColor(QColor(250, 240, 200));
    EXPECT_EQ(tip.ForeColor(), QColor(10, 20, 30));
    EXPECT_EQ(tip.ForeColor(), QColor(10, 20, 30)); // reading changes nothing
    EXPECT_EQ(tip.BackColor(), QColor(250, 240, 200));

    for (int lato = 0; lato < 4; ++lato)
        tip.Margin(lato, 2 + lato);
    // A side outside 0 to 3 is ignored and reads 0. It is not masked as the delay selector is: 5 &
    // 3 would have put 99 in side 1.
    tip.Margin(5, 99);
    tip.Margin(-1, 99);
    for (int lato = 0; lato < 4; ++lato)
        EXPECT_EQ(tip.Margin(lato), 2 + lato);
    EXPECT_EQ(tip.Margin(5), 0);
    EXPECT_EQ(tip.Margin(-1), 0);
}

TEST(CTooltip, TipShowsOnHoverWrappedAtTheMaximumWidth) {
    Finestra f;
    f.finestra.show();
    cTooltip tip;
    ASSERT_TRUE(tip.Create(&f.finestra));
    tip.MaxTipWidth(120);
    // No wait before the tip appears, and a long stay so that it does not vanish during the
    // checks.
    tip.DelayTime(3, 0);
    tip.DelayTime(2, 20000);
    tip.Margin(0, 5);
    const QString testo = "Il percorso del file immagine mostrato nella scheda della collezione";
    ASSERT_TRUE(tip.AddTool(f.a, testo));
    FinestraTooltip* finestra = tip.hWnd();

    QEvent entra(QEvent::Enter);
    QCoreApplication::sendEvent(f.a, &entra);
    ASSERT_TRUE(testenv::attendi([&] { return finestra->ControlloMostrato() == f.a; }));
    EXPECT_EQ(finestra->TestoMostrato(), testo);
    const QRect r = finestra->RettangoloTesto(testo);
    EXPECT_LE(r.width(), 120);
    EXPECT_GT(r.height(), 2 * finestra->fontMetrics().height()); // wrapped on several lines
    EXPECT_GE(finestra->width(), r.width() + 5);

    tip.ToolText(f.a, "Nuovo testo");
    EXPECT_EQ(finestra->TestoMostrato(), "Nuovo testo");

    QEvent esce(QEvent::Leave);
    // No events are processed between the leave and the checks, so the tip has to go at once.
    QCoreApplication::sendEvent(f.a, &esce);
    EXPECT_EQ(finestra->ControlloMostrato(), nullptr);
    EXPECT_FALSE(finestra->isVisible());

    tip.ToolText(f.a, ""); // an empty text shows no tip
    QCoreApplication::sendEvent(f.a, &entra);
    // Lets a zero-delay show run if one was queued; checking straight away could pass merely
    // because the tip was not due yet.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(finestra->isVisible());
}

TEST(CTooltip, TipWindowLivesWithTheObjectAndTheWindow) {
    // QPointer turns null when the window is destroyed, where a raw pointer would dangle and could
    // not be tested.
    QPointer<FinestraTooltip> finestra;
    {
        Finestra f;
        cTooltip tip;
        tip.Create(&f.finestra);
        finestra = tip.hWnd();
        ASSERT_FALSE(finestra.isNull());
    }
    EXPECT_TRUE(finestra.isNull());

    auto f = std::make_unique<Finestra>();
    cTooltip tip;
    tip.Create(&f->finestra);
    tip.AddTool(f->a, "a");
    f.reset(); // the window goes first: the tooltip object is inert afterwards
    EXPECT_EQ(tip.hWnd(), nullptr);
    EXPECT_EQ(tip.ToolCount(), 0);
    EXPECT_EQ(tip.MaxTipWidth(), 0);
}
