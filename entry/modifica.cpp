/*
 * Keeps one editing rule for every text box of the collection pages and applies it. The rules are
 * written as chained rows, gathered into one vector per collection and built once, at the first
 * lookup. A key press passes through CodiceTasto and then TastoAccettato; a changed text passes
 * through ValoreDaScrivere, which gives the value for the column or nothing. The address checks
 * and the suggested values work on their own, and the tables just mark the boxes that use them.
 * Lookups go by position, so a row must stand at the place its box number says.
 */
#include "entry/modifica.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "entry/conversioni.h"
#include "platform/dao.h"

#include <array>
#include <cmath>

namespace {

using C = Conversione;
using F = FiltroTasti;
using T = TooltipCasella;

// One table row, written the way the page tables read.
struct Riga {
    // The rule being built. What no chained call sets keeps the default of RegolaCasella: written
    // even when blank, no key filter, no tooltip. Each call returns the same row, so the calls can
    // follow one another before tabella copies the finished rule out.
    RegolaCasella r;
    Riga(int k, const char* colonna, Conversione c = C::Testo) {
        r.casella = k;
        r.colonna = QString::fromUtf8(colonna);
        r.conversione = c;
    }
    Riga& nonVuoto() {
        r.condizione = CondizioneScrittura::NonVuoto;
        return *this;
    }
    Riga& filtro(FiltroTasti f) {
        r.filtro = f;
        return *this;
    }
    Riga& tooltip(TooltipCasella t) {
        r.tooltip = t;
        return *this;
    }
    // Sets the tooltip as well as the preview flag, so a later tooltip() on the same row would
    // replace the one given here.
    Riga& anteprima(TooltipCasella t) {
        r.anteprima = true;
        r.tooltip = t;
        return *this;
    }
    // Offering values normally brings the pointer with it; suggerisce(false), as for the autore of
    // a song, offers them without drawing it. The call overwrites the pointer flag, so a
    // puntatore() placed before suggerisce(false) would be lost.
    Riga& suggerisce(bool puntatore = true) {
        r.suggerisce = true;
        r.puntatore = puntatore;
        return *this;
    }
    // Draws the pointer on a box that lists no stored values, as for provincia.
    Riga& puntatore() {
        r.puntatore = true;
        return *this;
    }
    Riga& verifica(Verifica v) {
        r.verifica = v;
        return *this;
    }
    Riga& fermaRiproduzione() {
        r.fermaRiproduzione = true;
        return *this;
    }
};

// Copies the rules in the order written and checks nothing: a row out of sequence would make
// RegolaPerCasella return the rule of another box.
std::vector<RegolaCasella> tabella(std::initializer_list<Riga> righe) {
    std::vector<RegolaCasella> out;
    for (const Riga& riga : righe)
        out.push_back(riga.r);
    return out;
}

// Thirteen slots for twelve collections: slot 0 stays empty, so a collection index is used as it
// is, without subtracting 1.
std::array<std::vector<RegolaCasella>, 13> costruisci() {
    std::array<std::vector<RegolaCasella>, 13> t;
    t[colCanzoni] = tabella({
        Riga(0, "titolo").nonVuoto().suggerisce(),
        Riga(1, "artista").nonVuoto().suggerisce(),
        Riga(2, "album").suggerisce(),
        Riga(3, "autore").suggerisce(false),
        Riga(4, "anno", C::Intero).filtro(F::CifrePiu),
        Riga(5, "note"),
        Riga(6, "filemp3").tooltip(T::Testo).fermaRiproduzione(),
        Riga(7, "durata", C::Intero).filtro(F::CifrePiu).tooltip(T::DurataSecondi),
    });
    t[colFilm] = tabella({
        Riga(0, "titolo").nonVuoto().suggerisce(),
        Riga(1, "attori").suggerisce(),
        Riga(2, "regista").suggerisce(),
        Riga(3, "durata", C::Intero).filtro(F::Cifre),
        Riga(4, "anno", C::Intero).filtro(F::Cifre),
        Riga(5, "immagine").anteprima(T::Testo),
        Riga(6, "trama"),
        Riga(7, "nazione").suggerisce(),
        Riga(8, "note"),
    });
    t[colVideoGiochi] = tabella({
        Riga(0, "titolo").nonVuoto().suggerisce(),
        Riga(1, "produttore").suggerisce(),
        Riga(2, "descrizione"),
        Riga(3, "note"),
        Riga(4, "anno", C::Intero).filtro(F::Cifre),
        Riga(5, "immagine").anteprima(T::TestoSalvando),
    });
    t[colCartoline] = tabella({
        Riga(0, "paese").nonVuoto().suggerisce(),
        Riga(1, "data", C::DataOggi).filtro(F::Data),
        Riga(2, "stato").suggerisce(),
        Riga(3, "note"),
        Riga(4, "immagine").anteprima(T::TestoSalvando),
    });
    t[colMonete] = tabella({
        Riga(0, "paese").nonVuoto().suggerisce(),
        Riga(1, "valore_legale", C::Decimale).filtro(F::Cifre),
        Riga(2, "valore_stimato", C::Decimale).filtro(F::Cifre),
        Riga(3, "anno", C::Intero).filtro(F::Cifre),
        Riga(4, "materiale").suggerisce(),
        Riga(5, "note"),
        Riga(6, "denominazione").suggerisce(),
    });
    t[colFrancobolli] = tabella({
        Riga(0, "paese").nonVuoto().suggerisce(),
        Riga(1, "anno", C::Intero).filtro(F::Cifre),
        Riga(2, "valore_legale", C::Decimale).filtro(F::Cifre),
        Riga(3, "valore_stimato", C::Decimale).filtro(F::Cifre),
        Riga(4, "note"),
        Riga(5, "immagine").anteprima(T::TestoSalvando),
    });
    // tiratura needs the 32-bit conversion: a run of 50000 is beyond 32767, the highest 16-bit
    // value, and ValoreDaScrivere would write nothing for it.
    t[colSchedeTelefoniche] = tabella({
        Riga(0, "tiratura", C::InteroLungo).filtro(F::Cifre).suggerisce(),
        Riga(1, "descrizione"),
        Riga(2, "paese").nonVuoto().suggerisce(),
        Riga(3, "scadenza", C::DataOggi).filtro(F::Data),
        Riga(4, "immagine").anteprima(T::TestoSalvando),
    });
    // cap and the telephone numbers take digits but stay texts, so a leading zero survives:
    // "00100" is not stored as 100.
    t[colRubrica] = tabella({
        Riga(0, "nome").nonVuoto(),
        Riga(1, "cognome").suggerisce(),
        Riga(2, "anni", C::Intero).filtro(F::Cifre),
        Riga(3, "indirizzo"),
        Riga(4, "città").suggerisce(),
        Riga(5, "provincia").puntatore(),
        Riga(6, "cap").filtro(F::Cifre),
        Riga(7, "telefono_casa").filtro(F::Cifre),
        Riga(8, "telefono_lavoro").filtro(F::Cifre),
        Riga(9, "telefono_cellulare").filtro(F::Cifre),
        Riga(10, "email").suggerisce().verifica(Verifica::Email),
        Riga(11, "note"),
        Riga(12, "web").verifica(Verifica::Web),
    });
    t[colOviniKinder] = tabella({
        Riga(0, "collezione").suggerisce(),
        Riga(1, "immagine").anteprima(T::TestoSalvando),
    });
    t[colLibri] = tabella({
        Riga(0, "titolo").nonVuoto().suggerisce(),
        Riga(1, "autore").suggerisce(),
        Riga(2, "editore"),
        Riga(3, "anno", C::Intero).filtro(F::Cifre),
        Riga(4, "isbn").filtro(F::CifreMeno),
        Riga(5, "collana").suggerisce(),
        Riga(6, "riassunto"),
        Riga(7, "immagine").anteprima(T::Testo),
    });
    // No row here is nonVuoto, so a blanked title is written to the record; the Kinder table works
    // the same way.
    t[colImmagini] = tabella({
        Riga(0, "titolo").suggerisce(),
        Riga(1, "luogo").suggerisce(),
        Riga(2, "data", C::DataOggi).filtro(F::Data),
        Riga(3, "immagine").anteprima(T::TestoSalvando),
        Riga(4, "descrizione"),
    });
    t[colFumetti] = tabella({
        Riga(0, "personaggio").nonVuoto().suggerisce(),
        Riga(1, "titolo").nonVuoto().suggerisce(),
        Riga(2, "genere_fumetto").suggerisce(),
        Riga(3, "data", C::DataOggi).filtro(F::Data),
        Riga(4, "numero", C::Decimale).filtro(F::Cifre),
        Riga(5, "casa_editrice").suggerisce(),
        Riga(6, "disegnatore").suggerisce(),
        Riga(7, "sceneggiatore").suggerisce(),
        Riga(8, "prezzo_acquisto", C::Decimale).filtro(F::Cifre),
        Riga(9, "prezzo_mercato", C::Decimale).filtro(F::Cifre),
        Riga(10, "copertina").suggerisce(),
        Riga(11, "pagine", C::Intero).filtro(F::Cifre),
        Riga(12, "copie", C::Intero).filtro(F::Cifre),
        Riga(13, "note"),
        Riga(14, "immagine").anteprima(T::TestoSalvando),
    });
    return t;
}

// The database type that ValoreDaTesto converts to. Testo leaves the switch and takes the final
// return; with no default label, compilers that check enum switches can point out a new conversion
// left out here.
int tipoColonna(Conversione c) {
    switch (c) {
    case C::Intero:
        return dao::dbInteger;
    case C::InteroLungo:
        return dao::dbLong;
    case C::Decimale:
        return dao::dbDouble;
    case C::DataOggi:
        return dao::dbDate;
    case C::Testo:
        break;
    }
    return dao::dbText;
}

// Blanks are spaces here, as the boxes' texts are trimmed.
bool vuotoSenzaSpazi(const QString& testo) {
    for (QChar c : testo)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

// Both statics are built at the first call and live until the program ends, so the references
// returned here, and the pointers RegolaPerCasella takes from them, stay valid. An index out of
// range gets the shared empty vector.
const std::vector<RegolaCasella>& RegoleCaselle(int indice) {
    static const std::array<std::vector<RegolaCasella>, 13> tabelle = costruisci();
    static const std::vector<RegolaCasella> vuota;
    return indice >= 1 && indice <= NumeroCollezioni ? tabelle[static_cast<size_t>(indice)] : vuota;
}

const RegolaCasella* RegolaPerCasella(int indice, int k) {
    const auto& regole = RegoleCaselle(indice);
    return k >= 0 && k < static_cast<int>(regole.size()) ? &regole[static_cast<size_t>(k)]
                                                         : nullptr;
}

// The order of the tests matters. Alt is ruled out first, then Ctrl with a letter becomes its
// control code (Ctrl+C gives 3, and Ctrl+H gives 8, the same as Backspace). Backspace and Enter
// are recognised before the remaining Ctrl combinations are dropped, so they keep their codes with
// Ctrl held. Arrows and function keys carry no printable text and end as -1.
int CodiceTasto(int tasto, Qt::KeyboardModifiers modificatori, const QString& testo) {
    if (modificatori & Qt::AltModifier)
        return -1;
    if ((modificatori & Qt::ControlModifier) && tasto >= Qt::Key_A && tasto <= Qt::Key_Z)
        return tasto - Qt::Key_A + 1;
    switch (tasto) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return -1;
    default:
        break;
    }
    if (modificatori & Qt::ControlModifier)
        return -1;
    if (testo.isEmpty() || !testo.at(0).isPrint())
        return -1;
    return testo.at(0).unicode();
}

// Enter (13) and control codes other than 8 pass only where there is no filter. The code -1 would
// be refused by the digit and date filters, so keys that type nothing must not be tested here.
bool TastoAccettato(FiltroTasti filtro, int codice) {
    const bool cifra = codice >= '0' && codice <= '9';
    switch (filtro) {
    case F::Nessuno:
        return true;
    case F::Cifre:
        return codice == 8 || cifra;
    case F::CifrePiu:
        return codice == 8 || cifra || codice == '+';
    case F::CifreMeno:
        return codice == 8 || cifra || codice == '-';
    case F::Data:
        return codice == 8 || cifra || codice == '/' || codice == '\\';
    }
    return true;
}

// The three replacements must run in this order: all breaks are first reduced to LF and then
// widened. "a", CR LF, "b", CR, "c" becomes a, b, c parted by single LFs, then by CR LF. Widening
// LF at once would turn an existing CR LF into CR CR LF.
QString TestoMostrato(const QVariant& memorizzato, bool piuRighe) {
    QString t = TestoCampo(memorizzato);
    if (piuRighe) {
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    return t;
}

// Compares texts, not values, so the caller must pass the text with the same line breaks
// TestoMostrato produces, CR LF when piuRighe is set; otherwise an untouched box would look
// changed. Without a stored value the comparison is skipped and the text goes straight to
// conversion.
std::optional<QVariant> ValoreDaScrivere(const RegolaCasella& regola, const QString& testo,
                                         const std::optional<QVariant>& memorizzato,
                                         bool piuRighe) {
    if (regola.condizione == CondizioneScrittura::NonVuoto && vuotoSenzaSpazi(testo))
        return std::nullopt;
    if (memorizzato && testo == TestoMostrato(*memorizzato, piuRighe))
        return std::nullopt;
    try {
        return ValoreDaTesto(testo, tipoColonna(regola.conversione));
    } catch (const dao::DaoError&) {
        // A failed conversion leaves the column as it was; the caller cannot tell this from an
        // unchanged text.
        return std::nullopt;
    }
}

// The setting is rounded half to even, so 2.5 counts as 2, which is Ctrl. The finite and range
// tests come before the cast because converting a NaN or an oversized double to int is undefined.
// StatoModificatori yields 0 to 7, so -1 matches no click.
int ModificatoreFacilitato() {
    const double v = ArrotondaPari(ValoreNumerico(LeggiImpostazione(
        SezioneUtente(), ChiaveModalitaFacilitata.Nome.toString(), QStringLiteral("2"))));
    // A number no modifier state can equal.
    return std::isfinite(v) && std::fabs(v) < 32768 ? static_cast<int>(v) : -1;
}

// Adds up one bit per key: Shift with Ctrl gives 1 + 2 = 3. Other modifiers, such as the keypad
// flag, do not alter the state.
int StatoModificatori(Qt::KeyboardModifiers modificatori) {
    int stato = 0;
    if (modificatori & Qt::ShiftModifier)
        stato |= 1;
    if (modificatori & Qt::ControlModifier)
        stato |= 2;
    if (modificatori & Qt::AltModifier)
        stato |= 4;
    return stato;
}

// A "]" in the name would close the brackets early, so such a name is refused with the error of an
// unknown item.
QString SqlSuggerimenti(const QString& tabella, const QString& colonna) {
    // In brackets the column is a name only: an unknown one raises, where in double quotes
    // it would be read as a text and offered as its own suggestion.
    if (colonna.contains(']'))
        throw dao::DaoError(dao::err::ItemNotFound,
                            QStringLiteral("Item '%1' not found in this collection.").arg(colonna));
    const QString c = '[' + colonna + ']';
    // Both names go in through one arg call, so a "%2" inside a column name is not mistaken for a
    // placeholder. Grouping by the column is what makes the values distinct.
    return QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %1")
        .arg(c, dao::QuoteName(tabella));
}

// Null and the empty text are separate groups in the query and can both come back; the flag vuoto
// lets the first through and drops the other. Rows Null, "", "Jazz", "Rock" give "", "Jazz",
// "Rock".
QStringList ValoriSuggeriti(const QString& tabella, const QString& colonna) {
    std::unique_ptr<dao::Recordset> rs =
        DatabaseCorrente.OpenRecordset(SqlSuggerimenti(tabella, colonna));
    QStringList valori;
    bool vuoto = false;
    if (rs->RecordCount() > 0) {
        rs->MoveFirst();
        while (!rs->EOF()) {
            const QString testo = TestoCampo(rs->Fields(0).Value());
            if (!testo.isEmpty())
                valori.append(testo);
            else if (!vuoto) {
                // No value and the empty text read alike in a box: one item, ahead.
                valori.prepend(testo);
                vuoto = true;
            }
            rs->MoveNext();
        }
    }
    rs->Close();
    return valori;
}

// An empty text is accepted, so the box can be cleared, but one made of spaces is refused for want
// of "." and "@". An accepted text comes back in lower case, so it can differ from what was typed.
std::optional<QString> VerificaEmail(const QString& testo) {
    const QString minuscolo = testo.toLower();
    if (minuscolo.isEmpty())
        return testo;
    if (minuscolo.contains(QLatin1Char('.')) && minuscolo.contains(QLatin1Char('@')))
        return minuscolo;
    return std::nullopt;
}

// Lower case is applied before the protocol test, so a protocol typed in capitals is recognised
// and not prefixed a second time. The dot is required first: a bare protocol is refused.
std::optional<QString> VerificaWeb(const QString& testo) {
    const QString minuscolo = testo.toLower();
    if (minuscolo.isEmpty())
        return testo;
    if (!minuscolo.contains(QLatin1Char('.')))
        return std::nullopt;
    // An address that already names its protocol keeps it ("https://" too).
    if (minuscolo.startsWith(QLatin1String("http://")) ||
        minuscolo.startsWith(QLatin1String("https://")))
        return minuscolo;
    return QStringLiteral("http://") + minuscolo;
}
