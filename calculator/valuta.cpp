/*
 * Converts between lire and euro on a fixed-point integer that counts ten-thousandths. The display
 * text becomes a double through ValoreDisplay and then a Valuta; the converted amount is printed
 * by TestoValuta and cut to two decimals. A value that is not finite or does not fit yields
 * nothing, which the two conversions pass on as an empty text.
 */
#include "calculator/valuta.h"

#include "calculator/calcolatrice.h"

#include <cmath>
#include <limits>

namespace calc {

namespace {

constexpr Valuta Scala = 10000;

__extension__ using Intero128 = __int128;

QString TagliaDueDecimali(QString testo) {
    const qsizetype punto = testo.indexOf(u'.');
    // Cuts without rounding: "12.3456" becomes "12.34", while "12.3" is already short enough and
    // stays.
    if (punto >= 0)
        testo.truncate(punto + 3);
    return testo;
}

} // namespace

std::optional<Valuta> ValutaDaDouble(double valore) {
    if (!std::isfinite(valore))
        return std::nullopt;
    // nearbyint in the default rounding mode rounds ties to even.
    const double scalato = std::nearbyint(valore * Scala);
    constexpr double limite = 9223372036854775808.0; // 2^63
    // The upper bound is excluded because the largest 64-bit integer is 2^63 - 1; an overflow of
    // the scaling to infinity is caught here too.
    if (scalato < -limite || scalato >= limite)
        return std::nullopt;
    return static_cast<Valuta>(scalato);
}

double ValutaInDouble(Valuta valore) {
    return static_cast<double>(valore) / Scala;
}

std::optional<Valuta> ProdottoValuta(Valuta a, Valuta b) {
    const Intero128 prodotto = static_cast<Intero128>(a) * b;
    Intero128 quoziente = prodotto / Scala;
    const Intero128 resto = prodotto % Scala; // same sign as the product
    const Intero128 restoAssoluto = resto < 0 ? -resto : resto;
    // Rounds ties to even: 3 * 5000 = 15000 leaves quotient 1 and remainder 5000, so it becomes 2,
    // while 1 * 5000 stays 0.
    if (restoAssoluto > Scala / 2 || (restoAssoluto == Scala / 2 && quoziente % 2 != 0))
        quoziente += prodotto < 0 ? -1 : 1;
    if (quoziente < std::numeric_limits<Valuta>::min() ||
        quoziente > std::numeric_limits<Valuta>::max())
        return std::nullopt;
    return static_cast<Valuta>(quoziente);
}

QString TestoValuta(Valuta valore) {
    const bool negativo = valore < 0;
    // Negating as unsigned also works for the lowest value, whose positive counterpart does not
    // fit a Valuta.
    const quint64 assoluto = negativo ? 0 - static_cast<quint64>(valore) : quint64(valore);
    QString testo =
        (negativo ? QStringLiteral("-") : QString()) + QString::number(assoluto / Scala);
    const quint64 frazione = assoluto % Scala;
    if (frazione != 0) {
        // The padding keeps inner zeros: 10050 has the fraction 50, written "0050" and trimmed to
        // give "1.005".
        QString decimali = QStringLiteral("%1").arg(frazione, 4, 10, QChar(u'0'));
        while (decimali.endsWith(u'0'))
            decimali.chop(1);
        testo += u'.' + decimali;
    }
    return testo;
}

QString LireInEuro(const QString& display) {
    const auto lire = ValutaDaDouble(ValoreDisplay(display));
    if (!lire)
        return {};
    const auto euro = ValutaDaDouble(ValutaInDouble(*lire) / TassoConversione);
    if (!euro)
        return {};
    return TagliaDueDecimali(TestoValuta(*euro));
}

QString EuroInLire(const QString& display) {
    const auto euro = ValutaDaDouble(ValoreDisplay(display));
    const auto tasso = ValutaDaDouble(TassoConversione);
    if (!euro || !tasso)
        return {};
    // Multiplying as integers keeps the product exact until its single rounding.
    const auto lire = ProdottoValuta(*euro, *tasso);
    if (!lire)
        return {};
    return TagliaDueDecimali(TestoValuta(*lire));
}

} // namespace calc
