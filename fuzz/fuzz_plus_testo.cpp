// The add-on's delimited-file reader: a text file as a spreadsheet or anyone may write it,
// with or without a byte-order mark, read a block at a time.

#include "plus/importazioni.h"
#include "plus/modelli.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

QStringList righe(const QByteArray& dati, qsizetype massimo, qint64 blocco, bool* lunga) {
    QByteArray copia = dati;
    QBuffer b(&copia);
    b.open(QIODevice::ReadOnly);
    LettoreRighe lettore(b, massimo, blocco);
    QStringList out;
    QString r;
    for (;;) {
        const LettoreRighe::Esito e = lettore.Prossima(r);
        if (e != LettoreRighe::Esito::Letta) {
            *lunga = e == LettoreRighe::Esito::TroppoLunga;
            return out;
        }
        if (r.size() > massimo || r.contains('\r') || r.contains('\n'))
            __builtin_trap(); // a line is bounded and holds no line end
        out << r;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks the separator and the block size; the rest is the file.
    const QChar separatori[] = {';', ',', '\t'};
    const QChar separatore = separatori[(data[0] & 0x0F) % 3];
    const qint64 blocco = 1 + (data[0] >> 4);
    const QByteArray dati(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Read a few bytes at a time, the lines are those read in one block.
    bool lunga = false; // no input of this size holds a line of a million characters
    const QStringList intere = righe(dati, LettoreRighe::MassimoRiga, 64 * 1024, &lunga);
    const QStringList aPezzi = righe(dati, LettoreRighe::MassimoRiga, blocco, &lunga);
    if (intere != aPezzi)
        __builtin_trap();
    // A bound on the line's length stops at the first line past it, and only there.
    bool troppo = false;
    const QStringList corte = righe(dati, 16, blocco, &troppo);
    if (corte != intere.mid(0, corte.size()) || (troppo && corte.size() >= intere.size()) ||
        (!troppo && corte.size() != intere.size()))
        __builtin_trap();

    // A writer appends once the reading began: the lines are those of the bytes held then,
    // but for a last line that the appended bytes may go on with, and the growth is told.
    {
        QByteArray copia = dati;
        QBuffer b(&copia);
        b.open(QIODevice::ReadOnly);
        LettoreRighe lettore(b, LettoreRighe::MassimoRiga, blocco);
        copia += "aggiunta\r\n";
        QStringList lette;
        for (QString r; lettore.Prossima(r) == LettoreRighe::Esito::Letta;)
            lette << r;
        if ((lette != intere && lette != intere.mid(0, intere.size() - 1)) ||
            lettore.Avviso().isEmpty())
            __builtin_trap();
    }

    const TabellaTesto t = LeggiTabellaTesto(dati, separatore);
    if (!t.intestazione.isEmpty() && !ErroreIntestazione(t.intestazione).isEmpty())
        __builtin_trap(); // no field is named with control characters
    if (t.intestazione.size() > MassimoCampiModello)
        __builtin_trap(); // no more fields than a collection may have
    for (const QStringList& r : t.record)
        if (r.size() != t.intestazione.size())
            __builtin_trap(); // every record has a value per field
    return 0;
}
