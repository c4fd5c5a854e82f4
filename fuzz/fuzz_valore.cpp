// The leading-number reader used for typed numbers, settings and the update information.

#include "core/valore.h"
#include "platform/testo.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString testo =
        testo::Decodifica(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const double v = ValoreNumerico(testo);
    const double r = ArrotondaPari(v);
    if (std::isfinite(v) && std::fabs(r - v) > 0.5)
        __builtin_trap(); // rounding moves a number by half at most
    return 0;
}
