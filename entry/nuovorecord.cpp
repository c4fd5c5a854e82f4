/*
 * Builds the starting values of a new record and appends it to the collection's open recordset.
 * ValoriPredefiniti gives an ordered list of column and value pairs; NuovoRecord writes them
 * between AddNew and Update, then moves to the last row. The recordset is shared with other code,
 * so a failure before the record is stored cancels the addition before the error goes on to the
 * caller.
 */
#include "entry/nuovorecord.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "entry/conversioni.h"
#include "entry/legami.h"

#include <QDate>

// The type of each literal follows the conversion its box uses in the page tables: 0 for whole
// numbers, 0.0 for Decimale columns, false or true for check columns. The date is read once, so
// the date columns of a record and its data_inserimento agree.
std::vector<ValoreColonna> ValoriPredefiniti(int indice) {
    const QVariant oggi = Oggi();
    const QVariant anno = QDate::currentDate().year();
    // Built from "" to be empty but not null, since a null QString could be taken for a missing
    // value.
    const QVariant vuoto = QString(QLatin1String(""));
    // The texts hold accented letters, as in "Nuova Località", so they are decoded as UTF-8.
    const auto t = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    using namespace CodiceSupporto;
    std::vector<ValoreColonna> v;
    switch (indice) {
    case colCanzoni:
        v = {{"titolo", t("Nuovo Brano")},
             {"artista", t("Nuovo Cantante")},
             {"album", vuoto},
             {"autore", vuoto},
             {"anno", anno},
             {"note", vuoto},
             {"filemp3", vuoto},
             {"durata", 0},
             {"supporto", Mp3},
             {"giudizio", 6},
             {"genere", 7}};
        break;
    // The columns marked true may be absent from the table: NuovoRecord then skips them, while a
    // failure on the others abandons the whole record.
    case colFilm:
        v = {{"titolo", t("Nuovo Film")},
             {"attori", t("Nuovo/i Attore/i")},
             {"regista", vuoto},
             {"durata", 0},
             {"anno", anno},
             {"immagine", vuoto},
             {"trama", vuoto},
             {"nazione", vuoto},
             {"supporto", VHS},
             {"genere", 7},
             {"note", vuoto, true},
             {"giudizio", 6, true},
             {"riscrivibile", false, true},
             {"b/n", false, true}};
        break;
    case colVideoGiochi:
        v = {{"titolo", t("Nuovo Gioco")},
             {"produttore", vuoto},
             {"descrizione", vuoto},
             {"note", vuoto},
             {"anno", anno},
             {"immagine", vuoto},
             {"supporto", PC},
             {"genere", 6},
             {"giudizio", 6}};
        break;
    case colCartoline:
        v = {{"paese", t("Nuova Località")},
             {"data", oggi},
             {"stato", vuoto},
             {"note", vuoto},
             {"immagine", vuoto},
             {"visita_di_persona", false}};
        break;
    case colMonete:
        v = {{"paese", t("Nuovo Paese Emittente")},
             {"valore_legale", 0.0},
             {"valore_stimato", 0.0},
             {"anno", anno},
             {"materiale", vuoto},
             {"note", vuoto},
             {"denominazione", t("Nuovo Nome Moneta")}};
        break;
    case colFrancobolli:
        v = {{"paese", t("Nuovo Paese Emittente")},
             {"anno", anno},
             {"valore_legale", 0.0},
             {"valore_stimato", 0.0},
             {"note", vuoto},
             {"immagine", vuoto},
             {"integro", true},
             {"timbrato", false}};
        break;
    case colSchedeTelefoniche:
        v = {{"tiratura", 0},    {"descrizione", vuoto}, {"paese", t("Nuovo Paese Emittente")},
             {"scadenza", oggi}, {"immagine", vuoto},    {"solo_collezione", false}};
        break;
    case colRubrica:
        v = {{"nome", t("Nuovo Nome")},
             {"cognome", t("Nuovo Cognome")},
             {"anni", 0},
             {"indirizzo", vuoto},
             {"città", vuoto},
             {"provincia", vuoto},
             {"cap", vuoto},
             {"telefono_casa", vuoto},
             {"telefono_lavoro", vuoto},
             {"telefono_cellulare", vuoto},
             {"email", vuoto},
             {"note", vuoto},
             {"web", vuoto},
             {"male", true}};
        break;
    case colOviniKinder:
        v = {{"collezione", t("Nuova Collezione Ovini")}, {"immagine", vuoto}};
        // Adds a name and a possession flag per character, numbered from 1 as the column names
        // are. With the two values above and the insertion date below, the list has 2 + 20 + 1 =
        // 23 entries.
        for (int i = 1; i <= NumeroPersonaggi; ++i) {
            v.push_back({ColonnaNomePersonaggio(i), QStringLiteral("Personaggio %1").arg(i)});
            v.push_back({ColonnaPossedutoPersonaggio(i), false});
        }
        break;
    case colLibri:
        v = {{"titolo", t("Nuovo Libro")},
             {"autore", t("Nuovo/i Autore/i")},
             {"editore", vuoto},
             {"anno", anno},
             {"isbn", vuoto},
             {"collana", vuoto},
             {"riassunto", vuoto},
             {"immagine", vuoto},
             {"giudizio", 6}};
        break;
    case colImmagini:
        v = {{"titolo", t("Nuova Immagine")},
             {"luogo", vuoto},
             {"data", oggi},
             {"immagine", vuoto},
             {"descrizione", vuoto}};
        break;
    case colFumetti:
        v = {{"personaggio", t("Nuovo Personaggio")},
             {"titolo", t("Nuovo Titolo")},
             {"genere_fumetto", vuoto},
             {"data", oggi},
             {"numero", 0.0},
             {"casa_editrice", vuoto},
             {"disegnatore", vuoto},
             {"sceneggiatore", vuoto},
             {"prezzo_acquisto", 0.0},
             {"prezzo_mercato", 0.0},
             {"copertina", vuoto},
             {"pagine", 0},
             {"copie", 0},
             {"note", vuoto},
             {"immagine", vuoto},
             {"edizione_originale", true}};
        break;
    default:
        // Returns before the insertion date is added, so an unknown index gives a truly empty
        // list.
        return {};
    }
    v.push_back({QStringLiteral("data_inserimento"), oggi});
    return v;
}

// An index out of range is ignored silently, whereas a collection whose recordset is not open
// raises error 91.
void NuovoRecord(int indice) {
    if (indice < 1 || indice > NumeroCollezioni)
        return;
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs)
        throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
    // Stays outside the try: if AddNew itself fails there is no addition to cancel.
    rs->AddNew();
    try {
        for (const ValoreColonna& c : ValoriPredefiniti(indice)) {
            try {
                rs->Fields(c.colonna) = c.valore;
            } catch (const dao::DaoError&) {
                // Passes over the failure of a tolerant column and goes on with the next; any
                // other failure reaches the outer handler, which cancels the record.
                if (!c.tollerante)
                    throw;
            }
        }
        rs->Update();
    } catch (...) {
        // A half-filled addition must not stay pending on the shared recordset.
        try {
            // An error from the cancellation is swallowed so that the rethrow below carries the
            // first error, the one that explains the failure.
            rs->CancelUpdate();
        } catch (const dao::DaoError&) {
        }
        throw;
    }
    // As in DAO, Update does not make the added row current, so the move is needed. It runs after
    // the record is stored: an error here reaches the caller with the record already saved.
    rs->MoveLast();
}
