#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

namespace {

const QString kFineRiga = QStringLiteral("\r\n");

void righeCampi(QString& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
                int indice) {
    for (const ColonnaEsportata& c : colonne)
        t += c.Nome + QLatin1Char(':') + TestoValore(rs, c, indice) + kFineRiga;
}

} // namespace

QByteArray EsportazioneTxt(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                           const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    QString t;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        righeCampi(t, rs, colonne, indice);
        return t.toUtf8();
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty())
            t += SostituisciSegnapostiTesto(modello, TestoDataInserimento(rs, modello), numero,
                                            totale);
        t += kFineRiga;
        righeCampi(t, rs, colonne, indice);
        RiservaPerTotale(t, numero, totale);
    });
    return t.toUtf8();
}
