// The CD player list's reading: "artist=" and "title=" lines name a disc, numbered lines its
// tracks, over a file read in blocks of any size.
// Input: one byte of settings (block size, line bound, whether a writer appends tracks once
// the file is open), then the file.
// What must hold: no crash, at most one song per line, each with its twelve columns, a
// title that is not empty and holds no "Traccia", the track's line after the last one, and
// no byte read past what the file held at opening, the growth told.

#include "exchange/importacdplayer.h"
#include "exchange/importarighe.h"

#include "file_prova.h"

#include <cstddef>
#include <cstdint>

namespace {

QString file(const QByteArray& dati) {
    return fuzzprova::FileConIByte(dati, QStringLiteral("cdplayer.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t impostazioni = data[0];
    const QByteArray dati(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qint64 blocco = 1 + (impostazioni & 15) * 3;
    const qint64 massimo = (impostazioni & 16) ? 20 : LunghezzaMassimaRiga;

    const bool cresce = (impostazioni & 32) != 0;
    const QString percorso = file(dati);
    RigheDaFile righe(percorso, massimo, blocco);
    if (cresce) {
        QFile f(percorso);
        if (!f.open(QIODevice::Append) || f.write("\r\n[99]\r\n0=Aggiunta\r\n") < 0)
            __builtin_trap();
    }
    LettoreCDPlayer lettore(righe, QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    RecordImport record;
    qint64 ultimaRiga = 0;
    while (lettore.Prossimo(record)) {
        const QString titolo = record.empty() ? QString() : record[0].second.toString();
        if (record.size() != 12 || titolo.isEmpty() || titolo.contains(QLatin1String("Traccia")) ||
            lettore.Riga() <= ultimaRiga)
            __builtin_trap();
        ultimaRiga = lettore.Riga();
    }
    if (righe.Letti() != righe.Dimensione() || righe.Dimensione() != dati.size() ||
        righe.Avviso().isEmpty() == cresce)
        __builtin_trap();
    return 0;
}
