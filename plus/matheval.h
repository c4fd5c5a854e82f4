#pragma once
// The arithmetic evaluator of formula fields: a text of numbers, + - * / \ ^ and
// parentheses, resolved parentheses first, then one operator at a time in the fixed order
// ^ / \ * - +, each from left to right. Numbers follow the locale's decimal separator; the
// other of "," and "." is read only as a grouping of thousands before it.

#include <QLocale>
#include <QString>

// True with the value, or false with 0; never throws.
bool ValutaEspressione(const QString& espressione, double& valore,
                       const QLocale& locale = QLocale());

// A number as the evaluator writes results: the locale's decimal separator, no grouping,
// up to 15 significant digits, exponent form for very large and very small magnitudes.
QString TestoNumero(double valore, const QLocale& locale = QLocale());

// Whether a formula token reads as a number under the locale.
bool TokenNumerico(const QString& token, const QLocale& locale = QLocale());
