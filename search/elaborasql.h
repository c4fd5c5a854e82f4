#pragma once
// Turns the texts typed in the search window into one query on a collection table. The
// typed values never enter the SQL text: each is converted to its column's type and bound
// as a parameter; table and column names come from the database's own definitions.

#include "platform/dao.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <utility>
#include <vector>

// A condition on one column, or a whole query, with the values it binds in order.
struct SqlParametrico {
    QString sql; // with "?" markers; empty when the text asks for nothing
    QVariantList valori;
    // A whole search: the table and what follows "SELECT * FROM" it in `sql`.
    QString tabella;
    QString clausole;
    // A value that could not become the column's type: the query fails when it is run.
    QString errore;

    bool valido() const { return errore.isEmpty(); }
};

// Dates: "a<>b" (both days included), "<d", ">d", "=d" or "d", in the user's date order.
SqlParametrico ElaboraRigaDate(const QString& colonna, const QString& testo);
// "false" in any case selects No; any other text selects Yes.
SqlParametrico ElaboraRigaBoolean(const QString& colonna, const QString& testo);
// Numbers with the grammar of dates, written with "." as the decimal point.
SqlParametrico ElaboraRigaNumero(const QString& colonna, const QString& testo);
// A genre word of songs, films or video games (an unknown word selects nothing); on a
// table without genre words the text is read as a number.
SqlParametrico ElaboraRigaNumeroPreciso(const QString& colonna, const QString& testo,
                                        const QString& tabella);
// Words that must (plain or "+") or must not ("-") occur; the wildcards "*", "?", "#" and
// "[...]" keep their meaning inside a word, "%" and "_" are plain characters.
SqlParametrico ElaboraRigaText(const QString& colonna, const QString& testo);

// What the search window's controls say about one search.
struct RichiestaRicerca {
    std::vector<std::pair<QString, QString>> criteri; // column name, search text
    bool tutti = true;                                // false: only the first `primi` rows
    int primi = 1;
    QString ordina; // order column; "" for the table's own order
    bool discendente = false;
};

// The whole query on the table: every column, the conditions of the non-empty texts
// joined by AND, the row limit and the order. Columns not in the table add nothing.
SqlParametrico ElaboraSql(const dao::TableDef& tabella, const RichiestaRicerca& richiesta);

// Runs a query built above; one that holds an unconvertible value raises the engine's
// conversion error (3421) without reaching the engine.
std::unique_ptr<dao::Recordset> EseguiRicerca(dao::Database& db, const SqlParametrico& query);
