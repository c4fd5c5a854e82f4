#pragma once
// Formula fields: a formula names other fields of the record between spaces; their stored
// values are put in and the text is evaluated.

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

inline const QString FormulaNonRisolvibile1 = QStringLiteral("Formula non risolvibile #1");
inline const QString FormulaNonRisolvibile2 = QStringLiteral("Formula non risolvibile #2");
inline const QString FormulaNonRisolvibile3 = QStringLiteral("Formula non risolvibile #3");

// What a field name stands for in a record: its stored value, or why there is none.
struct ValoreNome {
    enum Esito { Trovato, CampoAssente, ValoreAssente } esito = CampoAssente;
    QString valore;
};
using RisolviNome = std::function<ValoreNome(const QString& nome)>;

// The result text of a formula, or one of the three failure texts. Each field name is
// replaced at its own place, so one name inside another ("a" in "ab") stays untouched.
QString ValutaFormula(const QString& formula, const RisolviNome& risolvi,
                      const QLocale& locale = QLocale());

// The same on the collections database: names are fields of the collection (any letter
// case), values those of record n.
QString ValutaFormula(const QString& formula, qint32 idCollezione, qint32 numeroRecord);
