// The delimited-file import's reading: the line reader over a file read in blocks of any
// size (CR, CR LF and LF, a CR LF split between two blocks, UTF-8 or Windows-1252 lines,
// lines over the length bound), then the records over those lines (quoted values that may
// span lines, or that do not close), then the delimited reader over those records.
// Input: one byte of settings (separator, block size, line bound, whether and what a writer
// appends once the file is open), then the file.
// What must hold: the streamed lines equal those of a plain reference split of the same
// bytes, every byte is consumed and none that was appended after opening (a last line the
// appended bytes go on with is not given), the growth is told; the records begin on lines
// in order, every line being in one of them (each line its own record when nothing is
// quoted), and their values written back as a spreadsheet quotes them read back the same;
// each record has every column's default plus one value for each pair the record had a
// value for.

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
    const bool virgolette = dati.contains('"');
    {
        // Every value written back in quotes, as a spreadsheet writes it, reads back the same.
        RigheDaFile righe(percorso, massimo, blocco);
        RecordDelimitati record = RecordDaRighe(righe, separatore);
        QString scritto;
        std::vector<QStringList> letti;
        QStringList valori;
        qint64 ultima = 0;
        for (RecordDelimitati::Esito e;
             (e = record.Prossimo(valori)) != RecordDelimitati::Esito::Fine;) {
            if (record.Riga() <= ultima || record.Riga() > qint64(attese.size()) ||
                (!virgolette && record.Riga() != ultima + 1))
                __builtin_trap();
            ultima = record.Riga();
            if (e != RecordDelimitati::Esito::Record)
                continue;
            QStringList quotati;
            for (QString v : valori)
                quotati << u'"' + v.replace(u'"', QLatin1String("\"\"")) + u'"';
            scritto += quotati.join(separatore) + QLatin1String("\r\n");
            letti.push_back(valori);
        }
        if (!virgolette && ultima != qint64(attese.size()))
            __builtin_trap();
        RigheDaTesto righeScritte(scritto);
        RecordDelimitati riletto = RecordDaRighe(righeScritte, separatore);
        for (const QStringList& atteso : letti)
            if (riletto.Prossimo(valori) != RecordDelimitati::Esito::Record || valori != atteso)
                __builtin_trap();
        if (riletto.Prossimo(valori) != RecordDelimitati::Esito::Fine)
            __builtin_trap();
    }

    RigheDaFile righe(percorso, massimo, blocco);
    RecordDelimitati record = RecordDaRighe(righe, separatore);
    QStringList intestazione;
    record.Prossimo(intestazione);
    const auto colonne = ColonneIntestazione(intestazione);
    if (!colonne)
        return 0;
    const std::vector<dao::FieldDef>& schema = SchemaCollezione(colCanzoni);
    std::vector<CoppiaImport> coppie;
    for (qsizetype i = 0; i < colonne->size() && size_t(i) + 1 < schema.size(); ++i)
        coppie.push_back({colonne->at(i), schema[size_t(i) + 1].Name, static_cast<qint16>(i)});
    // A pair beyond every line: always missing.
    coppie.push_back({QStringLiteral("oltre"), QStringLiteral("note"), 30000});
    LettoreDelimitato lettore(record, coppie, schema, QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    RecordImport importato;
    qint64 records = 0;
    qint64 valori = 0;
    while (lettore.Prossimo(importato)) {
        ++records;
        const size_t base = schema.size() - 1;
        if (importato.size() < base || importato.size() > base + coppie.size() - 1)
            __builtin_trap();
        valori += qint64(importato.size() - base);
    }
    const qint64 saltate = lettore.Scarti().Conta(Scarto::Saltato);
    // Each line after the header is a record or a line passed over (without quotes, one
    // line each); every pair of every record has a value or is noted missing.
    if (records + saltate > qint64(attese.size()) - 1 ||
        (!virgolette && records + saltate != qint64(attese.size()) - 1) ||
        valori + lettore.ValoriMancanti() != records * qint64(coppie.size()))
        __builtin_trap();
    return 0;
}
