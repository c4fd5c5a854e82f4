#pragma once
// Collections carried in and out: a collection written as tab-separated text, a delimited
// text file or a main-program profile read into new collections. Each new collection is
// written in one transaction, so a failure leaves no half-made collection behind.

#include "core/letturalimitata.h"
#include "core/recorddelimitati.h"
#include "platform/dao.h"
#include "plus/modello.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A progress text for the status bar.
using MostraStatoFn = std::function<void(const QString&)>;

// Writes the collection as text: a header of the names of record 1's fields, then one
// line per record, items in order of field name, tab-separated, each line ending CR LF.
// A collection without records gives an empty file. Failures are raised.
void EsportaCollezioneTesto(qint32 idCollezione, const QString& percorso);

// A field of a collection being made by an import.
struct CampoImportato {
    QString nome;
    QString tipo = QStringLiteral("textbox");
    QString special;
    bool richiesto = false;
    qint32 left = 0, top = 0, width = 200, height = 20, tabindex = 0;
};

// Places imported fields in two columns: the first at left 30 from top 30 down, then, once
// past 400, a second at left 250 that grows without limit.
class DisposizioneCampi {
public:
    // Sets the field's left and top, then leaves the room its kind takes below it.
    void Colloca(CampoImportato& campo);

private:
    qint32 m_x = 0, m_y = 0;
};

// A new collection with its fields and records (values by field position, short rows
// padded with empty texts) in one transaction; its id, or -1 when the name is taken.
qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const std::vector<QStringList>& record,
                                 const MostraStatoFn& stato);
// The same with the records given one at a time (false: no more), so that none of them
// needs to be held in memory with the others.
using ProssimoRecordFn = std::function<bool(QStringList& record)>;
qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const ProssimoRecordFn& prossimo, const MostraStatoFn& stato);

// The lines of a text, read a block at a time so that a file of any size takes little
// memory: CR, CR LF and LF end a line alike (also across blocks). A byte-order mark tells
// UTF-16 (LE or BE) or UTF-8; without one each line is UTF-8, or Windows-1252 where it is
// not valid UTF-8. A file is read only as far as it reached when the reader was made: what a
// writer appends meanwhile is not read, and a last part-line left by such a change is not
// given.
class LettoreRighe {
public:
    // A line longer than this many characters stops the reading (TroppoLunga).
    static constexpr qsizetype MassimoRiga = 1 << 20;
    // Reads `blocco` bytes at a time (tests use small blocks to cross their boundaries).
    explicit LettoreRighe(QIODevice& sorgente, qsizetype massimo = MassimoRiga,
                          qint64 blocco = qint64(64) * 1024);
    using Esito = EsitoRiga;
    Esito Prossima(QString& riga);
    // The number of the line read last (the first is 1).
    qint64 NumeroRiga() const { return m_numero; }
    // Once read to the end: what the closing report says when the file grew or was cut
    // while it was read ("" when it did not).
    QString Avviso() const { return m_lettura.Avviso(m_numero, m_codaScartata); }

private:
    bool leggiBlocco();
    bool codaTroncata() const;
    LetturaLimitata m_lettura;
    qsizetype m_massimo;
    qint64 m_blocco;
    enum class Codifica {
        DaDecidere,
        OttoBit,
        Utf8,
        Utf16LE,
        Utf16BE
    } m_codifica = Codifica::DaDecidere;
    QByteArray m_byte;    // 8-bit text not yet split into lines
    QString m_testo;      // UTF-16 text, decoded, not yet split into lines
    QByteArray m_dispari; // a UTF-16 byte whose pair is in the next block
    qsizetype m_inizio = 0;
    bool m_fine = false;
    bool m_codaScartata = false;
    qint64 m_numero = 0;
};

// A delimited text read as a header and records: empty when the header has only one name
// (not a file of this kind). Records with fewer items than the header are skipped; items
// past the header's count are dropped. Quoted values are read as spreadsheets write them.
struct TabellaTesto {
    QStringList intestazione;
    std::vector<QStringList> record;
};
TabellaTesto LeggiTabellaTesto(const QByteArray& dati, QChar separatore);

// How a delimited import ended.
struct EsitoImportazioneTesto {
    qint32 id = -1;              // the new collection, -1 when none was made
    QString errore;              // why nothing was made (a message for the user)
    bool nomeOccupato = false;   // a collection of that name exists (nothing read)
    qint64 record = 0;           // records written
    std::vector<qint64> saltate; // records left out for holding fewer items than the header,
                                 // by the line each began on
    QString avviso;              // the file grew or was cut while read: what was left out
};
// Why a header cannot make fields (a message for the user), or empty when it can: one
// name only, more names than a collection may have fields (MassimoCampiModello), or a
// name holding control characters.
QString ErroreIntestazione(const QStringList& nomi);
// Reads a delimited text from the device and writes it as a new collection, record by record,
// in one transaction: the header's names become text fields, each full record a record of
// the collection. A value in double quotes is read without them, as spreadsheets write it,
// and may hold the separator and line breaks. A refused header or a line too long leaves no
// collection.
EsitoImportazioneTesto ImportaTestoDelimitato(QIODevice& sorgente, QChar separatore,
                                              const QString& nome, const QString& descrizione,
                                              const MostraStatoFn& stato);

// The field a main-program column becomes, by its name, its type and the table's name.
CampoImportato CampoDaColonna(const dao::FieldDef& colonna, const QString& tabella);
// The genre words of a main-program table, by the table's name.
QString GeneriDiTabella(const QString& tabella);
// The first name no collection has: the name itself, else with 1, 2, ... after it.
QString NomeCollezioneLibero(const QString& nome);

// The main-program profile opened for reading only (3031 for a wrong password).
dao::Database ApriProfiloDaImportare(const QString& percorso, const QString& password);
// Its tables but the engine's own ("msys..."), in the order the profile lists them.
QStringList TabelleProfilo(dao::Database& db);
// The same tables with their columns, read once for a whole import.
std::vector<dao::TableDef> SchemaProfilo(dao::Database& db);
// One table into a new collection, in one transaction; its id (-1 when it could not be
// made) and name. A failure is raised after the collection is rolled back. The rows are
// written as they are read.
Collezione ImportaTabellaVelmora(dao::Database& db, const std::vector<dao::TableDef>& schema,
                                 const QString& tabella, const MostraStatoFn& stato);
// The chosen tables, each into a collection of its own, told to `fatta` one by one (id -1
// for a name that could not be made). All are written in one transaction, so the import
// costs one write to disk however many tables it has; a table that fails is undone alone,
// the ones before it are kept, and the failure is raised naming the table.
void ImportaTabelleVelmora(dao::Database& db, const std::vector<dao::TableDef>& schema,
                           const QStringList& tabelle, const MostraStatoFn& stato,
                           const std::function<void(const Collezione&)>& fatta);
// The same, reading the profile's schema for this one table.
Collezione ImportaTabellaVelmora(dao::Database& db, const QString& tabella,
                                 const MostraStatoFn& stato);
