// A site's list, as publishing and the site export read it from the site's folder.
// Input: the list's bytes.
// What must hold: no crash; every entry a plain visible name no longer than a file's can be,
// once, in name order, with a size and a 32-byte checksum or with neither; the entries
// written back and read again are the same.

#include "exchange/sitohtml.h"

#include "file_prova.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

bool uguali(const QList<VoceElencoSito>& a, const QList<VoceElencoSito>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Nome != b[i].Nome || a[i].Dimensione != b[i].Dimensione ||
            a[i].Impronta != b[i].Impronta)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray dati(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString cartella =
        QFileInfo(fuzzprova::FileConIByte(dati, NomeElencoSito)).absolutePath();
    const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(cartella);
    if (!voci)
        return 0;
    QString prima;
    for (const VoceElencoSito& v : *voci) {
        if (v.Nome.isEmpty() || v.Nome.startsWith(QLatin1Char('.')) ||
            v.Nome.contains(QLatin1Char('/')) || v.Nome.contains(QLatin1Char('\n')) ||
            v.Nome.contains(QLatin1Char('\t')) || v.Nome.toUtf8().size() > MassimoNomeFileSito ||
            (!prima.isEmpty() && !(prima < v.Nome)))
            __builtin_trap();
        const bool nota = v.Dimensione >= 0;
        if (nota != (v.Impronta.size() == 32) || (!nota && !v.Impronta.isEmpty()))
            __builtin_trap();
        prima = v.Nome;
    }
    static QTemporaryDir altra;
    if (!ScriviVociElencoSito(altra.path(), *voci))
        __builtin_trap();
    const std::optional<QList<VoceElencoSito>> rilette = VociElencoSito(altra.path());
    if (!rilette || !uguali(*voci, *rilette))
        __builtin_trap();
    return 0;
}
