#include "exchange/esportatori.h"

namespace {

const QString kFineRiga = QStringLiteral("\r\n");

void intestazione(QString& t, const std::vector<ColonnaEsportata>& colonne) {
    for (const ColonnaEsportata& c : colonne)
        t += QLatin1Char('\t') + c.Nome;
}

// Each item is a tab and the value, or with its column's name: name, ":" and the value.
void valori(QString& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
            int indice, bool conNome) {
    for (const ColonnaEsportata& c : colonne) {
        t += QLatin1Char('\t');
        if (conNome)
            t += c.Nome + QLatin1Char(':');
        t += TestoValore(rs, c, indice);
    }
}

} // namespace

QByteArray EsportazioneXls(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                           const QString&) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    QString t = kFineRiga;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        intestazione(t, colonne);
        valori(t, rs, colonne, indice, true);
        return t.toUtf8();
    }
    QString righe;
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        valori(righe, rs, colonne, indice, ambito == AmbitoEsportazione::Ricerca);
        righe += kFineRiga;
        RiservaPerTotale(righe, numero, totale);
    });
    intestazione(t, colonne);
    return (t + kFineRiga + righe).toUtf8();
}
