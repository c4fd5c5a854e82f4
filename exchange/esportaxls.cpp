/*
 * Writes a header of column names followed by the values, each item preceded by a tab. The scope
 * decides whether values carry their column's name and whether they start a new line.
 */
#include "exchange/esportatori.h"

namespace {

// Each item is a tab and the value, or with its column's name: name, ":" and the value.
void valori(TestoEsportato& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
            int indice, bool conNome) {
    for (const ColonnaEsportata& c : colonne) {
        // The tab comes before the item, so the first cell of a row stays empty.
        t += QByteArrayView("\t");
        if (conNome) {
            t += c.Nome;
            t += QByteArrayView(":");
        }
        ScriviValore(t, rs, c, indice, false);
    }
}

} // namespace

void ScriviXls(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
               const QString&) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    if (ambito == AmbitoEsportazione::Record)
        RichiediRecordCorrente(rs);
    t += QByteArrayView("\r\n");
    for (const ColonnaEsportata& c : colonne) {
        t += QByteArrayView("\t");
        t += c.Nome;
    }
    if (ambito == AmbitoEsportazione::Record) {
        // No line break precedes these: columns A and B holding 1 and 2 give tab-separated A, B,
        // A:1, B:2 on one line.
        valori(t, rs, colonne, indice, true);
        return;
    }
    t += QByteArrayView("\r\n");
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        valori(t, rs, colonne, indice, ambito == AmbitoEsportazione::Ricerca);
        t += QByteArrayView("\r\n");
        t.riserva(numero, totale);
    });
}
