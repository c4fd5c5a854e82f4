#pragma once
// A field's definition as the windows build it: one row of the collection's fields, with
// the rules that turn its kind setting into control settings.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct DefinizioneCampo {
    qint32 id = -1;
    qint32 idCollezione = -1;
    QString nome;
    QString etichetta;
    QString tipo; // as stored; the builder compares it in lower case
    qint32 left = 0, top = 0, width = 0, height = 0;
    qint32 tabindex = 0;
    QString tooltip;
    QString formula;
    QString predefinito;
    bool richiesto = false;
    QString special;
};

// The collection's fields in the order the database gives them (one query).
std::vector<DefinizioneCampo> LeggiCampi(qint32 idCollezione);
// One field, or none when it does not exist.
std::optional<DefinizioneCampo> LeggiCampo(qint32 idCampo);

// A slider's minimum and maximum: the leading numbers before and after the first "|"
// (the whole text for both when there is none).
std::pair<qint32, qint32> LimitiSlider(const QString& special);
// Whether a picture is stretched: "true"/"false" in any case, or a number (0 is false);
// anything else (an empty or malformed setting) leaves it unstretched.
bool AdattaImmagine(const QString& special);
// The items of a list or drop-down list: the text split on "|"; an empty text has none.
QStringList ElementiLista(const QString& special);

// The stored values of record n of the collection, by field id (fields without a row for
// the record are absent).
QHash<qint32, QString> ValoriRecord(qint32 idCollezione, qint32 numeroRecord);

// Appends record (largest number + 1) with a value for each field, both dates today, in one
// transaction; returns its number. Values of fields that are no longer the collection's
// are left out. The formula fields' results are stored with the record. A failure leaves
// nothing written and is raised.
qint32 AggiungiRecord(qint32 idCollezione, const std::vector<std::pair<qint32, QString>>& valori);
// Writes values into record n of the collection in one transaction; a field without a row
// for the record is skipped. The formula fields' results are stored again. A failure leaves
// the record as it was and is raised.
void AggiornaRecord(qint32 idCollezione, qint32 numeroRecord,
                    const std::vector<std::pair<qint32, QString>>& valori);
// Whether the field's formula is computed (and its result stored): only a text field
// shows a result.
bool CampoCalcolato(const DefinizioneCampo& campo);
// The results of record n's computed fields, by field id, from the values stored now: a
// formula naming another computed field takes that field's result, whatever their order.
// What the record window shows and what the record stores both come from here.
QHash<qint32, QString> RisultatiFormule(qint32 idCollezione, qint32 numeroRecord);
// Stores each computed field's result in the record's row of that field; a field without a
// row for the record is left without one.
void MemorizzaFormule(qint32 idCollezione, qint32 numeroRecord);
// How far a step over every record of a collection is (records done of the total); false
// when the user asked to stop.
using AvanzamentoRecord = std::function<bool(qint64 fatti, qint64 totale)>;
// The same for every record of the collection, in one transaction: after a change of its
// fields (a formula, a name or a kind changed, a field added or removed) the stored results
// stay those the record window shows. False when stopped through `avanzamento`: nothing
// is stored then.
bool MemorizzaFormuleCollezione(qint32 idCollezione, const AvanzamentoRecord& avanzamento = {});
// A change of the collection's fields (`cambio`) and, when it may alter what a formula
// gives (`formule`), the new results in every record, as one transaction: a kill, a
// failure or a stop leaves the fields and the records as they were. False when stopped
// through `avanzamento`; a failure is raised.
bool CambiaCampi(qint32 idCollezione, const std::function<void()>& cambio, bool formule,
                 const AvanzamentoRecord& avanzamento = {});
// How many records hold a value (a text not empty) in the field.
qint32 RecordConValore(qint32 idCampo);

// Whether record n of the collection has any value row.
bool EsisteRecord(qint32 idCollezione, qint32 numeroRecord);
// Removes record n and closes the gap (every later record moves down by one) in one
// transaction; a failure leaves the collection as it was and is raised.
void EliminaRecord(qint32 idCollezione, qint32 numeroRecord);
// The record as two tab-separated lines joined by CR LF: the names of the fields that have
// a value row, in order of name, then their stored values; empty for a record without rows.
QString RecordComeTesto(qint32 idCollezione, qint32 numeroRecord);

// The field of the collection with that name (any letter case), -1 when there is none.
qint32 IdCampoPerNome(qint32 idCollezione, const QString& nome);
// A stored value found by a search, with its record and dates.
struct ValoreTrovato {
    QString valore;
    qint32 record = 0;
    QDate inserito, modificato;
};
// The field's values equal to the text (exact) or holding it, letter case aside; "*" and
// "?" in the text keep their pattern meaning when not exact.
std::vector<ValoreTrovato> CercaValori(qint32 idCampo, const QString& testo, bool esatta);
