#pragma once
// The rows of the last search that ran, kept for the exports and prints of search results
// after the search window has closed. A result whose database was closed (a restore, the
// end of the session) or whose table was removed reads as absent, never as stale rows.

#include "platform/dao.h"

#include <QString>

#include <memory>

namespace RisultatiRicerca {

// The last result, standing on the row its readers left it on; nullptr when no search has
// run or the result no longer stands.
dao::Recordset* Recordset();
// Collection number (1..12) of the searched table; 0 without a result or for a table that
// is not one of the twelve collections.
int Collezione();
// The searched table's name; "" without a result.
QString Tabella();

// Keeps a new result in place of the previous one (closed).
void Imposta(std::unique_ptr<dao::Recordset> rs, const QString& tabella);
// Forgets the result: the profile's database is going away.
void Invalida();
// Forgets the result when it was taken from that table, which is being removed.
void CollezioneRimossa(const QString& tabella);

} // namespace RisultatiRicerca

// Collection number of a table name compared without regard to case; 0 for other tables.
int IndiceCollezioneDaTabella(const QString& tabella);
