// The address-book import's reading: a header of names separated by ";", then contacts that
// may span lines, over a file read in blocks of any size.
// Input: one byte of settings (block size, line bound, when to stop), then the file.
// What must hold: no crash, work in one pass over the lines (a contact of many lines is not
// read again for each of them), every record carries its fifteen columns with the province
// and postcode cut to their lengths, a stop asked by the caller ends the reading at once, and
// what a writer appends once the file is open is never read.

#include "exchange/importarighe.h"
#include "exchange/importarubrica.h"

#include "file_prova.h"

#include <cstddef>
#include <cstdint>

namespace {

QString file(const QByteArray& dati) {
    return fuzzprova::FileConIByte(dati, QStringLiteral("rubrica.csv"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t impostazioni = data[0];
    const QByteArray dati(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qint64 blocco = 1 + (impostazioni & 7) * 5;
    const qint64 massimo = (impostazioni & 8) ? 24 : LunghezzaMassimaRiga;
    // 0: never stop; otherwise stop at that call of the wait.
    const qint64 fermaA = (impostazioni >> 4) & 15;

    const QString percorso = file(dati);
    RigheDaFile righe(percorso, massimo, blocco);
    {
        QFile f(percorso);
        if (!f.open(QIODevice::Append) || f.write("\r\nAggiunto;Dopo\r\n") < 0)
            __builtin_trap();
    }
    LettoreRubrica lettore(righe, QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    if (!lettore.Intestazione())
        return 0;
    qint64 attese = 0;
    lettore.ImpostaAttesa([&] { return fermaA == 0 || ++attese < fermaA; });
    RecordImport record;
    qint64 records = 0;
    qint64 ultimaRiga = 0;
    while (lettore.Prossimo(record)) {
        ++records;
        if (record.size() != 15 || record[4].second.toString().size() > 2 ||
            record[5].second.toString().size() > 10 || lettore.Riga() <= ultimaRiga)
            __builtin_trap();
        ultimaRiga = lettore.Riga();
        // Never more text than the line bound allows in one contact.
        qsizetype testo = 0;
        for (const auto& [colonna, valore] : record)
            testo += valore.toString().size();
        if (testo > LunghezzaMassimaRiga)
            __builtin_trap();
    }
    if (lettore.Interrotto() && (fermaA == 0 || attese != fermaA))
        __builtin_trap();
    // Each line was read once: a contact is at least one line.
    if (records > righe.Numero())
        __builtin_trap();
    if (righe.Letti() > righe.Dimensione() || righe.Dimensione() != dati.size())
        __builtin_trap();
    // Nothing is handed out once the reading ended.
    if (lettore.Prossimo(record) && lettore.Interrotto())
        __builtin_trap();
    return 0;
}
