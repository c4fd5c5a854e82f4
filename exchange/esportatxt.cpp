/*
 * Writes records as "name:value" lines, going straight to the text buffer without building each
 * record first.
 */
#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

namespace {

void righeCampi(TestoEsportato& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
                int indice) {
    for (const ColonnaEsportata& c : colonne) {
        t += c.Nome;
        t += QByteArrayView(":");
        ScriviValore(t, rs, c, indice, false);
        t += QByteArrayView("\r\n");
    }
}

} // namespace

void ScriviTesto(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                 const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    if (ambito == AmbitoEsportazione::Record) {
        // Checked before anything is written, so a failure adds no text.
        RichiediRecordCorrente(rs);
        righeCampi(t, rs, colonne, indice);
        return;
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty())
            t += SostituisciSegnapostiTesto(modello, TestoDataInserimento(rs, modello), numero,
                                            totale);
        // Written even without a template, which is what separates one record from the next.
        t += QByteArrayView("\r\n");
        righeCampi(t, rs, colonne, indice);
        // Comes after the record because the first one's size serves to estimate the others.
        t.riserva(numero, totale);
    });
}
