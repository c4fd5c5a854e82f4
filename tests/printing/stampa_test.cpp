/*
 * Checks the frame, word wrapping, font text and quality setting, one function at a time. The
 * drawing functions run on a Registratore, whose fixed metrics let the expected places be worked
 * out in exact millimetres. After a call, the tests compare the recorded strokes and the point
 * where the pen stopped. The font and quality tests draw nothing and compare plain values.
 */
#include "printing/stampa.h"
#include "registratore.h"

#include <gtest/gtest.h>

using printer::Carattere;

namespace {

TEST(Cornice, InsetFromEveryEdgeAndLineWidthBack) {
    Registratore s;
    DisegnaCornice(s, 5, 5, 3);
    ASSERT_EQ(s.tratti.size(), 1u);
    // The far corner is the page less the inset, 200 - 5 = 195 and 287 - 5 = 282, and the pen must
    // stop there.
    EXPECT_EQ(s.tratti[0].r, QRectF(QPointF(5, 5), QPointF(195, 282)));
    EXPECT_EQ(s.tratti[0].spessore, 3);
    EXPECT_EQ(s.DrawWidth, 1);
    EXPECT_DOUBLE_EQ(s.CurrentX, 195);
    EXPECT_DOUBLE_EQ(s.CurrentY, 282);
}

// Left margin 20 and right margin 10: words must end before x 190; 2 mm a character.
TEST(RigaACapo, WrapsByWords) {
    const QString a30(30, 'a'), a50(50, 'a'), a80(80, 'a'), a90(90, 'a'), b5(5, 'b');
    struct Caso {
        const char* nome;
        QString testo;
        std::vector<std::pair<double, QString>> righe; // y offset and text
        double xFinale;
    };
    // Between 20 and 190 there is room for 85 characters. The 86 of the second case would end at
    // 192, so the last word drops and stops at 20 + 10 = 30. A 90-character word needs 180 mm and
    // fits no line, so it gets one to itself; when it comes first, the starting line stays blank.
    const Caso casi[] = {
        {"narrow text unchanged", "due parole", {{0, "due parole"}}, 20 + 20},
        {"word ending at the margin goes down", a80 + " " + b5, {{0, a80}, {5, b5}}, 30},
        {"words that fit share the line",
         a50 + " " + a30 + " " + b5,
         {{0, a50}, {0, " "}, {0, a30}, {5, b5}},
         30},
        {"first word too wide stands alone below", a90 + " b", {{5, a90}, {10, "b"}}, 22},
        {"later wide word alone on its line", "b " + a90, {{0, "b"}, {5, a90}}, 200},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Registratore s;
        s.CurrentY = 50;
        StampaRigaACapo(s, c.testo, 20, 10);
        const auto t = s.testi(0);
        ASSERT_EQ(t.size(), c.righe.size());
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].testo, c.righe[i].second);
            EXPECT_DOUBLE_EQ(t[i].r.y(), 50 + c.righe[i].first);
        }
        EXPECT_DOUBLE_EQ(t.front().r.x(), 20);
        EXPECT_DOUBLE_EQ(s.CurrentX, c.xFinale);
    }
}

TEST(TestoACapo, EveryLineStartsAtTheMarginAndIsEnded) {
    for (const QString& sep : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        Registratore s;
        s.CurrentY = 50;
        // The empty middle line records no text but still moves the pen: lines at 50, 55 and 60,
        // then 65 once the last is ended.
        StampaTestoACapo(s, "uno" + sep + sep + "tre", 30, 10);
        const auto t = s.testi(0);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].testo, "uno");
        EXPECT_EQ(QPointF(t[0].r.topLeft()), QPointF(30, 50));
        EXPECT_EQ(t[1].testo, "tre");
        EXPECT_EQ(QPointF(t[1].r.topLeft()), QPointF(30, 60));
        EXPECT_DOUBLE_EQ(s.CurrentX, 30);
        EXPECT_DOUBLE_EQ(s.CurrentY, 65);
    }
}

TEST(Caratteri, FontTextAppliedItemByItem) {
    const Carattere valori = CarattereValoriPredefinito();
    struct Caso {
        const char* nome;
        QString testo;
        Carattere prima;
        Carattere atteso;
    };
    // Only the first case starts from a font unlike the built-in one, so it shows that an empty
    // text replaces the font and does not keep it.
    const Caso casi[] = {
        {"empty gives the built-in font", "", {"Arial", 9, false, true}, valori},
        {"face only keeps the rest", "Times", valori, {"Times", 12, true, false}},
        {"all four items", "Times|10|False|True", valori, {"Times", 10, false, true}},
        {"unreadable items leave properties",
         "Times|grande|forse",
         valori,
         {"Times", 12, true, false}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Carattere car = c.prima;
        ApplicaTestoCarattere(c.testo, valori, car);
        EXPECT_EQ(car, c.atteso);
    }
    EXPECT_EQ(CarattereCampiPredefinito(), (Carattere{"courier", 12, false, true}));
}

TEST(Caratteri, QualityFromSetting) {
    // Empty or unreadable text counts as 0, while a negative number gives the same result as 2.
    const std::pair<QString, int> casi[] = {{"0", -4}, {"1", -3}, {"2", -2},
                                            {"", -4},  {"x", -4}, {"-1", -2}};
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(QualitaDaImpostazione(testo), atteso) << testo.toStdString();
}

} // namespace
