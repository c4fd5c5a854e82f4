#include "core/valore.h"

#include <cmath>

double ValoreNumerico(const QString& testo) {
    QString s;
    s.reserve(testo.size());
    for (QChar c : testo)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);

    QString numero;
    qsizetype i = 0;
    const auto cifra = [&](qsizetype j) {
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
    return std::fmod(giu, 2.0) == 0 ? giu : giu + 1;
}
