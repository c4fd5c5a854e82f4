#include "core/valore.h"

#include <cmath>

double ValoreIniziale(const QString& testo) {
    qsizetype i = 0;
    const qsizetype n = testo.size();
    while (i < n && (testo[i] == ' ' || testo[i] == '\t'))
        ++i;
    const qsizetype inizio = i;
    if (i < n && (testo[i] == '+' || testo[i] == '-'))
        ++i;
    qsizetype cifre = 0;
    while (i < n && testo[i].isDigit() && testo[i].unicode() < 128)
        ++i, ++cifre;
    if (i < n && testo[i] == '.') {
        ++i;
        while (i < n && testo[i].isDigit() && testo[i].unicode() < 128)
            ++i, ++cifre;
    }
    if (cifre == 0)
        return 0;
    qsizetype fine = i;
    if (i < n && (testo[i] == 'e' || testo[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < n && (testo[j] == '+' || testo[j] == '-'))
            ++j;
        const qsizetype inizioEsponente = j;
        while (j < n && testo[j].isDigit() && testo[j].unicode() < 128)
            ++j;
        if (j > inizioEsponente)
            fine = j;
    }
    bool ok = false;
    const double v = testo.mid(inizio, fine - inizio).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}
