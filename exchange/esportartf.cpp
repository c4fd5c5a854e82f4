#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

#include <QStringList>

namespace {

const QString kFineRiga = QStringLiteral("\r\n");
const QColor kNero(0, 0, 0);
const QColor kRossoScuro(128, 0, 0);
constexpr int kRientroSeparatore = 300; // twips

// Each column: its lower-case name, ": " in black, then the value in dark red bold and a
// line break. A picture column shows the picture instead of its path; a picture that
// cannot be read leaves only the line break, and its path goes to `omesse` (when given) so
// that the user is told.
void righeCampi(rtf::Documento& doc, dao::Recordset& rs,
                const std::vector<ColonnaEsportata>& colonne, const QStringList& etichette,
                int indice, TestoEsportato* omesse) {
    for (std::size_t k = 0; k < colonne.size(); ++k) {
        const ColonnaEsportata& c = colonne[k];
        doc.setSelColor(kNero);
        doc.setSelBold(false);
        doc.setSelText(etichette[qsizetype(k)]);
        doc.setSelColor(kRossoScuro);
        doc.setSelBold(true);
        const QString valore = TestoValore(rs, c, indice);
        if (c.Ruolo != ColonnaEsportata::Tipo::Immagine)
            doc.setSelText(valore);
        else if (doc.InserisciImmagine(valore) != rtf::EsitoRtf::Ok && omesse &&
                 !valore.trimmed().isEmpty())
            omesse->ImmagineOmessa(valore);
        doc.setSelText(kFineRiga);
    }
}

// The runs of the export, into a document kept whole or written as it is made.
void componi(rtf::Documento& doc, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
             const QString& modello, TestoEsportato* omesse) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    QStringList etichette;
    for (const ColonnaEsportata& c : colonne)
        etichette << c.Nome.toLower() + QStringLiteral(": ");
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        righeCampi(doc, rs, colonne, etichette, indice, omesse);
        return;
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty()) {
            doc.setSelColor(kNero);
            doc.setSelBold(false);
            doc.setSelItalic(true);
            doc.setSelIndent(kRientroSeparatore);
            // A search leaves an empty line after its separator.
            doc.setSelText(kFineRiga +
                           SostituisciSegnapostiTesto(modello, TestoDataInserimento(rs, modello),
                                                      numero, totale) +
                           kFineRiga + (ambito == AmbitoEsportazione::Ricerca ? kFineRiga : ""));
            doc.setSelIndent(0);
            doc.setSelItalic(false);
        }
        righeCampi(doc, rs, colonne, etichette, indice, omesse);
    });
}

} // namespace

rtf::Documento DocumentoRtf(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                            const QString& modello) {
    rtf::Documento doc;
    componi(doc, ambito, rs, indice, modello, nullptr);
    return doc;
}

QByteArray EsportazioneRtf(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                           const QString& modello) {
    return DescrizioneFormato(FormatoEsportazione::Rtf).Contenuto(ambito, rs, indice, modello);
}

void ScriviRtf(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
               const QString& modello) {
    // The document goes out as it is made, pictures a slice at a time: an export of many
    // large photographs holds no more than one slice of them. Its two colours are known
    // before the first run.
    rtf::Documento doc([&t](QByteArrayView pezzo) { t += pezzo; }, {kNero, kRossoScuro});
    componi(doc, ambito, rs, indice, modello, &t);
    doc.Concludi();
    for (const QString& percorso : doc.ImmaginiCambiate())
        t.ImmagineOmessa(percorso + QStringLiteral(" (modificata durante l'esportazione)"));
}
