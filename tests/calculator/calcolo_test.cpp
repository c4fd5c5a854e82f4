/*
 * Checks the calculator's arithmetic with no window open: display text read as a double, a double
 * written as display text, amounts held as whole ten-thousandths in 64 bits, and the lire-euro
 * conversions from text to text. The cases are independent and share no data between tests. The
 * locale test is the one that changes process-wide settings, and it resets them before it ends.
 */
#include "calculator/calcolatrice.h"
#include "calculator/valuta.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The longest leading part that forms a number counts and the rest is dropped: "1E+" gives 1
// because its exponent has no digits, and "3,5" gives 3. A leading space or letter leaves nothing
// to read, which gives 0.
TEST(Display, ReadsTheLeadingNumberWithDotOnly) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* testo;
        double valore;
    } casi[] = {
        {"", 0},
        {".", 0},
        {"-", 0},
        {"+", 0},
        {"0.", 0},
        {"12", 12},
        {"-12", -12},
        {"+7", 7},
        {"5.", 5},
        {".5", 0.5},
        {"-.25", -0.25},
        {"12abc", 12},
        {"1.5.3", 1.5},
        {"3,5", 3},
        {"1E+16", 1e16},
        {"1e3x", 1000},
        {"2.5E-3", 0.0025},
        {"1E", 1},
        {"1E+", 1},
        {"1E+16.", 1e16},
        {"x12", 0},
        {" 12", 0},
        {"1E+999", inf},
        {"-1E+999", -inf},
        {"1E-999", 0},
        {"0E+999", 0},
        {"0.0001E+400", inf},
        {"9.9999998E+15", 9.9999998e15},
    };
    for (const auto& c : casi)
        EXPECT_EQ(calc::ValoreDisplay(QString::fromLatin1(c.testo)), c.valore) << c.testo;

    // Four hundred nines exceed the largest double, about 1.8E+308, and read as infinity. The
    // second text is 1E-401, below the smallest double, and reads as 0.
    const QString cifre(400, u'9');
    EXPECT_EQ(calc::ValoreDisplay(cifre), inf);
    EXPECT_EQ(calc::ValoreDisplay(QStringLiteral("0.") + QString(400, u'0') + u'1'), 0.0);
}

TEST(Display, WritesFifteenSignificantDigitsWithDotWhateverTheLocale) {
    // The returned text may be overwritten by the next setlocale call, so it is copied into a
    // string first.
    const std::string prima = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "it_IT.UTF-8"); // where installed, "," becomes the C decimal point
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    struct Caso {
        double valore;
        const char* testo;
    } casi[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {-2.0 / 3, "-0.666666666666667"},
        {1936.27, "1936.27"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {1e16, "1E+16"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-5, "-5"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(calc::TestoNumero(c.valore).toStdString(), c.testo) << c.valore;
    // Both locales are process-wide and would reach later tests. The checks above are EXPECT, so a
    // failing row still gets here.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, prima.c_str());
}

TEST(Valuta, RoundsToFourDecimalsTiesToEvenWithinRange) {
    EXPECT_EQ(calc::ValutaDaDouble(1936.27), 19362700);
    EXPECT_EQ(calc::ValutaDaDouble(0.00025), 2); // 2.5 ten-thousandths
    EXPECT_EQ(calc::ValutaDaDouble(0.00035), 4);
    EXPECT_EQ(calc::ValutaDaDouble(-0.00025), -2);
    // 9E+14 times 10000 is 9E+18, under the qint64 limit of about 9.22E+18; 1E+15 would need 1E+19
    // and yields no amount.
    EXPECT_EQ(calc::ValutaDaDouble(9e14), 9000000000000000000);
    EXPECT_TRUE(calc::ValutaDaDouble(-922337203685477.0));
    EXPECT_FALSE(calc::ValutaDaDouble(1e15));
    EXPECT_FALSE(calc::ValutaDaDouble(-1e15));
    EXPECT_FALSE(calc::ValutaDaDouble(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(calc::ValutaDaDouble(std::nan("")));

    // 0.5 x 0.0001 = 0.00005 lies halfway: to the even neighbour, both signs.
    EXPECT_EQ(calc::ProdottoValuta(5000, 1), 0);
    EXPECT_EQ(calc::ProdottoValuta(15000, 1), 2);
    EXPECT_EQ(calc::ProdottoValuta(25000, 1), 2);
    EXPECT_EQ(calc::ProdottoValuta(-15000, 1), -2);
    EXPECT_EQ(calc::ProdottoValuta(-25000, 1), -2);
    EXPECT_EQ(calc::ProdottoValuta(25001, 1), 3);
    // Each factor carries a scale of 10000, so the raw product 96813500000 is divided by it once.
    EXPECT_EQ(calc::ProdottoValuta(5000, 19362700), 9681350); // 0.5 x 1936.27
    EXPECT_FALSE(calc::ProdottoValuta(9223372036854770000, 19362700));

    EXPECT_EQ(calc::TestoValuta(0), "0");
    EXPECT_EQ(calc::TestoValuta(10000), "1");
    EXPECT_EQ(calc::TestoValuta(19362700), "1936.27");
    EXPECT_EQ(calc::TestoValuta(5165), "0.5165");
    EXPECT_EQ(calc::TestoValuta(-5000), "-0.5");
    EXPECT_EQ(calc::TestoValuta(-1), "-0.0001");
    // The smallest qint64 has no positive counterpart, so its digits cannot be had by plain
    // negation.
    EXPECT_EQ(calc::TestoValuta(std::numeric_limits<qint64>::min()), "-922337203685477.5808");
}

// The cut drops digits past the second decimal and neither pads nor trims: 1 lira is 0.0005 euro
// and shows "0.00", while 1936.27 lire show "1".
TEST(Conversione, LireAndEuroCutToTwoDecimals) {
    struct Caso {
        const char* display;
        bool inEuro;
        const char* atteso;
    } casi[] = {
        {"1", false, "1936.27"},
        {"0.5", false, "968.13"}, // 968.135 cut, not rounded
        {"2", false, "3872.54"},
        {"-1", false, "-1936.27"},
        {"0", false, "0"},
        {"1000", true, "0.51"}, // 0.5165
        {"10000", true, "5.16"},
        {"1936.27", true, "1"},
        {"1", true, "0.00"}, // 0.0005
        {"-1000", true, "-0.51"},
        {"abc", true, "0"},
        {"922337203685477", true, "476347412130.26"},
        {"476340257", false, "922323349421.39"},
        // Outside the currency range: no text, the caller keeps its display.
        {"1E+16", true, ""},
        {"1E+16", false, ""},
        {"-1E+15", true, ""},
        {"922337203685477", false, ""},
        {"1E+999", true, ""},
    };
    for (const auto& c : casi) {
        const QString d = QString::fromLatin1(c.display);
        const QString t = c.inEuro ? calc::LireInEuro(d) : calc::EuroInLire(d);
        EXPECT_EQ(t.toStdString(), c.atteso) << c.display << (c.inEuro ? " L" : " E");
    }
}

} // namespace
