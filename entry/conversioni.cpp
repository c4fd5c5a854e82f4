/*
 * Converts column values to text and back. TestoCampo picks the form by the variant's type;
 * ValoreDaTesto picks the parser by the column's type and raises an overflow error for numbers out
 * of range. Dates go both ways through ordineData, which takes the day, month and year order from
 * the default locale at each call, so a text must be read back under the same order that wrote it.
 */
#include "entry/conversioni.h"

#include "platform/dao.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

QString TestoDecimale(double valore) {
    const double a = std::fabs(valore);
    // Fixed notation would give very long digit strings here, so 1e15 becomes "1e+15" while 0.1
    // stays "0.1". Zero is excluded because it is below 1e-5 too.
    if (a != 0 && (a < 1e-5 || a >= 1e15))
        return QString::number(valore, 'g', QLocale::FloatingPointShortest);
    return QString::number(valore, 'f', QLocale::FloatingPointShortest);
}

namespace {

// Order of day, month and year in the locale's short date: e.g. "dMy".
QString ordineData();

// The locale's short date in digits only, with the year always in four digits, so that a
// date shown and read back keeps its century (and a locale that writes month names still
// gets a date that reads back).
QString formatoData() {
    const QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // The first of the three separators that DataDaTesto accepts wins; a format without one keeps
    // "/".
    QChar separatore = QLatin1Char('/');
    for (QChar c : f)
        if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-')) {
            separatore = c;
            break;
        }
    const bool zeriGiorno = f.contains(QLatin1String("dd"));
    const bool zeriMese = f.contains(QLatin1String("MM"));
    QStringList parti;
    // "M/d/yy" gives "M/d/yyyy", and "dd.MM.yy" gives "dd.MM.yyyy".
    for (QChar c : ordineData()) {
        switch (c.toLatin1()) {
        case 'd':
            parti << (zeriGiorno ? QStringLiteral("dd") : QStringLiteral("d"));
            break;
        case 'M':
            parti << (zeriMese ? QStringLiteral("MM") : QStringLiteral("M"));
            break;
        default:
            parti << QStringLiteral("yyyy");
        }
    }
    return parti.join(separatore);
}

// Order of day, month and year in the locale's short date: e.g. "dMy".
QString ordineData() {
    const QString f = QLocale().dateFormat(QLocale::ShortFormat);
    QString ordine;
    for (QChar c : f) {
        const char l = c.toLatin1();
        if ((l == 'd' || l == 'M' || l == 'y') && !ordine.contains(c))
            ordine.append(c);
    }
    // DataDaTesto indexes three positions, so a format lacking one of the letters must not yield a
    // shorter order.
    return ordine.size() == 3 ? ordine : QStringLiteral("dMy");
}

} // namespace

QString TestoData(const QDateTime& valore) {
    QString t = QLocale().toString(valore.date(), formatoData());
    // Midnight counts as no time at all, so a value stored at 00:00:00 shows only its date.
    if (valore.time() != QTime(0, 0))
        t += QLatin1Char(' ') + valore.time().toString(QStringLiteral("HH:mm:ss"));
    return t;
}

QString TestoCampo(const QVariant& valore) {
    if (!valore.isValid() || valore.isNull())
        return {};
    switch (valore.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TestoDecimale(valore.toDouble());
    case QMetaType::QDateTime:
        return TestoData(valore.toDateTime());
    case QMetaType::QDate:
        return TestoData(QDateTime(valore.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
        return valore.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString:
        return qvariant_cast<QString>(valore); // the text itself, no conversion
    default:
        return valore.toString();
    }
}

std::optional<QDateTime> DataDaTesto(const QString& testo) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})\s*[/.\-]\s*(\d{1,4})\s*[/.\-]\s*(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(testo);
    if (!m.hasMatch())
        return std::nullopt;
    const QString ordine = ordineData();
    int giorno = 0, mese = 0, anno = 0;
    int cifreAnno = 0;
    // Group p + 1 is read as whatever part the locale puts there. Under "dMy", "2024-03-05" makes
    // 2024 the day, and the QDate check below refuses it.
    for (int p = 0; p < 3; ++p) {
        const QString parte = m.captured(p + 1);
        const int n = parte.toInt();
        switch (ordine[p].toLatin1()) {
        case 'd':
            giorno = n;
            break;
        case 'M':
            mese = n;
            break;
        default:
            anno = n;
            cifreAnno = static_cast<int>(parte.size());
        }
    }
    // Three digits fit neither the short nor the full form of a year.
    if (cifreAnno == 3)
        return std::nullopt;
    // "29" becomes 2029 and "30" becomes 1930; the digit count decides, so "0029" stays year 29.
    if (cifreAnno <= 2)
        anno += anno < 30 ? 2000 : 1900;
    const QDate data(anno, mese, giorno);
    if (!data.isValid())
        return std::nullopt;
    QTime ora(0, 0);
    if (m.hasCaptured(4)) {
        ora = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                    m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        // A time such as "25:10" refuses the whole text, date included.
        if (!ora.isValid())
            return std::nullopt;
    }
    return QDateTime(data, ora);
}

int ValutazioneDaValore(const QVariant& valore) {
    const double v = ArrotondaPari(ValoreNumerico(TestoCampo(valore)));
    if (!std::isfinite(v))
        return 0;
    // Clamping comes before the cast, since converting a double outside the int range is undefined
    // behaviour.
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

QDateTime Oggi() {
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

namespace {

[[noreturn]] void troppoGrande() {
    throw dao::DaoError(dao::err::NumericOverflow, QStringLiteral("Overflow"));
}

// Rounds before checking the range, so for a byte column "255.4" gives 255, while "255.5" rounds
// to 256 and overflows. Non-finite values are tested apart because NaN would pass both
// comparisons.
qint64 intero(const QString& testo, qint64 minimo, qint64 massimo) {
    const double v = ArrotondaPari(ValoreNumerico(testo));
    if (!std::isfinite(v) || v < static_cast<double>(minimo) || v > static_cast<double>(massimo))
        troppoGrande();
    return static_cast<qint64>(v);
}

} // namespace

QVariant ValoreDaTesto(const QString& testo, int tipoColonna) {
    switch (tipoColonna) {
    case dao::dbByte:
        return intero(testo, 0, 255);
    case dao::dbInteger:
        return intero(testo, -32768, 32767);
    case dao::dbLong:
        return intero(testo, std::numeric_limits<qint32>::min(),
                      std::numeric_limits<qint32>::max());
    case dao::dbDouble: {
        const double v = ValoreNumerico(testo);
        if (!std::isfinite(v))
            troppoGrande();
        return v;
    }
    case dao::dbDate:
        return DataDaTesto(testo).value_or(Oggi());
    case dao::dbBoolean:
        return ValoreNumerico(testo) != 0;
    default:
        return testo;
    }
}
