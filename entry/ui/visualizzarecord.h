#pragma once
// The record layer's operations on the entry window: showing a collection's current
// record on its page and counting a collection for the summary.

// Shows the current record of collection `indice` (1..12) on its page of the entry window
// (loaded when needed), opening the collection's recordset on first use and giving an
// empty collection its first record; writes the position, the id and the status bar.
// Errors of the engine reach the caller.
void VisualizzaRecord(int indice);

// After an import added rows to collection `indice` behind the entry window's back: the
// summary's counts, or the position box and the status bar of that collection's page when
// it is on show, follow the new count at once. The page's controls, which the user may be
// editing, stay as they are while they still show the current record; a page left showing
// another record shows the current one.
void AggiornaConteggio(int indice);

// The number of records of collection `indice`, whose table is named by its page caption.
int ContaRecordCollezione(int indice);
