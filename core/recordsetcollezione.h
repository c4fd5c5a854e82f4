#pragma once
// The twelve collection recordsets, one slot per collection (1..12), each open or empty.
// Callers get a checked handle: a closed slot reads as nullptr, never as a dangling one.

#include "platform/dao.h"

#include <memory>

// The open recordset of a collection, or nullptr (also for an index outside 1..12).
dao::Recordset* RecordsetCollezione(int indice);
// Puts a recordset in a collection's slot, closing the one it held.
void ImpostaRecordsetCollezione(int indice, std::unique_ptr<dao::Recordset> rs);

// Closes one collection's recordset (1..12) or, for any other index, all twelve.
// Never fails.
void ChiudiRecordsetCollezione(int indice);

// Moves a collection's recordset to the record with the given id; NoMatch() tells
// whether it was found. Nothing happens for an index outside 1..12; a closed or empty
// recordset raises to the caller.
void MuoviRecordbyId(int indice, qint32 id);
