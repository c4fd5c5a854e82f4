/*
 * Evaluates formulas written as tokens between spaces, for one field or for all the formula fields
 * of a record. ValutaFormula keeps numbers and operators, swaps each other token for the value its
 * resolver gives and has ValutaEspressione compute the joined text. ValutaFormule supplies a
 * resolver that, on meeting another formula field, computes that one first, and keeps the results
 * so that each formula is computed once.
 */
#include "plus/formule.h"

#include "plus/matheval.h"

#include <QSet>
#include <QStringList>

QString ValutaFormula(const QString& formula, const RisolviNome& risolvi, const QLocale& locale) {
    static const QStringList simboli{"+", "-", "*", "/", "\\", "^", "(", ")"};
    QStringList copia;
    for (const QString& token : formula.split(' ', Qt::SkipEmptyParts)) {
        if (simboli.contains(token) || TokenNumerico(token, locale)) {
            copia << token;
            continue;
        }
        // With prezzo stored as 3, "prezzo + 2" becomes "3 + 2". Without the spaces, "prezzo+2" is
        // one token and is looked up as a name.
        const ValoreNome v = risolvi(token);
        if (v.esito == ValoreNome::CampoAssente)
            return FormulaNonRisolvibile1;
        if (v.esito == ValoreNome::ValoreAssente)
            return FormulaNonRisolvibile2;
        if (v.esito == ValoreNome::Circolare)
            return FormulaNonRisolvibile3;
        copia << v.valore;
    }
    double risultato = 0;
    if (!ValutaEspressione(copia.join(' '), risultato, locale))
        return FormulaNonRisolvibile3;
    return TestoNumero(risultato, locale);
}

QHash<qint32, QString> ValutaFormule(const QHash<qint32, QString>& formule,
                                     const std::function<qint32(const QString& nome)>& campo,
                                     const QHash<qint32, QString>& valori, const QLocale& locale) {
    QHash<qint32, QString> risultati;
    QSet<qint32> inCorso; // the formulas being computed, each waiting on the next
    std::function<QString(qint32)> calcola = [&](qint32 id) {
        if (const auto fatto = risultati.constFind(id); fatto != risultati.cend())
            return *fatto;
        inCorso.insert(id);
        QString risultato = ValutaFormula(
            formule.value(id),
            [&](const QString& nome) {
                ValoreNome v;
                const qint32 f = campo(nome);
                if (f <= 0)
                    return v;
                const auto memorizzato = valori.constFind(f);
                // Tested before the formula: a field without a row has no value here even when it
                // is a computed one.
                if (memorizzato == valori.cend()) {
                    v.esito = ValoreNome::ValoreAssente;
                } else if (!formule.contains(f)) {
                    v.esito = ValoreNome::Trovato;
                    v.valore = *memorizzato;
                } else if (inCorso.contains(f)) {
                    // With x as "y + 1" and y as "x + 1", computing x asks for y, which finds x
                    // still in inCorso; the recursion stops here.
                    v.esito = ValoreNome::Circolare;
                } else {
                    v.esito = ValoreNome::Trovato;
                    v.valore = calcola(f);
                }
                return v;
            },
            locale);
        inCorso.remove(id);
        risultati.insert(id, risultato);
        return risultato;
    };
    for (auto it = formule.cbegin(); it != formule.cend(); ++it)
        calcola(it.key());
    return risultati;
}
