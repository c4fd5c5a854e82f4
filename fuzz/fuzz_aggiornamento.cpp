// The update information as the server sends it, judged against an installed version.

#include "core/aggiornamento.h"
#include "platform/testo.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int installata = (data[0] << 8 | data[1]) - 32768;
    const QString testo =
        testo::Decodifica(QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    const EsitoAggiornamento esito = ValutaInfoAggiornamento(testo, installata);
    if (esito.stato != EsitoAggiornamento::Stato::Offerto &&
        !(esito.linkCompleto.isEmpty() && esito.linkUpgrade.isEmpty()))
        __builtin_trap(); // links are offered only with a newer version
    return 0;
}
