/*
 * Checks the conversions between the text of a box and the value of a column. ValoreNumerico reads
 * a leading number whatever the locale, DataDaTesto reads a date in the order of the default
 * locale, and ValoreDaTesto applies one or the other according to the column's type, throwing when
 * a whole number does not fit. TestoCampo goes the opposite way, and what it shows must read back
 * as the same value. The default locale is shared by the whole process, so tests that depend on it
 * set it through a guard.
 */
#include "entry/conversioni.h"
#include "platform/dao.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct LocaleGuard {
    // The locale is changed for the whole process. The destructor goes back to the system's
    // locale, not to the one in force before, so after nested guards the outer choice is not
    // restored.
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::system()); }
};

const QLocale italiano(QLocale::Italian, QLocale::Italy);
const QLocale americano(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(Conversioni, ValoreNumericoReadsTheLeadingNumberWithThePointOnly) {
    // Blanks are skipped even inside a number, so " 1 9 " gives 19. Reading stops at the first
    // character that does not fit: "12,50" gives 12, and "1e" gives 1 without its unfinished
    // exponent. &H and &O introduce hexadecimal and octal digits: &O17 is 8 + 7 = 15, while &O8
    // has no octal digit and gives 0.
    const struct {
        const char* testo;
        double valore;
    } casi[] = {
        {"", 0},         {"abc", 0},      {"12abc", 12},     {" 1 9 ", 19},      {"12,50", 12},
        {"12.50", 12.5}, {"1.5E3", 1500}, {"1.5e-2", 0.015}, {"-4.25", -4.25},   {"+7", 7},
        {".5", 0.5},     {"1.2.3", 1.2},  {"\t3\n4", 34},    {"800 copie", 800}, {"1e", 1},
        {"-", 0},        {"E5", 0},       {"2,5", 2},        {"&H10", 16},       {"&hff", 255},
        {"&O17", 15},    {"& H 1F", 31},  {"&O8", 0},        {"&H", 0},          {"&X1", 0}};
    for (const auto& c : casi)
        EXPECT_DOUBLE_EQ(ValoreNumerico(QString::fromUtf8(c.testo)), c.valore) << c.testo;
}

TEST(Conversioni, WholeNumberColumnsRoundHalfToEven) {
    const struct {
        const char* testo;
        int tipo;
        qint64 valore;
    } casi[] = {{"10.5", dao::dbInteger, 10},     {"11.5", dao::dbInteger, 12},
                {"-2.5", dao::dbInteger, -2},     {"2.51", dao::dbInteger, 3},
                {"", dao::dbInteger, 0},          {"255", dao::dbByte, 255},
                {"3000000000.4", dao::dbLong, -1}};
    for (const auto& c : casi) {
        // A negative expected value on a dbLong row only marks that the conversion must throw:
        // 3000000000 is above 2147483647.
        if (c.valore < 0 && c.tipo == dao::dbLong) {
            EXPECT_THROW(ValoreDaTesto(QString::fromUtf8(c.testo), c.tipo), dao::DaoError);
            continue;
        }
        EXPECT_EQ(ValoreDaTesto(QString::fromUtf8(c.testo), c.tipo).toLongLong(), c.valore)
            << c.testo;
    }
    // 32768 and -32769 are the first values outside the 16-bit range on either side; the huge one
    // must be refused too and not wrap round.
    for (const char* fuori : {"32768", "-32769", "1e300"})
        EXPECT_THROW(ValoreDaTesto(QString::fromUtf8(fuori), dao::dbInteger), dao::DaoError);
    for (const char* fuori : {"256", "-1"})
        EXPECT_THROW(ValoreDaTesto(QString::fromUtf8(fuori), dao::dbByte), dao::DaoError);
}

TEST(Conversioni, DecimalsShowInTheFormTheyAreReadBackWhateverTheLocale) {
    LocaleGuard g(italiano);
    const double valori[] = {2.5, 3, 0.1, 12.345678901234567, -0.75, 1e20, 1234567.25, 1e-7};
    for (double v : valori) {
        const QString t = TestoCampo(v);
        EXPECT_FALSE(t.contains(QLatin1Char(','))) << t.toStdString();
        // Exact equality is intended: the text must carry enough digits to give back the very same
        // double, even for 12.345678901234567.
        EXPECT_EQ(ValoreNumerico(t), v) << t.toStdString();
    }
    EXPECT_EQ(TestoCampo(2.5), "2.5");
    EXPECT_EQ(TestoCampo(3.0), "3");
    EXPECT_EQ(TestoCampo(1234567.25), "1234567.25");
}

TEST(Conversioni, StoredValuesAsTextBoxesShowThem) {
    LocaleGuard g(italiano);
    EXPECT_EQ(TestoCampo(QVariant()), "");
    // A null that has a type must read as empty too, not only a QVariant without any.
    EXPECT_EQ(TestoCampo(QVariant(QMetaType(QMetaType::QString))), "");
    EXPECT_EQ(TestoCampo(-17), "-17");
    EXPECT_EQ(TestoCampo(QString("  testo  ")), "  testo  ");
    EXPECT_EQ(TestoCampo(QDateTime(QDate(2003, 3, 1), QTime(0, 0))), "01/03/2003");
    EXPECT_EQ(TestoCampo(QDateTime(QDate(2003, 3, 1), QTime(14, 5, 9))), "01/03/2003 14:05:09");
    LocaleGuard g2(americano);
    EXPECT_EQ(TestoCampo(QDateTime(QDate(2003, 3, 1), QTime(0, 0))), "3/1/2003");
}

TEST(Conversioni, DatesAreReadInTheLocaleOrderAndOtherwiseGiveToday) {
    LocaleGuard g(italiano);
    const QDateTime marzo(QDate(2003, 3, 1), QTime(0, 0));
    EXPECT_EQ(DataDaTesto("01/03/2003"), marzo);
    EXPECT_EQ(DataDaTesto("1-3-03"), marzo);
    EXPECT_EQ(DataDaTesto("1.3.2003 10:30"), QDateTime(QDate(2003, 3, 1), QTime(10, 30)));
    EXPECT_EQ(DataDaTesto("01/03/2003 14:05:09"), QDateTime(QDate(2003, 3, 1), QTime(14, 5, 9)));
    EXPECT_EQ(DataDaTesto("1/3/85")->date(), QDate(1985, 3, 1));
    // Here an unreadable text gives no value at all; it is ValoreDaTesto that turns this into
    // today, as the two checks after the loop show.
    for (const char* no : {"", "31/02/2003", "abc", "1/3", "01/03/2003 25:00", "2003/03/01x"})
        EXPECT_FALSE(DataDaTesto(QString::fromUtf8(no)).has_value()) << no;
    EXPECT_EQ(ValoreDaTesto("31/02/2003", dao::dbDate).toDateTime(), Oggi());
    EXPECT_EQ(ValoreDaTesto("", dao::dbDate).toDateTime(), Oggi());
    // A date shown and read back is the same date, also where the locale writes two-digit
    // years or month names.
    for (const QLocale& l : {italiano, americano, QLocale::c(), QLocale(QLocale::German)}) {
        QLocale::setDefault(l);
        // A day of 24 cannot be taken for a month, so reading day and month in the wrong order
        // fails here instead of giving another date.
        const QDateTime d(QDate(1931, 12, 24), QTime(0, 0));
        EXPECT_EQ(DataDaTesto(TestoCampo(d)), d) << l.name().toStdString();
    }
}

// A rating is rounded with halves to even, so 6.5 gives 6 and 7.5 gives 8. A null counts as 0, and
// a text gives its leading number.
TEST(Conversioni, RatingsTakeTheRoundedLeadingNumber) {
    EXPECT_EQ(ValutazioneDaValore(QVariant()), 0);
    EXPECT_EQ(ValutazioneDaValore(7), 7);
    EXPECT_EQ(ValutazioneDaValore(6.5), 6);
    EXPECT_EQ(ValutazioneDaValore(7.5), 8);
    EXPECT_EQ(ValutazioneDaValore(QString("9 stelle")), 9);
}
