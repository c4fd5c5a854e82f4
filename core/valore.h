#pragma once
// Reading a number from the start of a text, as the settings and the update information
// store them.

#include <QString>

// The number at the start of a text (after blanks; sign, digits, "." as the decimal point,
// an exponent), 0 when there is none: "25 sec" gives 25, "abc" and "" give 0.
double ValoreIniziale(const QString& testo);
