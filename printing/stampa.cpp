/*
 * Turns setting texts into print fonts and quality, and draws frames and wrapped text on a printer
 * surface. StampaTestoACapo splits a text at its line ends and hands each line to StampaRigaACapo,
 * which breaks it between words. Both work from the surface's current position and font, so the
 * caller sets the font and the vertical position first.
 */
#include "printing/stampa.h"

#include "core/valore.h"

#include <QRegularExpression>

#include <optional>

using printer::Carattere;

namespace {

// Accepts the English and Italian words in either case, or a number, where anything but 0 is true:
// "-1" gives true, "0" false. Other texts, the empty one included, give no value, so the caller
// keeps what it had.
std::optional<bool> sinoDaTesto(const QString& testo) {
    const QString t = testo.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("vero"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("falso"))
        return false;
    bool numero = false;
    const double v = t.toDouble(&numero);
    if (numero)
        return v != 0;
    return std::nullopt;
}

} // namespace

Carattere CarattereCampiPredefinito() {
    return {QStringLiteral("courier"), 12, false, true};
}

Carattere CarattereValoriPredefinito() {
    return {QStringLiteral("courier"), 12, true, false};
}

void ApplicaTestoCarattere(const QString& testo, const Carattere& predefinito,
                           Carattere& carattere) {
    if (testo.isEmpty()) {
        carattere = predefinito;
        return;
    }
    const QStringList voci = testo.split('|');
    // Splitting a text gives at least one item, so the first can be read unchecked; the others
    // need the size tests. "Arial||1" sets the face and bold, keeps the size because its item is
    // empty, and keeps italic because its item is absent.
    if (!voci[0].trimmed().isEmpty())
        carattere.Nome = voci[0].trimmed();
    if (voci.size() > 1) {
        bool numero = false;
        const double punti = voci[1].trimmed().toDouble(&numero);
        if (numero && punti > 0)
            carattere.Dimensione = punti;
    }
    if (voci.size() > 2)
        if (const auto b = sinoDaTesto(voci[2]))
            carattere.Grassetto = *b;
    if (voci.size() > 3)
        if (const auto b = sinoDaTesto(voci[3]))
            carattere.Corsivo = *b;
}

int QualitaDaImpostazione(const QString& testo) {
    const double v = ValoreNumerico(testo);
    // The range is checked before the cast, which would be undefined for a number too large for
    // int. A value such as 40000 becomes -1 and so means low quality.
    const int q = v >= -32768 && v <= 32767 ? static_cast<int>(ArrotondaPari(v)) : -1;
    return q == 0 ? printer::vbPRPQHigh : q == 1 ? printer::vbPRPQMedium : printer::vbPRPQLow;
}

void DisegnaCornice(printer::Superficie& superficie, int x, int y, int w) {
    superficie.DrawWidth = w;
    // The far corner is mirrored from the near one: on a surface 200 wide an x of 5 gives a frame
    // from 5 to 195.
    superficie.Riquadro(x, y, superficie.ScaleWidth() - x, superficie.ScaleHeight() - y);
    superficie.DrawWidth = 1;
}

void StampaRigaACapo(printer::Superficie& superficie, const QString& testo, qint32 sinistra,
                     qint32 destra) {
    superficie.CurrentX = sinistra;
    const double larghezza = superficie.ScaleWidth();
    // On a page 210 wide with margins of 40 and 10 the room is 160; a text that fits is printed
    // whole, without being split into words.
    const double spazio = ArrotondaPari(larghezza - sinistra - destra);
    if (superficie.TextWidth(testo) <= spazio) {
        superficie.Print(testo, false);
        return;
    }
    const QStringList parole = testo.split(' ');
    for (qsizetype i = 0; i < parole.size(); ++i) {
        const QString& parola = parole[i];
        if (superficie.CurrentX + superficie.TextWidth(parola) < larghezza - destra) {
            if (i > 0)
                superficie.Print(QStringLiteral(" "), false);
            superficie.Print(parola, false);
        } else {
            // The word opens a new line at the left margin, without the space that came before it.
            // A word wider than the room is not divided.
            superficie.Print(QString(), true);
            superficie.CurrentX = sinistra;
            superficie.Print(parola, false);
        }
    }
}

void StampaTestoACapo(printer::Superficie& superficie, const QString& testo, qint32 sinistra,
                      qint32 destra) {
    // Values typed here hold bare line feeds; those from older files CR LF.
    static const QRegularExpression finiRiga(QStringLiteral("\r\n|\r|\n"));
    for (const QString& riga : testo.split(finiRiga)) {
        StampaRigaACapo(superficie, riga, sinistra, destra);
        superficie.Print(QString(), true);
        superficie.CurrentX = sinistra;
    }
}
