/*
 * Turns the lines of an exported address book into records with a fixed set of columns.
 * Intestazione must run first: it finds where each known column lies and how many separators a
 * whole contact has. Prossimo then joins lines until that count is reached, cuts the text into
 * fields and writes them in table order. Lines come through leggi, which also gives back a line
 * read one step too far, while attendi lets the caller stop a long contact midway.
 */
#include "exchange/importarubrica.h"

#include <algorithm>

namespace {

struct Voce {
    const char* intestazione;
    const char* colonna;
    // Counted in characters, from the start: with 2, "MILANO" is stored as "MI".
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
// The place of "Note" in Voci, from 0; it has to follow any change in the table's order.
constexpr size_t VoceNote = 10;

constexpr QChar Separatore = u';';
// Joins the lines of one contact, whatever line end the file used. The length check in Prossimo
// counts it as 2 characters.
const QString FineRiga = QStringLiteral("\r\n");
constexpr qint64 RigheTraAttese = 256;

} // namespace

LettoreRubrica::LettoreRubrica(SorgenteRighe& righe, const QDateTime& oggi)
    : m_righe(righe), m_oggi(oggi) {
    // 0 is a real column, so an absent name needs -1.
    m_posizioni.fill(-1);
}

bool LettoreRubrica::Intestazione() {
    QString intestazione;
    if (!leggi(intestazione) || m_lunga || !intestazione.contains(Separatore))
        return false;
    // The measure of a complete contact: "Nome;Cognome;Note" gives 2, so a contact goes on until
    // it holds two separators.
    m_separatoriIntestazione = static_cast<qint32>(intestazione.count(Separatore));
    const QStringList nomi = intestazione.split(Separatore);
    for (int c = 0; c < nomi.size(); ++c)
        for (size_t v = 0; v < m_posizioni.size(); ++v)
            if (nomi[c] == QString::fromUtf8(Voci[v].intestazione))
                m_posizioni[v] = c;
    // The last column's index equals the number of separators; an absent "Note" (-1) never
    // matches.
    m_notaUltima = m_posizioni[VoceNote] == m_separatoriIntestazione;
    m_ultimaPosizione = *std::max_element(m_posizioni.begin(), m_posizioni.end());
    return true;
}

// The next line, the one read ahead first.
bool LettoreRubrica::leggi(QString& riga) {
    if (m_sospesa) {
        riga = std::move(*m_sospesa);
        m_sospesa.reset();
        // The source has already counted the line read ahead, so number and flag come from what
        // was saved with it.
        m_numero = m_numeroSospesa;
        m_lunga = m_sospesaLunga;
        return true;
    }
    if (!m_righe.Prossima(riga))
        return false;
    m_numero = m_righe.Numero();
    m_lunga = m_righe.TroppoLunga();
    return true;
}

bool LettoreRubrica::attendi() {
    // The count runs on from one contact to the next, and a stop is final: m_interrotto is never
    // cleared.
    if (m_continua && ++m_letteDaAttesa % RigheTraAttese == 0 && !m_continua())
        m_interrotto = true;
    return !m_interrotto;
}

bool LettoreRubrica::Prossimo(RecordImport& record) {
    for (;;) {
        QString contatto;
        // A line over the bound also comes back empty; without the test on m_lunga it would pass
        // for the empty line that ends the book.
        if (m_interrotto || !leggi(contatto) || (contatto.isEmpty() && !m_lunga))
            return false;
        m_rigaContatto = m_numero;
        bool lungo = m_lunga;
        // Separators are counted line by line as the contact grows.
        const qint64 primaSeparatori = contatto.count(Separatore);
        qint64 separatori = primaSeparatori;
        qsizetype primaLunghezza = contatto.size();
        qint64 righe = 1;
        QString seguito;
        auto aggiungi = [&](const QString& riga) {
            // Once a contact is too long its text is dropped and stays empty, but its lines are
            // still read so that the separators add up.
            if (m_lunga || contatto.size() + riga.size() + 2 > LunghezzaMassimaRiga) {
                lungo = true;
                contatto.clear();
                return;
            }
            if (!lungo)
                contatto.append(FineRiga).append(riga);
        };
        while (separatori < m_separatoriIntestazione && attendi() && leggi(seguito)) {
            separatori += seguito.count(Separatore);
            aggiungi(seguito);
            ++righe;
        }
        // Without this, a contact read only in part would be given as a record.
        if (m_interrotto)
            return false;
        // A first line without ";" is what was left over of the previous contact.
        if (righe > 1 && primaSeparatori == 0 && !lungo) {
            // After a header with 2 separators, "resto" and "a;b;c" are joined; 5 + 2 characters
            // go, leaving "a;b;c", which began one line further down.
            contatto.remove(0, primaLunghezza + FineRiga.size());
            ++m_rigaContatto;
        }
        // A note in the last column goes on over the lines that hold no ";".
        if (m_notaUltima && separatori >= m_separatoriIntestazione) {
            while (attendi() && leggi(seguito)) {
                if (seguito.isEmpty() || m_lunga || seguito.contains(Separatore)) {
                    // This line belongs to the next call: an empty one will end the reading there,
                    // another will open the next contact.
                    m_sospesa = std::move(seguito);
                    m_numeroSospesa = m_numero;
                    m_sospesaLunga = m_lunga;
                    break;
                }
                aggiungi(seguito);
            }
            if (m_interrotto)
                return false;
        }
        if (lungo) {
            m_scarti.Annota({Scarto::Saltato,
                             m_rigaContatto,
                             {},
                             QStringLiteral("Contatto alla riga %1: più lungo di %2 MB, non "
                                            "importato")
                                 .arg(m_rigaContatto)
                                 .arg(MegabyteMassimiRiga)});
            continue;
        }

        // Only the fields up to the last known column are taken out of the contact.
        m_campi.clear();
        // The fields are views into contatto, which must not change from here on; toString copies
        // each value kept.
        const QStringView testo(contatto);
        // With 2 as the last known column, "a;b;c;d" yields a, b and c from offsets 0, 2 and 4,
        // and d is never cut out. With no known column nothing is taken.
        for (qsizetype inizio = 0; static_cast<int>(m_campi.size()) <= m_ultimaPosizione;) {
            const qsizetype sep = testo.indexOf(Separatore, inizio);
            m_campi.push_back(testo.mid(inizio, sep < 0 ? testo.size() - inizio : sep - inizio));
            if (sep < 0)
                break;
            inizio = sep + 1;
        }
        record.clear();
        for (size_t v = 0; v < m_posizioni.size(); ++v) {
            const int p = m_posizioni[v];
            QString valore;
            if (p >= 0 && p < static_cast<int>(m_campi.size()))
                valore = m_campi[static_cast<size_t>(p)].toString();
            else if (p >= 0)
                m_scarti.Annota({Scarto::ValoreMancante,
                                 m_rigaContatto,
                                 QString::fromUtf8(Voci[v].colonna),
                                 {}});
            if (Voci[v].lunghezza > 0)
                valore = valore.left(Voci[v].lunghezza);
            record.emplace_back(QString::fromUtf8(Voci[v].colonna), valore);
        }
        record.emplace_back(QStringLiteral("data_inserimento"), m_oggi);
        record.emplace_back(QStringLiteral("anni"), 0);
        record.emplace_back(QStringLiteral("male"), true);
        return true;
    }
}
