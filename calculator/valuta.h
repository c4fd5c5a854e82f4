#pragma once
// Lire/euro conversion in fixed-point currency: signed 64-bit counts of ten-thousandths,
// rounded to four decimals with ties to even.

#include <QString>

#include <cstdint>
#include <optional>

namespace calc {

using Valuta = std::int64_t; // ten-thousandths

inline constexpr double TassoConversione = 1936.27; // lire per euro

// A double as currency; nothing when it is not finite or beyond the currency range.
std::optional<Valuta> ValutaDaDouble(double valore);
double ValutaInDouble(Valuta valore);
// Product rounded to four decimals; nothing when it leaves the range.
std::optional<Valuta> ProdottoValuta(Valuta a, Valuta b);
// Plain text: no thousands separator, "." and only the decimals the value has.
QString TestoValuta(Valuta valore);

// The display's lire in euro and its euro in lire, as the text to show with at most two
// decimals (cut, not rounded); an empty text when the amount is out of range.
QString LireInEuro(const QString& display);
QString EuroInLire(const QString& display);

} // namespace calc
