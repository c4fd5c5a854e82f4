#pragma once
// Reading a number from the start of a text, the one rule for typed numbers, settings and
// the update information alike.

#include <QString>

// The leading number of a text: blanks, tabs and line feeds are dropped wherever they
// stand; then an optional sign, digits, at most one "." and an optional exponent after
// "E" (or "D") are read, up to the first other character. A text beginning with "&H" or
// "&O" is read as a hexadecimal or octal whole number ("&H10" is 16). No leading number
// gives 0.
double ValoreNumerico(const QString& testo);

// Rounds to the nearest whole number, an exact half going to the even neighbour.
double ArrotondaPari(double valore);
