#include "plus/formule.h"

#include "plus/ambiente.h"
#include "plus/matheval.h"

#include <QStringList>

QString ValutaFormula(const QString& formula, const RisolviNome& risolvi, const QLocale& locale) {
    static const QStringList simboli{"+", "-", "*", "/", "\\", "^", "(", ")"};
    QStringList copia;
    for (const QString& token : formula.split(' ', Qt::SkipEmptyParts)) {
        if (simboli.contains(token) || TokenNumerico(token, locale)) {
            copia << token;
            continue;
        }
        const ValoreNome v = risolvi(token);
        if (v.esito == ValoreNome::CampoAssente)
            return FormulaNonRisolvibile1;
        if (v.esito == ValoreNome::ValoreAssente)
            return FormulaNonRisolvibile2;
        copia << v.valore;
    }
    double risultato = 0;
    if (!ValutaEspressione(copia.join(' '), risultato, locale))
        return FormulaNonRisolvibile3;
    return TestoNumero(risultato, locale);
}

QString ValutaFormula(const QString& formula, qint32 idCollezione, qint32 numeroRecord) {
    return ValutaFormula(formula, [&](const QString& nome) {
        ValoreNome v;
        auto campo = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select id from campi where id_collezione=? and nome=?"),
            {idCollezione, nome});
        if (campo->EOF())
            return v;
        auto valore = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select valore from valori where id_campo=? and numerorecord=?"),
            {campo->Fields(0).Value(), numeroRecord});
        if (valore->EOF()) {
            v.esito = ValoreNome::ValoreAssente;
            return v;
        }
        v.esito = ValoreNome::Trovato;
        v.valore = valore->Fields(0).Value().toString();
        return v;
    });
}
