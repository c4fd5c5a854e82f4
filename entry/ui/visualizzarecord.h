#pragma once
// The record layer's operations on the entry window: showing a collection's current
// record on its page and counting a collection for the summary.

// Shows the current record of collection `indice` (1..12) on its page of the entry window
// (loaded when needed), opening the collection's recordset on first use and giving an
// empty collection its first record; writes the position, the id and the status bar.
// Errors of the engine reach the caller.
void VisualizzaRecord(int indice);

// The number of records of collection `indice`, whose table is named by its page caption.
int ContaRecordCollezione(int indice);
