#pragma once
// Writing imported records into a collection: every import adds its records through the
// collection's shared recordset, in one transaction, so the entry window sees them and a
// stopped or failed import leaves the collection as it was.

#include "platform/dao.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

// One record to add: the columns to write, in writing order, with their values.
using RecordImport = std::vector<std::pair<QString, QVariant>>;

struct EsitoImport {
    qint64 Aggiunti = 0;        // records stored
    qint64 Scartati = 0;        // records the database would not store (left out)
    qint64 ValoriRifiutati = 0; // values a column refused; the column kept its earlier value
    bool Annullato = false;     // stopped by the user or by a failure: nothing was kept
    QString Errore;             // the failure that undid the import, if any
    bool Completo() const { return !Annullato && Scartati == 0 && ValoriRifiutati == 0; }
};

// What a value the column refuses costs: only that value (the column keeps what it had)
// or the whole record.
enum class ValoreRifiutato { SaltaValore, SaltaRecord };

// Adds every record that `prossimo` gives (false: no more) to the open recordset of
// collection `indice`, leaving its current record where it was. A refused value is passed
// over as `rifiutato` says; a record that cannot be stored is cancelled and left out. `continua` is
// asked every few records and at the end, so a caller can show progress and let events run; when it
// answers false, or anything else fails, every record of this import is rolled back and the
// collection's recordset is opened again on the record it was on.
EsitoImport AggiungiRecord(dao::Database& db, int indice,
                           const std::function<bool(RecordImport&)>& prossimo,
                           const std::function<bool()>& continua = {},
                           ValoreRifiutato rifiutato = ValoreRifiutato::SaltaValore);
