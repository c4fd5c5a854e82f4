#pragma once
// A field's stored properties as the manager's grid and the new-field dialog show them,
// the rules a typed value must pass, and the writing of a new field.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One property of a field: the column's name as the database reports it and its value.
struct ProprietaCampo {
    QString nome;
    QString valore;
};
// Every column of the field's row from the third on, in table order; none when the field
// does not belong to the collection.
std::vector<ProprietaCampo> LeggiProprietaCampo(qint32 idCampo, qint32 idCollezione);
// How writing a property ended, and the text the grid then shows: the value as stored
// (a number rounded to a whole one, a yes/no as True or False).
struct EsitoScritturaProprieta {
    enum Esito { Scritta, CampoAssente, NonValida } esito = CampoAssente;
    QString salvato;
};
// Writes one column of the field's row, converted to the column's kind. A number the
// column cannot hold is refused (NonValida) and nothing is written.
EsitoScritturaProprieta ScriviProprietaCampo(qint32 idCampo, const QString& colonna,
                                             const QString& testo);
// Whether a field's row can hold the text in the property's column: false for a number
// beyond the column's range. Nothing is written.
bool ValoreAdattoAlCampo(const QString& proprieta, const QString& testo);
// The refusal shown for a value the property cannot take.
QString ProprietaNonValida(const QString& proprieta);

// Properties that hold a position, a size or the tab order.
bool ProprietaNumerica(const QString& proprieta);
// An optionally signed whole or decimal number ("12", "-3", "4.5", "4,5").
bool TestoNumerico(const QString& testo);
// "true" or "false" in any letter case.
bool TestoBooleano(const QString& testo);
// Why a typed value is refused (the message to show), or empty when it passes. Names are
// compared without regard to case with those already in use.
QString ErroreProprieta(const QString& proprieta, const QString& valore, const QStringList& nomi);
inline const QString NomeGiaAssegnato =
    QStringLiteral("Attenzione, hai specificato un valore come proprietà Nome già assegnato ad "
                   "un altro controllo!");

// A row of the new-field dialog: the property, its value and its help text.
struct RigaNuovoCampo {
    QString proprieta;
    QString valore;
    QString aiuto;
};
// The rows a field of the kind starts with, when n fields are already listed.
std::vector<RigaNuovoCampo> RigheNuovoCampo(const QString& tipo, int n);
// Writes the new field (kind and collection set here) and, when given, the same value for
// each of the collection's existing records, in one transaction; returns the new field's id.
qint32 InserisciCampo(qint32 idCollezione, const QString& tipo,
                      const std::vector<RigaNuovoCampo>& righe,
                      const std::optional<QString>& valoreEsistenti);
