#pragma once
// Record-layer operations on the collection recordsets that need no window: opening a
// collection's shared recordset, counting, and writing a record in one edit.

#include "entry/nuovorecord.h"
#include "platform/dao.h"

#include <QString>

#include <stdexcept>
#include <vector>

// The shared recordset of a collection, opened on the named table when the slot is empty.
// Every user of a slot opens it through here, so there is never a second one.
dao::Recordset& ApriRecordsetCollezione(int indice, const QString& nomeTabella);

// The number of records of the named table, through a short-lived recordset of its own
// (the collection's slot is not touched).
int ContaRecordCollezione(const QString& nomeTabella);

// A save that a column or the engine refused. The record keeps its stored values.
class SalvataggioRifiutato : public std::runtime_error {
public:
    SalvataggioRifiutato(QString colonna, QString valore, int numero, QString descrizione);
    QString colonna; // "" when the engine refused the whole update
    QString valore;  // the refused value as text
    int numero;      // the engine's error number
    QString descrizione;
};

// Writes the values into the current record of the recordset in one Edit/Update. A
// failing column marked tolerant is left as it was; any other failure cancels the edit,
// leaves the stored record unchanged and raises SalvataggioRifiutato.
void ScriviRecord(dao::Recordset& rs, const std::vector<ValoreColonna>& valori);

// The immediate write of a control's columns: every step may fail and the next one still
// runs; no error reaches the caller and no edit is left pending.
void ScriviSubito(int indice, const std::vector<ValoreColonna>& valori);

// Whether the user's edits wait for a save of the whole page: the per-user setting
// "SaveAlways" is exactly "no" (also when unset). Read afresh at every call.
bool SalvataggioDifferito();
