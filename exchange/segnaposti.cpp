#include "exchange/segnaposti.h"

#include <array>
#include <charconv>

namespace {

// Every "segno" in t, left to right, becomes the text that `testo` gives (made only when
// the mark is there).
template <typename Testo>
void sostituisciTutti(QString& t, QLatin1String segno, const Testo& testo) {
    qsizetype da = t.indexOf(segno);
    if (da < 0)
        return;
    const QString con = testo();
    QString r;
    r.reserve(t.size() + con.size());
    qsizetype inizio = 0;
    for (; da >= 0; da = t.indexOf(segno, inizio)) {
        r.append(QStringView(t).sliced(inizio, da - inizio)).append(con);
        inizio = da + segno.size();
    }
    r.append(QStringView(t).sliced(inizio));
    t = std::move(r);
}

// Without "%D" no replacement can make a new mark (numbers, a tab, a line end, "<br>"), and
// no two marks overlap, so one pass from the left gives what the passes one mark at a time
// give, in one go: it runs for every record of an export.
QString inUnPasso(QStringView modello, qint32 numero, qint32 totale, bool html) {
    QString r;
    r.reserve(modello.size() + 16);
    qsizetype inizio = 0;
    for (qsizetype i = modello.indexOf(u'%'); i >= 0; i = modello.indexOf(u'%', i)) {
        const QStringView resto = modello.sliced(i + 1);
        qsizetype lungo = 2;
        std::array<char, 12> cifre{};
        QLatin1StringView con;
        if (resto.startsWith(u'R') || resto.startsWith(u'T')) {
            const char* fine =
                std::to_chars(cifre.begin(), cifre.end(), resto.startsWith(u'R') ? numero : totale)
                    .ptr;
            con = QLatin1StringView(cifre.data(), fine - cifre.data());
        } else if (!html && resto.startsWith(QLatin1String("tab"))) {
            con = QLatin1StringView("\t");
            lungo = 4;
        } else if (resto.startsWith(u'N')) {
            con = QLatin1StringView(html ? "<br>" : "\r\n");
        } else {
            ++i;
            continue;
        }
        r.append(modello.sliced(inizio, i - inizio)).append(con);
        i += lungo;
        inizio = i;
    }
    r.append(modello.sliced(inizio));
    return r;
}

// Replacements run in this order, each over the previous result, so a "%T" is taken
// before "%tab" can match and a date holding "%N" is still expanded.
QString sostituisci(const QString& modello, const QString& data, qint32 numero, qint32 totale,
                    bool html) {
    if (!modello.contains(QLatin1String("%D")))
        return inUnPasso(modello, numero, totale, html);
    QString t = modello;
    sostituisciTutti(t, QLatin1String("%R"), [numero] { return QString::number(numero); });
    sostituisciTutti(t, QLatin1String("%T"), [totale] { return QString::number(totale); });
    sostituisciTutti(t, QLatin1String("%D"), [&data] { return data; });
    if (!html)
        sostituisciTutti(t, QLatin1String("%tab"), [] { return QStringLiteral("\t"); });
    sostituisciTutti(t, QLatin1String("%N"),
                     [html] { return html ? QStringLiteral("<br>") : QStringLiteral("\r\n"); });
    return t;
}

} // namespace

QString SostituisciSegnapostiTesto(const QString& modello, const QString& data, qint32 numero,
                                   qint32 totale) {
    return sostituisci(modello, data, numero, totale, false);
}

QString SostituisciSegnapostiHtml(const QString& modello, const QString& data, qint32 numero,
                                  qint32 totale) {
    return sostituisci(modello, data, numero, totale, true);
}
