#include "plus/matheval.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

QChar separatoreDecimale(const QLocale& locale) {
    const QString d = locale.decimalPoint();
    return d.isEmpty() ? QChar('.') : d.at(0);
}

bool carattereNumero(QChar c) {
    return c.isDigit() || c == ',' || c == '.';
}

// Partial results go back into the text with an exponent ("3E-05") when that is their
// shortest exact form. The user's text never holds an "E" (the character check refuses it),
// so an "E" met here is always part of such a number, and its sign is no operator.
bool segnoEsponente(const QString& t, qsizetype i) {
    return i >= 2 && (t[i] == '-' || t[i] == '+') && t[i - 1] == 'E' && carattereNumero(t[i - 2]);
}

// One past the end of the number whose digits start at p: its run of number characters
// and, after it, an exponent written back by the evaluator.
qsizetype fineNumero(const QString& t, qsizetype p) {
    qsizetype fine = p;
    while (fine < t.size() && carattereNumero(t[fine]))
        ++fine;
    if (fine > p && fine < t.size() && t[fine] == 'E') {
        qsizetype e = fine + 1;
        if (e < t.size() && (t[e] == '-' || t[e] == '+'))
            ++e;
        const qsizetype cifre = e;
        while (e < t.size() && t[e].isDigit())
            ++e;
        if (e > cifre)
            fine = e;
    }
    return fine;
}

// Where the number that ends right before `fine` starts (== fine when there is none).
qsizetype inizioNumero(const QString& t, qsizetype fine) {
    qsizetype inizio = fine;
    while (inizio > 0 && carattereNumero(t[inizio - 1]))
        --inizio;
    // Digits after an exponent's "E" or its sign: the mantissa lies before them.
    qsizetype e = inizio;
    if (e > 0 && (t[e - 1] == '-' || t[e - 1] == '+') && segnoEsponente(t, e - 1))
        --e;
    if (e > 0 && inizio < fine && t[e - 1] == 'E' && e >= 2 && carattereNumero(t[e - 2])) {
        qsizetype m = e - 1;
        while (m > 0 && carattereNumero(t[m - 1]))
            --m;
        if (fineNumero(t, m) == fine)
            return m;
    }
    return inizio;
}

// The grouping character is taken as such only where it groups thousands: before the
// decimal separator, a first group of one to three digits and then groups of exactly three.
// Anywhere else it is the decimal point of another locale ("12.5" where "," is the
// separator), and dropping it would read another number.
bool raggruppamentoValido(QStringView testo, QChar dec, QChar gruppo) {
    if (testo.startsWith('-'))
        testo = testo.mid(1);
    if (const qsizetype e = testo.indexOf('E'); e >= 0)
        testo = testo.left(e);
    const qsizetype punto = testo.indexOf(dec);
    if (punto >= 0 && testo.mid(punto).contains(gruppo))
        return false;
    const QStringView intera = punto < 0 ? testo : testo.left(punto);
    if (!intera.contains(gruppo))
        return true;
    const auto gruppi = intera.split(gruppo);
    if (gruppi.front().isEmpty() || gruppi.front().size() > 3)
        return false;
    return std::all_of(gruppi.cbegin() + 1, gruppi.cend(),
                       [](QStringView g) { return g.size() == 3; });
}

