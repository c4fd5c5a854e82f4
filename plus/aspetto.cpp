/*
 * Reads and writes a collection's look as settings in its own section, with each colour passing
 * through ValoreColore on the way out and ColoreDaValore on the way back.
 */
#include "plus/aspetto.h"

#include "plus/ambiente.h"
#include "plus/modello.h"

namespace {

QColor leggiColore(const QString& sezione, const QString& chiave) {
    // A key never written reads as "-1", which ends as an invalid colour rather than black.
    return ColoreDaValore(NumeroIniziale(LeggiImpostazionePlus(sezione, chiave, "-1")));
}

} // namespace

qint64 ValoreColore(const QColor& colore) {
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is not kept.
    return qint64(colore.red()) | qint64(colore.green()) << 8 | qint64(colore.blue()) << 16;
}

QColor ColoreDaValore(qint64 valore) {
    if (valore < 0)
        return {};
    // Bits above the lowest 24 are ignored.
    return QColor(int(valore & 0xFF), int(valore >> 8 & 0xFF), int(valore >> 16 & 0xFF));
}

AspettoCollezione LeggiAspetto(qint32 idCollezione) {
    const QString s = SezioneAspetto(idCollezione);
    AspettoCollezione a;
    a.immagineSfondo = LeggiImpostazionePlus(s, ChiaveImmagineSfondo);
    a.coloreSfondo = leggiColore(s, ChiaveColoreSfondo);
    a.coloreSfondoEtichette = leggiColore(s, ChiaveColoreSfondoEtichette);
    a.coloreTestoControlli = leggiColore(s, ChiaveColoreTestoControlli);
    a.coloreTestoEtichette = leggiColore(s, ChiaveColoreTestoEtichette);
    return a;
}

void ScriviImmagineSfondo(qint32 idCollezione, const QString& percorso) {
    ScriviImpostazionePlus(SezioneAspetto(idCollezione), ChiaveImmagineSfondo, percorso);
}

void ScriviColore(qint32 idCollezione, const QString& chiave, const QColor& colore) {
    ScriviImpostazionePlus(SezioneAspetto(idCollezione), chiave,
                           QString::number(ValoreColore(colore)));
}
