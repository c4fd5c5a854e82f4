// The delimited-file import's reading: the line reader over a file read in blocks of any
// size (CR, CR LF and LF, a CR LF split between two blocks, UTF-8 or Windows-1252 lines,
// lines over the length bound), then the delimited reader over those lines.
// Input: one byte of settings (separator, block size, line bound, whether and what a writer
// appends once the file is open), then the file.
// What must hold: the streamed lines equal those of a plain reference split of the same
// bytes, every byte is consumed and none that was appended after opening (a last line the
// appended bytes go on with is not given), the growth is told, and each record has every
// column's default plus one value for each pair the line had a value for.

#include "core/collezioni.h"
#include "exchange/importadelimitato.h"
#include "exchange/importarighe.h"
#include "platform/testo.h"

#include "file_prova.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Riga {
    QString testo;
    bool lunga;
};

// Lines end at CR, LF or CR LF; the end of the last line gives no empty line after it.
std::vector<Riga> riferimento(const QByteArray& dati, qint64 massimo) {
    std::vector<Riga> righe;
    qsizetype i = 0;
    while (i < dati.size()) {
        qsizetype fine = i;
        while (fine < dati.size() && dati[fine] != '\r' && dati[fine] != '\n')
            ++fine;
        const QByteArray parte = dati.mid(i, fine - i);
        const bool lunga = parte.size() > massimo;
        bool ascii = true;
        for (const char c : parte)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        righe.push_back({lunga   ? QString()
                         : ascii ? QString::fromLatin1(parte)
                                 : testo::Decodifica(parte),
                         lunga});
        i = fine;
        if (i < dati.size() && dati[i] == '\r')
            ++i;
        if (i < dati.size() && dati[i] == '\n' && (i == fine || dati[i - 1] == '\r'))
            ++i;
    }
    return righe;
}

QString file(const QByteArray& dati) {
    return fuzzprova::FileConIByte(dati, QStringLiteral("importa.txt"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t impostazioni = data[0];
    const QByteArray dati(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QChar separatore = (impostazioni & 3) == 0   ? u';'
                             : (impostazioni & 3) == 1 ? u','
                                                       : u'\t';
    const qint64 blocco = 1 + ((impostazioni >> 2) & 7) * 3; // 1..22 bytes
    const qint64 massimo = (impostazioni & 0x20) ? 16 : LunghezzaMassimaRiga;
    // A writer appends after the file is opened: a new line, or more of the last one.
    const bool cresce = (impostazioni & 0x40) != 0;
    const bool continua = (impostazioni & 0x80) != 0;
    QString percorso = file(dati);

    // The lines, against the reference of the bytes held at opening.
    std::vector<Riga> attese = riferimento(dati, massimo);
    {
        RigheDaFile righe(percorso, massimo, blocco);
        if (!righe.Aperto())
            __builtin_trap();
        if (cresce) {
            QFile f(percorso);
            if (!f.open(QIODevice::Append) ||
                f.write(continua ? "continua\r\n" : "\r\naggiunta\r\n") < 0)
                __builtin_trap();
            const char ultimo = dati.isEmpty() ? '\n' : dati.back();
            if (continua && ultimo != '\r' && ultimo != '\n' && !attese.back().lunga)
                attese.pop_back(); // a part-line: not given
        }
        QString r;
        size_t n = 0;
        while (righe.Prossima(r)) {
            if (n >= attese.size() || r != attese[n].testo ||
                righe.TroppoLunga() != attese[n].lunga || righe.Numero() != qint64(n + 1))
                __builtin_trap();
            ++n;
        }
        if (n != attese.size() || righe.Letti() != righe.Dimensione() ||
            righe.Dimensione() != dati.size() || righe.Avviso().isEmpty() == cresce)
            __builtin_trap();
    }

    // The records: the header's columns paired in order with the songs' columns.
    if (cresce) {
        percorso = file(dati);
        attese = riferimento(dati, massimo);
    }
    RigheDaFile righe(percorso, massimo, blocco);
    QString intestazione;
    if (!righe.Prossima(intestazione))
        return 0;
    const auto colonne = ColonneIntestazione(intestazione, separatore);
    if (!colonne)
        return 0;
    const std::vector<dao::FieldDef>& schema = SchemaCollezione(colCanzoni);
    std::vector<CoppiaImport> coppie;
    for (qsizetype i = 0; i < colonne->size() && size_t(i) + 1 < schema.size(); ++i)
        coppie.push_back({colonne->at(i), schema[size_t(i) + 1].Name, static_cast<qint16>(i)});
    // A pair beyond every line: always missing.
    coppie.push_back({QStringLiteral("oltre"), QStringLiteral("note"), 30000});
    LettoreDelimitato lettore(righe, separatore, coppie, schema,
                              QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    RecordImport record;
    qint64 records = 0;
    qint64 valori = 0;
    while (lettore.Prossimo(record)) {
        ++records;
        const size_t base = schema.size() - 1;
        if (record.size() < base || record.size() > base + coppie.size() - 1)
            __builtin_trap();
        valori += qint64(record.size() - base);
    }
    const qint64 saltate = lettore.Scarti().Conta(Scarto::Saltato);
    // Every line after the header is a record or a line passed over; every pair of every
    // record has a value or is noted missing.
    if (records + saltate != qint64(attese.size()) - 1 ||
        valori + lettore.ValoriMancanti() != records * qint64(coppie.size()))
        __builtin_trap();
    return 0;
}
