#pragma once
// One writer per export format: the text of the current record (Record), of every record
// of a collection (Collezione) or of the last search's result (Ricerca). The collection
// index only chooses the genre words; the template is written before each record of a
// collection or a search when it is not empty. Values that are Null are written as empty
// text; a set without records, or a record export without a current record, raises dao
// error 3021. The record set is left on the record it was on.

#include "exchange/esportazione.h"
#include "platform/rtf.h"

#include <QByteArray>
#include <QString>

// Lines of "column:value", UTF-8, CR LF; each record of a collection or search preceded by
// the expanded template (or an empty line).
void ScriviTesto(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                 const QString& modello);

// Tab-separated for spreadsheets: an empty line, a header of column names, then the values
// (a collection) or "column:value" items (a search, and a record on the header's line).
void ScriviXls(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
               const QString& modello);

// Text with the characters given turned into their entities: "&", "<" and ">" between
// tags, so a value cannot add markup; "&" and the quote in a double-quoted attribute.
void ConEntitaHtml(TestoEsportato& t, QStringView s, bool attributo);
void ConEntitaHtml(TestoEsportato& t, QByteArrayView utf8, bool attributo);
// A file path as the address of a picture, ready for a double-quoted attribute: bytes that
// an address may not hold as they are (blank, "#", "%", "?", quotes, anything beyond ASCII)
// are written as %XX of their UTF-8, so that "a #1.jpg" still names its file; "&" becomes
// its entity.
void PercorsoComeIndirizzo(TestoEsportato& t, QByteArrayView utf8);
// Each column's name cell and the start of its value cell, the same in every record.
std::vector<QByteArray> InizioRigheHtml(const std::vector<ColonnaEsportata>& colonne);

// A two-column table per record (names in grey cells), pictures as images, text escaped.
void ScriviHtml(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                const QString& modello);

// The rich-text document: black labels, dark red bold values, pictures embedded, and the
// template as an italic indented block before each record of a collection or search.
// DocumentoRtf keeps it whole; ScriviRtf writes it as it is made (pictures a slice at a
// time), so that an export of many photographs stays small in memory.
rtf::Documento DocumentoRtf(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                            const QString& modello);
QByteArray EsportazioneRtf(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                           const QString& modello);
void ScriviRtf(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
               const QString& modello);
