#pragma once
// A collection's record-window look, kept in its "opzioni" section: background picture,
// window and label backgrounds, label and control texts. Colours are stored as the
// platform's colour value (red in the lowest byte, then green, then blue) in decimal.

#include <QColor>
#include <QString>

inline const QString ChiaveImmagineSfondo = QStringLiteral("immaginesfondo");
inline const QString ChiaveColoreSfondo = QStringLiteral("coloresfondo");
inline const QString ChiaveColoreSfondoEtichette = QStringLiteral("coloresfondoetichette");
inline const QString ChiaveColoreTestoControlli = QStringLiteral("coloretestocontrolli");
inline const QString ChiaveColoreTestoEtichette = QStringLiteral("coloretestoetichette");

struct AspettoCollezione {
    QString immagineSfondo;
    // Invalid when not set: the window keeps the colour it was built with.
    QColor coloreSfondo, coloreSfondoEtichette, coloreTestoControlli, coloreTestoEtichette;
};

AspettoCollezione LeggiAspetto(qint32 idCollezione);
void ScriviImmagineSfondo(qint32 idCollezione, const QString& percorso);
void ScriviColore(qint32 idCollezione, const QString& chiave, const QColor& colore);

// The stored form of a colour and back (a negative number is no colour).
qint64 ValoreColore(const QColor& colore);
QColor ColoreDaValore(qint64 valore);
