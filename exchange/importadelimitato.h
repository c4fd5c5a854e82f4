#pragma once
// The delimited text file: a header of column names, then one record per line, values split
// at the separator and nothing trimmed; a value in double quotes, as spreadsheets write one
// that holds the separator, a quote or a line break, is read without its quotes and may take
// a record over several lines.

#include "exchange/importarecord.h"
#include "exchange/importarighe.h"
#include "platform/dao.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

// One pairing of a file column with a collection column.
struct CoppiaImport {
    QString Sorgente;  // the column's name in the file header
    QString Campo;     // the collection column it fills
    qint16 Indice = 0; // its position among the header's values, from 0
};

// Columns a header may have: a pair keeps its column's place in 16 bits.
constexpr qsizetype MassimoColonne = 32767;

// The column names of the header's values, or nullopt when it has fewer than two (no
// separator) or more than MassimoColonne.
std::optional<QStringList> ColonneIntestazione(const QStringList& intestazione);

// A file value made ready for a column: a date in the user's day/month/year form, a number
// with the user's decimal comma; anything else as it stands, for the column to take or refuse.
QVariant ValoreImportato(const QString& testo, int tipoColonna);

// Turns each further record of the file (the header already read from `record`) into a
// record of the collection: every column but the counter gets its default (texts empty,
// dates today, the others 0), then each pair writes the record's value at its index. A
// record too short for a pair leaves that column at its default, and a line over the length
// bound is passed over; both are noted for the closing summary. Only the values the pairs ask
// for are kept.
class LettoreDelimitato {
public:
    LettoreDelimitato(RecordDelimitati& record, std::vector<CoppiaImport> coppie,
                      const std::vector<dao::FieldDef>& colonne, const QDateTime& oggi);
    bool Prossimo(RecordImport& record);
    // The line the last record began on.
    qint64 Riga() const { return m_record.Riga(); }
    // Values the pairs asked for that a line did not have.
    qint64 ValoriMancanti() const { return m_scarti.Conta(Scarto::ValoreMancante); }
    // Missing values and lines passed over, for the closing summary.
    const Resoconto& Scarti() const { return m_scarti; }

private:
    RecordDelimitati& m_record;
    std::vector<CoppiaImport> m_coppie;
    std::vector<int> m_tipi; // column type of each pair's field
    qint16 m_ultimoIndice = -1;
    QStringList m_valori; // the record's values up to the last index asked for
    RecordImport m_predefiniti;
    Resoconto m_scarti;
};
