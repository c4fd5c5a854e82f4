#pragma once
// The collections model: collections, their fields of seven kinds, records as numbered
// sets of value rows, and the settings map from a window's controls to fields.

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// True when the text is one of the seven field kinds exactly (case counts).
bool TipoControlloValido(const QString& tipo);
// The text with every "'" doubled, for a quoted literal.
QString RaddoppiaApici(const QString& testo);

// The leading whole number of a stored text (0 when it does not begin with one), as every
// stored number, position and index is read back.
qint32 NumeroIniziale(const QString& testo);

// The key that names a field's control: the array name and its index, "Text1(3)".
QString ChiaveControllo(const QString& array, int indice);
// The field a control shows for a collection: the map entry's leading number, 0 or less
// when the control is not mapped.
qint32 IdCampoDaMappa(qint32 idCollezione, const QString& chiave);
void ScriviMappa(qint32 idCollezione, const QString& chiave, qint32 idCampo);
// Many entries (control key, field id) in one write of the settings store.
void ScriviMappa(qint32 idCollezione, const std::vector<std::pair<QString, qint32>>& voci);
// Forgets the collection's whole map (rebuilt with its window).
void EliminaMappa(qint32 idCollezione);
// The collection's appearance section.
QString SezioneAspetto(qint32 idCollezione);

struct Collezione {
    qint32 id = -1;
    QString nome;
};

// The id of the row this connection inserted last into the table.
qint32 UltimoIdInserito(const QString& tabella);
// Whether the collection still exists.
bool EsisteCollezione(qint32 id);
// Every collection in the order the database gives them.
std::vector<Collezione> ElencoCollezioni();
// A new collection created today; its id, or -1 when the name (any letter case) is taken.
qint32 CreaCollezione(const QString& nome, const QString& descrizione);
// Changes the name, and the description too when one is given.
void RinominaCollezione(qint32 id, const QString& nome, const QString& descrizione);
// Removes the collection with its fields and their values in one transaction, then its
// settings sections, so nothing of it can reappear under another collection.
void EliminaCollezione(qint32 id);
// Removes a field and its values in one transaction, and its entries of the control map.
void EliminaCampo(qint32 idCampo);
// The two steps of that apart, so that the removal can share a larger transaction and the
// map is touched only once it is committed: the first returns the field's collection (-1
// when the field did not exist).
qint32 EliminaCampoDatabase(qint32 idCampo);
void EliminaCampoDaMappa(qint32 idCollezione, qint32 idCampo);

struct CampoElenco {
    qint32 id = -1;
    QString nome;
};
// The collection's fields, in the order the database gives them.
std::vector<CampoElenco> ElencoCampi(qint32 idCollezione);

// How many records the collection has: its largest record number, 0 with none.
qint32 ContaRecord(qint32 idCollezione);
