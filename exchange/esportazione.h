#pragma once
// What every export of records shares: which columns it writes and how a value becomes
// text, the walk over a whole record set that always returns to the record that was
// current, the table of export formats, and the one place where an export reaches its file.

#include "core/impostazioni.h"
#include "platform/dao.h"
#include "platform/scrivifile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// What an export writes: the current record, a whole collection, or the last search's
// result (a record set over every column of the searched table).
enum class AmbitoEsportazione { Record, Collezione, Ricerca };

enum class FormatoEsportazione { Html, Testo, Rtf, Xls };

enum class EsitoEsportazione {
    Ok,
    NessunRecord,       // nothing to export (no current record, or an empty set): no file
    ErroreLettura,      // the record set could not be read: no file
    ErroreScrittura,    // the file could not be written; an existing one is unchanged
    NomeIndiceOccupato, // a site's index named like one of its pages: nothing written
    // A site written whole but for its list of files: nothing of it can be published.
    ErroreScritturaElencoSito,
};

// What the user is told of an export that did not go through ("" for Ok); `file` is the one
// the user chose (a site's index).
QString MessaggioEsportazione(EsitoEsportazione esito, const QString& file);
// What the user is told of an export that went through without some pictures: how many,
// and the first few ("" when none was left out).
QString MessaggioImmaginiOmesse(const QStringList& omesse);

// A column an export writes: every column but the first ("id") and the last
// ("data_inserimento"), in table order.
struct ColonnaEsportata {
    enum class Tipo { Valore, Genere, Immagine };
    int Ordinale = 0;
    QString Nome;
    Tipo Ruolo = Tipo::Valore;
    bool Vero = false; // a truth value, written "True" or "False"
};
std::vector<ColonnaEsportata> ColonneEsportate(dao::Recordset& rs);

// A value of the current record as the exports write it: the genre word for "genere"
// (of the collection's vocabulary), the entry window's text otherwise; Null is "".
QString TestoValore(dao::Recordset& rs, const ColonnaEsportata& colonna, int indice);
class TestoEsportato;
// Appends that text, escaped for HTML text when asked, taking the quickest way for each
// kind of value.
void ScriviValore(TestoEsportato& t, dao::Recordset& rs, const ColonnaEsportata& colonna,
                  int indice, bool html);
// The UTF-8 of a text column's value as the record stores it, when it is plain (ASCII and
// accented letters), so that a large export copies it without making a QString of it;
// false for anything else, which TestoValore gives. The bytes last until the record set
// is read again.
bool TestoDiretto(dao::Recordset& rs, const ColonnaEsportata& colonna, QByteArrayView& testo);
// The current record's insertion date as text for a template's "%D" ("" when Null, and
// not read at all when the template has no "%D": a date costs a time-zone lookup).
QString TestoDataInserimento(dao::Recordset& rs, const QString& modello);

// Remembers the record set's position and puts it back when it goes out of scope, on
// every path: the entry window's deferred save writes into whatever record is current.
class PosizioneSalvata {
public:
    explicit PosizioneSalvata(dao::Recordset& rs);
    ~PosizioneSalvata();
    PosizioneSalvata(const PosizioneSalvata&) = delete;
    PosizioneSalvata& operator=(const PosizioneSalvata&) = delete;

private:
    dao::Recordset& m_rs;
    std::optional<qint64> m_segnalibro;
    bool m_oltreFine = false;
};

// Calls the function for every record from the first, with its number from 1 and the
// total; raises dao error 3021 for a set without records. The position is restored
// whatever happens.
void PercorriRecord(dao::Recordset& rs, const std::function<void(qint32 numero, qint32 totale)>& f);

// The text of an export, built straight into UTF-8: a large export never holds a UTF-16
// copy of itself nor converts it at the end. Given a file, it goes there a piece at a
// time as it is made, and only one piece is ever held.
class TestoEsportato {
public:
    TestoEsportato() = default;
    explicit TestoEsportato(FileInPezzi& file);
    TestoEsportato(const TestoEsportato&) = delete;
    TestoEsportato& operator=(const TestoEsportato&) = delete;

    TestoEsportato& operator+=(QByteArrayView utf8) {
        if (!utf8.isEmpty()) {
            std::memcpy(spazio(utf8.size()), utf8.data(), size_t(utf8.size()));
            m_usati += utf8.size();
        }
        return *this;
    }
    TestoEsportato& operator+=(QStringView testo);
    // After the first record of a walk, room for all of them at that record's size.
    void riserva(qint32 numero, qint32 totale);
    // The text made in memory.
    QByteArray dati() && {
        m_dati.truncate(m_usati);
        return std::move(m_dati);
    }
    // The rest of the text written and the file put in place; false when any write failed.
    bool Concludi();

    // A picture the export could not put in (missing, damaged, a format it cannot read).
    // Each path is kept once, in the order met, so that the user can be told which.
    void ImmagineOmessa(const QString& percorso) {
        if (!m_omesseViste.contains(percorso)) {
            m_omesseViste.insert(percorso);
            m_omesse.append(percorso);
        }
    }
    const QStringList& ImmaginiOmesse() const { return m_omesse; }

private:
    // Where `n` more bytes go; the buffer grows ahead of the text and is cut to it at the
    // end, so an append is a copy and no more.
    char* spazio(qsizetype n) {
        if (m_usati + n > m_dati.size())
            faiSpazio(n);
        return m_dati.data() + m_usati;
    }
    void faiSpazio(qsizetype n);
    void cresci(qsizetype almeno);
    QByteArray m_dati;
    qsizetype m_usati = 0;
    FileInPezzi* m_file = nullptr;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    QStringList m_omesse;
    QSet<QString> m_omesseViste;
};

// Raises dao error 3021 when the record set has no current record.
void RichiediRecordCorrente(dao::Recordset& rs);

// The export of one format: writes the text of a record, a collection or a search.
using ScrittoreEsportazione = void (*)(TestoEsportato& t, AmbitoEsportazione ambito,
                                       dao::Recordset& rs, int indice, const QString& modello);

// One export format: its name and patterns in the save dialog, the extensions that choose
// it, the settings key of its separator template (none for tab-separated) and its writer.
// The same table feeds the export commands and the tests.
struct FormatoFile {
    FormatoEsportazione Formato;
    QString Descrizione;
    QString Modelli;
    std::vector<QString> Estensioni;
    const ChiaveImpostazione* Separatore;
    ScrittoreEsportazione Scrivi;
    // The bytes of an export, made in memory.
    QByteArray Contenuto(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                         const QString& modello) const;
};
const std::array<FormatoFile, 4>& FormatiEsportazione();
const FormatoFile& DescrizioneFormato(FormatoEsportazione formato);

// Exports the record set to the file: the template comes from the user's settings (for a
// collection or a search), the bytes from the format's writer, and the file is written
// whole or not at all. The record set ends on the record it was on. Given a list, it gets
// the pictures the export went through without (an RTF embeds them), each path once.
EsitoEsportazione Esporta(FormatoEsportazione formato, AmbitoEsportazione ambito,
                          dao::Recordset& rs, int indice, const QString& file,
                          QStringList* immaginiOmesse = nullptr);
// The same with the template given.
EsitoEsportazione EsportaSuFile(FormatoEsportazione formato, AmbitoEsportazione ambito,
                                dao::Recordset& rs, int indice, const QString& modello,
                                const QString& file, QStringList* immaginiOmesse = nullptr);
