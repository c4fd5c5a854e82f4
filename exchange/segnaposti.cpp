#include "exchange/segnaposti.h"

namespace {

// Replacements run in this order, each over the previous result, so a "%T" is taken
// before "%tab" can match and a date holding "%N" is still expanded.
QString sostituisci(const QString& modello, const QString& data, qint32 numero, qint32 totale,
                    bool html) {
    QString t = modello;
    t.replace(QLatin1String("%R"), QString::number(numero));
    t.replace(QLatin1String("%T"), QString::number(totale));
    t.replace(QLatin1String("%D"), data);
    if (!html)
        t.replace(QLatin1String("%tab"), QStringLiteral("\t"));
    t.replace(QLatin1String("%N"), html ? QStringLiteral("<br>") : QStringLiteral("\r\n"));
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
