/*
 * Reads and writes single registry values through platform/registry. A key here is just a hive and
 * a path, not a handle, so nothing has to be closed. Functions that take a parent and a name join
 * them with percorsoSotto; ImpostaValoreChiave and LeggiValoreChiave first check with
 * ApriChiaveRegistro that the key exists, then leave the conversion to ScriviValoreRegistro and
 * LeggiValoreRegistro. Both drop the result code, so a caller that needs it uses the latter pair
 * directly.
 */
#include "core/registro.h"

#include <cmath>
#include <limits>

namespace {

QString percorsoSotto(const ChiaveRegistro& radice, const QString& nomeChiave) {
    // An empty side adds no backslash: "A" with "" gives "A", "" with "B" gives "B", "A" with "B"
    // gives "A\B".
    if (radice.Percorso.isEmpty())
        return nomeChiave;
    if (nomeChiave.isEmpty())
        return radice.Percorso;
    return radice.Percorso + '\\' + nomeChiave;
}

// A value as text, the way the callers' variants turn into text (truth values as True/False).
QString comeTesto(const QVariant& valore) {
    if (valore.typeId() == QMetaType::Bool)
        return valore.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return valore.toString();
}

// A value as a 32-bit integer: numbers round half to even, True is -1; nullopt for text that
// is no number and for values out of range.
std::optional<qint32> comeIntero32(const QVariant& valore) {
    if (valore.typeId() == QMetaType::Bool)
        return valore.toBool() ? -1 : 0;
    bool ok = false;
    const double d = valore.typeId() == QMetaType::QString
                         ? valore.toString().trimmed().toDouble(&ok)
                         : valore.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);
    // Checked while still a double, since casting one out of range is undefined. The bounds are
    // signed: 4294967295 is refused although it would fit an unsigned DWORD.
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(r);
}

} // namespace

std::optional<ChiaveRegistro> ApriChiaveRegistro(const ChiaveRegistro& radice,
                                                 const QString& nomeChiave) {
    const ChiaveRegistro chiave{radice.Radice, percorsoSotto(radice, nomeChiave)};
    if (!registry::KeyExists(chiave.Radice, chiave.Percorso))
        return std::nullopt;
    return chiave;
}

long ScriviValoreRegistro(const ChiaveRegistro& chiave, const QString& nomeValore, long tipo,
                          const QVariant& valore) {
    registry::Value v;
    switch (tipo) {
    case REG_SZ:
        v.Type = registry::REG_SZ;
        v.Text = comeTesto(valore);
        break;
    case REG_BINARY:
    case REG_DWORD: {
        const auto n = comeIntero32(valore);
        if (!n)
            return registry::ERROR_INVALID_PARAMETER;
        v.Type = static_cast<int>(tipo);
        if (tipo == REG_DWORD) {
            // -1 is stored as 0xFFFFFFFF, and the cast in LeggiValoreRegistro turns it back into
            // -1.
            v.Number = static_cast<quint32>(*n);
        } else {
            const auto u = static_cast<quint32>(*n);
            // Lowest byte first: 258 (0x102) becomes 02 01 00 00.
            for (int i = 0; i < 4; ++i)
                v.Bytes += static_cast<char>((u >> (8 * i)) & 0xff);
        }
        break;
    }
    default:
        return registry::ERROR_SUCCESS;
    }
    return registry::SetValue(chiave.Radice, chiave.Percorso, nomeValore, v);
}

long LeggiValoreRegistro(const ChiaveRegistro& chiave, const QString& nomeValore,
                         QVariant& valore) {
    const auto v = registry::GetValue(chiave.Radice, chiave.Percorso, nomeValore);
    if (!v)
        return registry::ERROR_FILE_NOT_FOUND;
    switch (v->Type) {
    case registry::REG_SZ:
        valore = v->Text;
        return registry::ERROR_SUCCESS;
    case registry::REG_DWORD:
        valore = static_cast<qint32>(v->Number);
        return registry::ERROR_SUCCESS;
    default:
        return ERRORE_TIPO_NON_GESTITO;
    }
}

void CreaChiaveRegistro(const QString& nomeChiave, const ChiaveRegistro& radice) {
    registry::CreateKey(radice.Radice, percorsoSotto(radice, nomeChiave));
}

void ImpostaValoreChiave(const ChiaveRegistro& radice, const QString& nomeChiave,
                         const QString& nomeValore, const QVariant& valore, long tipo) {
    if (const auto chiave = ApriChiaveRegistro(radice, nomeChiave))
        ScriviValoreRegistro(*chiave, nomeValore, tipo, valore);
}

QVariant LeggiValoreChiave(const ChiaveRegistro& radice, const QString& nomeChiave,
                           const QString& nomeValore) {
    QVariant valore;
    if (const auto chiave = ApriChiaveRegistro(radice, nomeChiave))
        LeggiValoreRegistro(*chiave, nomeValore, valore);
    return valore;
}

void EliminaChiaveRegistro(const ChiaveRegistro& radice, const QString& nomeChiave) {
    registry::DeleteKey(radice.Radice, percorsoSotto(radice, nomeChiave));
}
