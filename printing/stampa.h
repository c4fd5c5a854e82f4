#pragma once
// Page drawing shared by every print: frames, text wrapped by words between margins, the
// two print fonts and the print quality as the user's settings give them.

#include "platform/printer/printer.h"

#include <QString>

// Built-in fonts of field names (courier 12, italic) and values (courier 12, bold).
printer::Carattere CarattereCampiPredefinito();
printer::Carattere CarattereValoriPredefinito();

// Applies a font text ("face|points|bold|italic", items optional) to a font: an empty text
// gives the built-in font; a missing or unreadable item leaves that property as it was.
void ApplicaTestoCarattere(const QString& testo, const printer::Carattere& predefinito,
                           printer::Carattere& carattere);

// Print quality of the "StampaQualità" text: 0 high, 1 medium, anything else low.
int QualitaDaImpostazione(const QString& testo);

// A frame inset x from the left and right and y from the top and bottom edges, w printer dots
// wide; the line width is 1 afterwards and the print position at the frame's end corner.
void DisegnaCornice(printer::Superficie& superficie, int x, int y, int w);

// One line of text wrapped by words between a left and a right margin (millimetres from
// each edge); the position stays after the last word, on its line.
void StampaRigaACapo(printer::Superficie& superficie, const QString& testo, qint32 sinistra,
                     qint32 destra);

// A text of several lines (CR LF between them), each wrapped and ended; the position ends
// at the left margin of the line below the text.
void StampaTestoACapo(printer::Superficie& superficie, const QString& testo, qint32 sinistra,
                      qint32 destra);
