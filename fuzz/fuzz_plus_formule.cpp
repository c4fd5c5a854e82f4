// The formula evaluator of the add-on's computed fields, on formulas and field values as a
// user or an imported file may give them, in an Italian and an English locale.

#include "platform/testo.h"
#include "plus/formule.h"
#include "plus/matheval.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

bool fallimento(const QString& r) {
    return r == FormulaNonRisolvibile1 || r == FormulaNonRisolvibile2 ||
           r == FormulaNonRisolvibile3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Formulas are a line typed in a grid; values are what records hold. Longer inputs
    // only make the run slower, not the evaluator different.
    if (size == 0 || size > 4096)
        return 0;
    static const QLocale italiano(QStringLiteral("it_IT"));
    static const QLocale inglese(QStringLiteral("en_US"));
    const QLocale& locale = (data[0] & 1) ? italiano : inglese;
    const QString testo =
        testo::Decodifica(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));

    double v = 0;
    if (ValutaEspressione(testo, v, locale)) {
        if (!std::isfinite(v))
            __builtin_trap(); // a result is always a number
        // What the evaluator writes is read back by it as the same number, to the digits shown.
        double w = 0;
        const QString scritto = TestoNumero(v, locale);
        if (!scritto.contains('E') && (!ValutaEspressione(scritto, w, locale) ||
                                       std::fabs(w - v) > 1e-9 * std::max(1.0, std::fabs(v))))
            __builtin_trap();
    } else if (v != 0) {
        __builtin_trap(); // a failure gives 0
    }

    // The same text as a formula whose names are fields: "a" holds the text after the first
    // line break of the input, "x" has no value, any other name is no field.
    const qsizetype riga = testo.indexOf('\n');
    const QString formula = riga < 0 ? testo : testo.left(riga);
    const QString valore = riga < 0 ? QString() : testo.mid(riga + 1);
    const QString r = ValutaFormula(
        formula,
        [&](const QString& nome) {
            if (nome.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
                return ValoreNome{ValoreNome::Trovato, valore};
            if (nome.compare(QLatin1String("x"), Qt::CaseInsensitive) == 0)
                return ValoreNome{ValoreNome::ValoreAssente, {}};
            return ValoreNome{};
        },
        locale);
    if (r.isEmpty())
        __builtin_trap(); // every formula shows a number or a failure text
    if (!fallimento(r)) {
        bool ok = false;
        QLocale l = locale;
        const double n = l.toDouble(r, &ok);
        if (!ok || !std::isfinite(n))
            __builtin_trap(); // a shown result reads as a number in the user's locale
    }
    return 0;
}
