/*
 * Keeps the open recordsets in one static array that the functions share, indexed by collection
 * number. Replacing or closing a slot goes through chiudi, which frees the recordset, so a pointer
 * got earlier from RecordsetCollezione must not be used after that.
 */
#include "core/recordsetcollezione.h"

#include "core/collezioni.h"

#include <array>

namespace {

std::array<std::unique_ptr<dao::Recordset>, NumeroCollezioni + 1>& caselle() {
    // Slot 0 stays empty because valido rejects it, so 1..12 index the array without a shift.
    static std::array<std::unique_ptr<dao::Recordset>, NumeroCollezioni + 1> s;
    return s;
}

bool valido(int indice) {
    return indice >= 1 && indice <= NumeroCollezioni;
}

void chiudi(std::unique_ptr<dao::Recordset>& rs) {
    if (!rs)
        return;
    // An error while closing is dropped so that the slot is emptied all the same.
    try {
        rs->Close();
    } catch (const dao::DaoError&) {
    }
    rs.reset();
}

} // namespace

dao::Recordset* RecordsetCollezione(int indice) {
    return valido(indice) ? caselle()[static_cast<size_t>(indice)].get() : nullptr;
}

void ImpostaRecordsetCollezione(int indice, std::unique_ptr<dao::Recordset> rs) {
    if (!valido(indice))
        return;
    auto& slot = caselle()[static_cast<size_t>(indice)];
    chiudi(slot);
    slot = std::move(rs);
}

void ChiudiRecordsetCollezione(int indice) {
    if (valido(indice)) {
        chiudi(caselle()[static_cast<size_t>(indice)]);
        return;
    }
    for (auto& rs : caselle())
        chiudi(rs);
}

void MuoviRecordbyId(int indice, qint32 id) {
    if (!valido(indice))
        return;
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs)
        throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
    rs->MoveFirst();
    rs->FindFirst(QStringLiteral("id"), id);
}
