#pragma once
// Writing imported records into a collection: every import adds its records through the
// collection's shared recordset, in one transaction, so the entry window sees them and a
// stopped or failed import leaves the collection as it was.

#include "platform/dao.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <utility>
#include <vector>

// One record to add: the columns to write, in writing order, with their values.
using RecordImport = std::vector<std::pair<QString, QVariant>>;

// Something an import could not take as it stood.
struct Scarto {
    enum Tipo {
        ValoreRifiutato, // the column refused the value; it kept its default
        ValoreMancante,  // the line had no value where a column asked for one
        RecordScartato,  // the record was not stored
        Saltato,         // the reader passed over a line or a file
    };
    Tipo Perche = ValoreRifiutato;
    qint64 Riga = 0; // the line (or place in a list) the record came from, from 1
    QString Colonna; // the column concerned, when there is one
    QString Testo;   // a description of its own, shown as it stands when set
};

// How many of each kind, and the first few in the order they came, for the closing summary.
class Resoconto {
public:
    static constexpr size_t Mostrati = 5;

    void Annota(Scarto s);
    // Adds another account of the same import (both lists in line order).
    void Unisci(const Resoconto& altro);
    qint64 Conta(Scarto::Tipo t) const { return m_conti[static_cast<size_t>(t)]; }
    qint64 Totale() const;
    bool Vuoto() const { return Totale() == 0; }
    const std::vector<Scarto>& Primi() const { return m_primi; }
    // The summary an import ends with when anything was refused or skipped: the counts,
    // then the first few cases with their line and column. `luogo` names a record's place
    // where a line number says nothing (a file of a list); "Riga n" otherwise.
    QString Riepilogo(qint64 aggiunti, const std::function<QString(qint64)>& luogo = {}) const;
    // The summary's first line: how many records were stored.
    static QString Importati(qint64 aggiunti);

private:
    std::array<qint64, 4> m_conti{};
    std::vector<Scarto> m_primi;
};

struct EsitoImport {
    qint64 Aggiunti = 0;    // records stored
    Resoconto Scarti;       // values refused and records left out
    bool Annullato = false; // stopped by the user or by a failure: nothing was kept
    QString Errore;         // the failure that undid the import, if any
    qint64 ValoriRifiutati() const { return Scarti.Conta(Scarto::ValoreRifiutato); }
    qint64 Scartati() const { return Scarti.Conta(Scarto::RecordScartato); }
    bool Completo() const { return !Annullato && Scarti.Vuoto(); }
};

// What a value the column refuses costs: only that value (the column keeps what it had)
// or the whole record.
enum class ValoreRifiutato { SaltaValore, SaltaRecord };

// Adds every record that `prossimo` gives (false: no more) to the open recordset of
// collection `indice`, leaving its current record where it was. A refused value is passed
// over as `rifiutato` says; a record that cannot be stored is cancelled and left out; each is
// noted in the result with the line `riga` names for the record (its place in the import
// when not given). `continua` is asked every few records and at the end, so a caller can show
// progress and let events run; when it answers false, or anything else fails, every record of
// this import is rolled back and the collection's recordset is opened again on the record it
// was on.
EsitoImport AggiungiRecord(dao::Database& db, int indice,
                           const std::function<bool(RecordImport&)>& prossimo,
                           const std::function<bool()>& continua = {},
                           ValoreRifiutato rifiutato = ValoreRifiutato::SaltaValore,
                           const std::function<qint64()>& riga = {});
