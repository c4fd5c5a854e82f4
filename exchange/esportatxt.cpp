#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

namespace {

void righeCampi(TestoEsportato& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
                int indice) {
    for (const ColonnaEsportata& c : colonne) {
        t += c.Nome;
        t += QByteArrayView(":");
        if (QByteArrayView utf8; TestoDiretto(rs, c, utf8))
            t += utf8;
        else
            t += TestoValore(rs, c, indice);
        t += QByteArrayView("\r\n");
    }
}

} // namespace

QByteArray EsportazioneTxt(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                           const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    TestoEsportato t;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        righeCampi(t, rs, colonne, indice);
        return std::move(t).dati();
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty())
            t += SostituisciSegnapostiTesto(modello, TestoDataInserimento(rs, modello), numero,
                                            totale);
        t += QByteArrayView("\r\n");
        righeCampi(t, rs, colonne, indice);
        t.riserva(numero, totale);
    });
    return std::move(t).dati();
}
