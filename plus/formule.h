#pragma once
// Formula fields: a formula names other fields of the record between spaces; their stored
// values are put in and the text is evaluated.

#include <QHash>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

inline const QString FormulaNonRisolvibile1 = QStringLiteral("Formula non risolvibile #1");
inline const QString FormulaNonRisolvibile2 = QStringLiteral("Formula non risolvibile #2");
inline const QString FormulaNonRisolvibile3 = QStringLiteral("Formula non risolvibile #3");

// What a field name stands for in a record: its stored value, or why there is none.
struct ValoreNome {
    // Circolare: the name leads back to the formula being computed, which has no value then.
    enum Esito { Trovato, CampoAssente, ValoreAssente, Circolare } esito = CampoAssente;
    QString valore;
};
using RisolviNome = std::function<ValoreNome(const QString& nome)>;

// The result text of a formula, or one of the three failure texts. Each field name is
// replaced at its own place, so one name inside another ("a" in "ab") stays untouched.
QString ValutaFormula(const QString& formula, const RisolviNome& risolvi,
                      const QLocale& locale = QLocale());

// The formula fields of one record computed together, by field id. A name that stands for
// another of them takes that field's result, computed first, so the order of the fields
// does not matter; a formula that leads back to itself, directly or through others, fails
// with the third text. formule: each computed field's formula; campo: the field a name
// stands for (0 or less for none); valori: the record's stored values.
QHash<qint32, QString> ValutaFormule(const QHash<qint32, QString>& formule,
                                     const std::function<qint32(const QString& nome)>& campo,
                                     const QHash<qint32, QString>& valori,
                                     const QLocale& locale = QLocale());