// A run of digits, "," and ".": the locale's decimal separator is the point, the other
// one a grouping of thousands that is dropped.
std::optional<double> convertiNumero(QString testo, const QLocale& locale, bool conEsponente) {
    const QChar dec = separatoreDecimale(locale);
    const QChar gruppo = dec == ',' ? QChar('.') : QChar(',');
    if (!raggruppamentoValido(testo, dec, gruppo))
        return std::nullopt;
    testo.remove(gruppo);
    if (testo.count(dec) > 1)
        return std::nullopt;
    testo.replace(dec, '.');
    if (testo.isEmpty() || testo == "." || testo == "-" || testo == "-.")
        return std::nullopt;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        const bool ammesso = c.isDigit() || c == '.' || (i == 0 && c == '-') ||
                             (conEsponente && (c == 'E' || c == '+' || c == '-'));
        if (!ammesso)
            return std::nullopt;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(testo, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Removes blanks and line breaks, then checks characters and parentheses.
bool VerificaEspressione(QString& testo) {
    QString pulito;
    for (const QChar c : testo.trimmed())
        if (c != QChar(8) && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            pulito += c;
    int profondita = 0;
    for (const QChar c : pulito) {
        if (!c.isDigit() && !QStringLiteral(",.+-*/\\^()").contains(c)) {
            testo.clear();
            return false;
        }
        profondita += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (profondita < 0) {
            testo.clear();
            return false;
        }
    }
    if (profondita != 0) {
        testo.clear();
        return false;
    }
    testo = pulito;
    return true;
}

struct Operando {
    qsizetype inizio = 0; // first character, sign included
    qsizetype fine = 0;   // one past the last character
    double valore = 0;
};

std::optional<Operando> operandoDestro(const QString& t, qsizetype op, const QLocale& locale) {
    qsizetype p = op + 1;
    if (p >= t.size())
        return std::nullopt;
    const bool negativo = t[p] == '-';
    if (negativo)
        ++p;
    const qsizetype fine = fineNumero(t, p);
    if (fine == p)
        return std::nullopt;
    const auto v = convertiNumero(t.mid(p, fine - p), locale, true);
    if (!v)
        return std::nullopt;
    return Operando{op + 1, fine, negativo ? -*v : *v};
}

std::optional<Operando> operandoSinistro(const QString& t, qsizetype op, const QLocale& locale) {
    if (op == 0)
        return std::nullopt;
    const qsizetype inizio = inizioNumero(t, op);
    if (inizio == op)
        return std::nullopt;
    const auto v = convertiNumero(t.mid(inizio, op - inizio), locale, true);
    if (!v)
        return std::nullopt;
    // A "-" with no number right before it is this operand's sign.
    if (inizio > 0 && t[inizio - 1] == '-' && inizioNumero(t, inizio - 1) == inizio - 1)
        return Operando{inizio - 1, op, -*v};
    return Operando{inizio, op, *v};
}

bool arrotondaIntero(double v, qint32& out) {
    const double r = std::nearbyint(v); // the default rounding: halves to the even neighbour
    if (!std::isfinite(r) || r > std::numeric_limits<qint32>::max() ||
        r < std::numeric_limits<qint32>::min())
        return false;
    out = static_cast<qint32>(r);
    return true;
}

std::optional<double> calcola(QChar op, double a, double b) {
    double r = 0;
    switch (op.unicode()) {
    case '^':
        r = std::pow(a, b);
        break;
    case '/':
        if (b == 0)
            return std::nullopt;
        r = a / b;
        break;
    case '\\': {
        qint32 x = 0, y = 0;
        if (!arrotondaIntero(a, x) || !arrotondaIntero(b, y) || y == 0)
            return std::nullopt;
        if (x == std::numeric_limits<qint32>::min() && y == -1)
            return std::nullopt;
        const qint32 quoziente = x / y; // whole-number division: the quotient truncated
        r = quoziente;
        break;
    }
    case '*':
        r = a * b;
        break;
    case '-':
        r = a - b;
        break;
    default:
        r = a + b;
        break;
    }
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

// A partial result as the evaluator writes it back: the shortest text that reads back as
// the very same number (tiny and huge ones with an exponent), the locale's separator.
QString testoEsatto(double v, const QLocale& locale) {
    if (v == 0)
        v = 0; // no "-0"
    char buffer[64];
    const auto [fine, errore] = std::to_chars(std::begin(buffer), std::end(buffer), v);
    if (errore != std::errc())
        return TestoNumero(v, locale);
    QString t = QString::fromLatin1(buffer, fine - buffer);
    t.replace('e', 'E');
    t.replace('.', separatoreDecimale(locale));
    return t;
}

// One operator, left to right over the text; a "-" without a left operand is a sign.
bool RisolviOperatore(QString& t, QChar op, const QLocale& locale) {
    qsizetype da = 0;
    for (;;) {
        const qsizetype i = t.indexOf(op, da);
        if (i < 0)
            return true;
        if (segnoEsponente(t, i)) {
            da = i + 1;
            continue;
        }
        const auto sinistro = operandoSinistro(t, i, locale);
        const auto destro = operandoDestro(t, i, locale);
        if (sinistro && destro) {
            const auto r = calcola(op, sinistro->valore, destro->valore);
            if (!r) {
                t.clear();
                return false;
            }
            t = t.left(sinistro->inizio) + testoEsatto(*r, locale) + t.mid(destro->fine);
            // What lies before the result is as it was: nothing there to do again.
            da = sinistro->inizio;
        } else if (destro && op == '-') {
            da = i + 1;
        } else {
            t.clear();
            return false;
        }
    }
}

bool CalcolaEspressione(QString t, double& valore, const QLocale& locale, int livello) {
    valore = 0;
    if (livello > 200) // nesting this deep is no formula anyone types
        return false;
    for (qsizetype aperta = t.indexOf('('); aperta >= 0; aperta = t.indexOf('(')) {
        int profondita = 1;
        qsizetype chiusa = aperta + 1;
        for (; chiusa < t.size(); ++chiusa) {
            profondita += t[chiusa] == '(' ? 1 : t[chiusa] == ')' ? -1 : 0;
            if (profondita == 0)
                break;
        }
        if (profondita != 0)
            return false;
        double interno = 0;
        if (!CalcolaEspressione(t.mid(aperta + 1, chiusa - aperta - 1), interno, locale,
                                livello + 1))
            return false;
        t = t.left(aperta) + testoEsatto(interno, locale) + t.mid(chiusa + 1);
    }
    for (const QChar op : QStringLiteral("^/\\*-+"))
        if (!RisolviOperatore(t, op, locale))
            return false;
    const auto v = convertiNumero(t, locale, true);
    if (!v)
        return false;
    valore = *v;
    return true;
}

} // namespace

QString TestoNumero(double valore, const QLocale& locale) {
    if (valore == 0)
        valore = 0; // no "-0"
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QString t = l.toString(valore, 'g', 15);
    const qsizetype e = t.indexOf('e');
    if (e >= 0)
        t[e] = 'E';
    return t;
}

bool TokenNumerico(const QString& token, const QLocale& locale) {
    // "inf" and "nan" read as numbers to the locale, but they are no number one can type:
    // a field may be called so.
    if (std::none_of(token.cbegin(), token.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    const double v = locale.toDouble(token, &ok);
    if (ok && std::isfinite(v))
        return true;
    // Any arrangement of "," and "." ("7,5" where "." is the separator) is a number, not a
    // field name; the evaluator then fails on one it cannot read.
    static const QRegularExpression cifre(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
    return cifre.match(token).hasMatch();
}

bool ValutaEspressione(const QString& espressione, double& valore, const QLocale& locale) {
    valore = 0;
    try {
        QString t = espressione;
        if (!VerificaEspressione(t))
            return false;
        return CalcolaEspressione(t, valore, locale, 0);
    } catch (...) {
        valore = 0;
        return false;
    }
}
