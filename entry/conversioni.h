#pragma once
// Conversions between stored column values and the texts and choices of the entry window.
// Display and save use the same number form ("." as the only decimal separator, no
// grouping), so a record shown and saved unchanged keeps every stored value.

#include "core/valore.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// A stored value as a text box shows it: Null as "", whole numbers as digits, decimals
// with "." and no grouping, dates in the locale's short form with a four-digit year (and
// the time when it is not midnight), texts as stored.
QString TestoCampo(const QVariant& valore);
QString TestoDecimale(double valore);
QString TestoData(const QDateTime& valore);

// A typed date in the locale's day, month and year order (separators "/", "-" or ".",
// two- or four-digit year), optionally followed by a time; nullopt when it is no date.
std::optional<QDateTime> DataDaTesto(const QString& testo);

// The whole number a rating slider takes from a stored value (0 for Null or no number).
int ValutazioneDaValore(const QVariant& valore);

// The value a text box stores in a column of the given type (dao::dbText, ...): texts
// as typed, numbers through ValoreNumerico (whole-number columns rounded half to even),
// dates as typed or today when the text is no date. Raises dao::DaoError 3349 for a
// number the column cannot hold.
QVariant ValoreDaTesto(const QString& testo, int tipoColonna);

// Today at midnight, the stored form of "today".
QDateTime Oggi();
