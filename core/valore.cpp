#include "core/valore.h"

#include <cmath>

namespace {

// A digit of base 16 or less; -1 for anything else.
int valoreCifra(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

double ValoreNumerico(const QString& testo) {
    QString s;
    s.reserve(testo.size());
    for (QChar c : testo)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);

    // "&H1F" and "&O17": a hexadecimal or octal whole number.
    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar base = s[1].toUpper();
        if (base == QLatin1Char('H') || base == QLatin1Char('O')) {
            const int radice = base == QLatin1Char('H') ? 16 : 8;
            double v = 0;
            for (qsizetype j = 2; j < s.size(); ++j) {
                const int c = valoreCifra(s[j]);
                // "&O178" stops at the 8, which is no octal digit, and gives 1 * 8 + 7 = 15.
                if (c < 0 || c >= radice)
                    break;
                v = v * radice + c;
            }
            return v;
        }
    }

    QString numero;
    qsizetype i = 0;
    const auto cifra = [&](qsizetype j) {
        // isDigit also accepts the digits of other scripts; the limit of 128 leaves 0 to 9.
        return j < s.size() && s[j].unicode() < 128 && s[j].isDigit();
    };
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        numero.append(s[i++]);
    bool cifre = false;
    while (cifra(i)) {
        numero.append(s[i++]);
        cifre = true;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        numero.append(s[i++]);
        while (cifra(i)) {
            numero.append(s[i++]);
            cifre = true;
        }
    }
    if (!cifre)
        return 0;
    // The exponent mark counts when digits follow it: "12e+" stays 12. A "D" is rewritten as "e",
    // so "1.5D3" gives 1500.
    if (i < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        qsizetype j = i + 1;
        QString esponente = QStringLiteral("e");
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            esponente.append(s[j++]);
        if (cifra(j)) {
            while (cifra(j))
                esponente.append(s[j++]);
            numero.append(esponente);
        }
    }
    if (numero.endsWith(QLatin1Char('.')))
        numero.chop(1);
    bool ok = false;
    const double v = numero.toDouble(&ok);
    // A number too large for a double fails the conversion but comes back infinite, and that
    // infinity is passed on, so callers must allow for it.
    return ok || std::isinf(v) ? v : 0;
}

double ArrotondaPari(double valore) {
    if (!std::isfinite(valore))
        return valore;
    const double giu = std::floor(valore);
    const double resto = valore - giu;
    if (resto < 0.5)
        return giu;
    if (resto > 0.5)
        return giu + 1;
    // 2.5 has the even floor 2 and stays there; 3.5 has 3 and goes to 4; -2.5 has -3 and goes to
    // -2.
    return std::fmod(giu, 2.0) == 0 ? giu : giu + 1;
}
