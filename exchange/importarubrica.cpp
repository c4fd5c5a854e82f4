#include "exchange/importarubrica.h"

#include "core/utilita.h"

namespace {

struct Voce {
    const char* intestazione;
    const char* colonna;
    int lunghezza; // characters kept; 0 for all
};

// In the order the columns are written.
const Voce Voci[12] = {
    {"Nome", "nome", 0},
    {"Cognome", "cognome", 0},
    {"Via (ab.)", "indirizzo", 0},
    {"Città (ab.)", "città", 0},
    {"Provincia (ab.)", "provincia", 2},
    {"CAP (ab.)", "cap", 10},
    {"Telefono (ab.)", "telefono_casa", 0},
    {"Cellulare", "telefono_cellulare", 0},
    {"Telefono (uff.)", "telefono_lavoro", 0},
    {"Indirizzo di posta elettronica", "email", 0},
    {"Note", "note", 0},
    {"Pagina Web personale", "web", 0},
};

const QString Separatore = QStringLiteral(";");
const QString FineRiga = QStringLiteral("\r\n");

} // namespace

LettoreRubrica::LettoreRubrica(SorgenteRighe& righe, const QDateTime& oggi)
    : m_righe(righe), m_oggi(oggi) {
    m_posizioni.fill(-1);
}

bool LettoreRubrica::Intestazione() {
    QString intestazione;
    if (!m_righe.Prossima(intestazione) || !intestazione.contains(Separatore))
        return false;
    m_separatoriIntestazione = ContaOccorrenze(intestazione, Separatore);
    const QStringList nomi = intestazione.split(Separatore);
    for (int c = 0; c < nomi.size(); ++c)
        for (size_t v = 0; v < m_posizioni.size(); ++v)
            if (nomi[c] == QString::fromUtf8(Voci[v].intestazione))
                m_posizioni[v] = c;
    return true;
}

bool LettoreRubrica::Prossimo(RecordImport& record) {
    QString contatto;
    if (!m_righe.Prossima(contatto) || contatto.isEmpty())
        return false;
    QString seguito;
    while (ContaOccorrenze(contatto, Separatore) < m_separatoriIntestazione &&
           m_righe.Prossima(seguito))
        contatto += FineRiga + seguito;
    // A first line without ";" is what was left over of the previous contact.
    const qsizetype a = contatto.indexOf(FineRiga);
    if (a >= 0 && !contatto.left(a).contains(Separatore))
        contatto.remove(0, a + FineRiga.size());

    const QStringList campi = contatto.split(Separatore);
    record.clear();
    for (size_t v = 0; v < m_posizioni.size(); ++v) {
        const int p = m_posizioni[v];
        QString valore;
        if (p >= 0 && p < campi.size())
            valore = campi[p];
        else if (p >= 0)
            m_incompleto = true;
        if (Voci[v].lunghezza > 0)
            valore = valore.left(Voci[v].lunghezza);
        record.emplace_back(QString::fromUtf8(Voci[v].colonna), valore);
    }
    record.emplace_back(QStringLiteral("data_inserimento"), m_oggi);
    record.emplace_back(QStringLiteral("anni"), 0);
    record.emplace_back(QStringLiteral("male"), true);
    return true;
}
