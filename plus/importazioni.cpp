/*
 * Creates collections from delimited text and from the tables of a profile database, and writes a
 * collection out as text. For text, LettoreRighe cuts the source into lines, RecordDelimitati
 * makes records of them, and ImportaTestoDelimitato checks the first record as field names before
 * it touches the database. For a profile, a table's columns become CampoImportato entries and its
 * rows go through ScriviCollezioneImportata. Both ways place the fields with DisposizioneCampi,
 * write them with scriviCampi and fill them with scriviRecord, which matches values to fields by
 * position. The commit comes last, so a collection whose import stops early is not kept.
 */
#include "plus/importazioni.h"

#include "core/databaseutente.h"
#include "platform/testo.h"
#include "plus/ambiente.h"
#include "plus/matheval.h"
#include "plus/modelli.h"
#include "plus/modello.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <limits>

namespace {

// Null becomes an empty text and a Boolean "1" or "0". A date and time at exactly midnight gives
// the date alone; any other time is written with it, in the short format of the user's locale.
QString testoValore(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? QLocale().toString(d.date(), QLocale::ShortFormat)
                                       : QLocale().toString(d, QLocale::ShortFormat);
    }
    // Numbers as the add-on writes its own: no digit grouping, so that a value search for
    // 1234567,891 finds what the profile held as 1234567.891.
    if (v.typeId() == QMetaType::Double)
        return TestoNumero(v.toDouble());
    return v.toString();
}

} // namespace

// The field names are written once, from record 1, so a collection without records gives an empty
// file. The whole text is built in memory before the file is opened: a database failure on the way
// leaves the old file untouched.
void EsportaCollezioneTesto(qint32 idCollezione, const QString& percorso) {
    const qint32 n = ContaRecord(idCollezione);
    QByteArray out;
    for (qint32 k = 1; k <= n; ++k) {
        QStringList nomi, valori;
        auto rs = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select campi.nome, valori.valore from campi, valori where "
                           "valori.id_campo=campi.id and valori.numerorecord=? and "
                           "campi.id_collezione=? order by campi.nome"),
            {k, idCollezione});
        for (; !rs->EOF(); rs->MoveNext()) {
            nomi << rs->Fields(0).Value().toString();
            valori << rs->Fields(1).Value().toString();
        }
        if (k == 1)
            out += nomi.join('\t').toUtf8() + "\r\n";
        out += valori.join('\t').toUtf8() + "\r\n";
    }
    // Written whole or not at all: a failure never leaves half a file in place of the old.
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file %1: %2")
                                     .arg(percorso, f.errorString())
                                     .toStdString());
}

// Places one field and moves the position on for the next; the kind must already be set, in lower
// case. From m_y 0 in the first column, plain fields get top 30, 70, 110 and so on; the eleventh
// leaves m_y at 440, so the twelfth opens the second column at left 250, top 30. A memo at top 70
// leaves m_y at 260, and the next field gets top 290. Once in the second column, fields go on
// downwards there.
void DisposizioneCampi::Colloca(CampoImportato& campo) {
    if (m_y > 400 && m_x <= 30) {
        m_y = 0;
        m_x = 250;
    } else if (m_x != 250) {
        m_x = 30;
    }
    m_y += 40;
    campo.left = m_x;
    campo.top = m_y - 10;
    if (campo.tipo == QLatin1String("memo") || campo.tipo == QLatin1String("image"))
        m_y += 180;
    else if (campo.tipo == QLatin1String("list"))
        m_y += 130;
}

namespace {

// The fields of a collection being imported; their ids in the same order.
std::vector<qint32> scriviCampi(qint32 id, const std::vector<CampoImportato>& campi,
                                const MostraStatoFn& stato) {
    // Row by row with statements: a recordset on the whole table would read every field of
    // every collection once per imported table.
    std::vector<qint32> ids;
    // The name also serves as the label. The formula is stored empty, so no imported field is a
    // computed one and the imports need no pass over formulas.
    for (const CampoImportato& c : campi) {
        stato(QStringLiteral("Sto creando il campo: ") + c.nome);
        DatabaseCollezioni.Execute(
            QStringLiteral("insert into campi (id_collezione, nome, etichetta, tipo, [default], "
                           "formula, tooltip, special, required, tabindex, [left], [top], "
                           "[width], [height]) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, c.nome, c.nome, c.tipo, QString(), QString(), QString(), c.special, c.richiesto,
             c.tabindex, c.left, c.top, c.width, c.height});
        // Asked right after its own insert, before another row goes into campi. The ids keep the
        // order of the fields, which is how scriviRecord finds the field of each value.
        ids.push_back(UltimoIdInserito(QStringLiteral("campi")));
    }
    return ids;
}

void scriviRecord(const std::vector<qint32>& ids, const QStringList& r, qint64 n,
                  const QDate& oggi) {
    // Each field gets a row, with an empty text where the record is short, because AggiornaRecord
    // only updates rows and skips a field that has none. Values beyond the last field are ignored.
    for (size_t i = 0; i < ids.size(); ++i)
        DatabaseCollezioni.Execute(
            QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                           "numerorecord) values (?, ?, ?, ?, ?)"),
            {ids[i], qsizetype(i) < r.size() ? r[qsizetype(i)] : QString(), oggi, oggi, n});
}

} // namespace

// Takes records from prossimo until it returns false and numbers them from 1. The stato callback
// is called without a test, so it must be set. A result of -1 means that CreaCollezione gave no
// valid id, and nothing is kept then.
qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const ProssimoRecordFn& prossimo, const MostraStatoFn& stato) {
    dao::Transaction t(DatabaseCollezioni);
    stato(QStringLiteral("Sto Creando la collezione..."));
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id < 1)
        return -1;
    const std::vector<qint32> ids = scriviCampi(id, campi, stato);
    const QDate oggi = QDate::currentDate();
    qint64 n = 0;
    // The list is cleared between calls because a source may append to it, as the one in
    // ImportaTabellaVelmora does.
    for (QStringList r; prossimo(r); r.clear()) {
        stato(QStringLiteral("Sto inserendo il record ") + QString::number(++n));
        scriviRecord(ids, r, n, oggi);
    }
    t.Commit();
    stato(QStringLiteral("Inserimento Completato."));
    return id;
}

qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const std::vector<QStringList>& record,
                                 const MostraStatoFn& stato) {
    size_t i = 0;
    return ScriviCollezioneImportata(
        nome, descrizione, campi,
        [&](QStringList& r) {
            if (i >= record.size())
                return false;
            r = record[i++];
            return true;
        },
        stato);
}

// The block is at least 1 byte, since leggiBlocco takes an empty read as the end of the source.
// The limit on a line counts bytes in 8-bit text and 16-bit units in UTF-16.
LettoreRighe::LettoreRighe(QIODevice& sorgente, qsizetype massimo, qint64 blocco)
    : m_massimo(massimo), m_blocco(std::max<qint64>(1, blocco)) {
    m_lettura.Inizia(sorgente);
}

// The lengths are given because each pair holds a zero byte, at which a plain C string would end:
// CR is 0D 00 in little-endian and 00 0D in big-endian.
bool LettoreRighe::codaTroncata() const {
    // The line ends as the text encodes them.
    if (m_codifica == Codifica::Utf16LE)
        return m_lettura.CodaTroncata(QByteArrayView("\r\0", 2), QByteArrayView("\n\0", 2));
    if (m_codifica == Codifica::Utf16BE)
        return m_lettura.CodaTroncata(QByteArrayView("\0\r", 2), QByteArrayView("\0\n", 2));
    return m_lettura.CodaTroncata();
}

// Adds a block to the text not yet consumed; false means the source has ended, and later calls do
// not read again. What lies before m_inizio is dropped and m_inizio goes back to 0, so after a
// true result a caller's positions are void and only distances from m_inizio still hold. The
// encoding is settled once, on the first block.
bool LettoreRighe::leggiBlocco() {
    if (m_fine)
        return false;
    QByteArray blocco = m_lettura.Leggi(m_blocco);
    if (blocco.isEmpty()) {
        m_fine = true;
        return false;
    }
    if (m_codifica == Codifica::DaDecidere) {
        // The mark may come in pieces from a device that gives few bytes at a time.
        while (blocco.size() < 3) {
            const QByteArray altro = m_lettura.Leggi(3 - blocco.size());
            if (altro.isEmpty())
                break;
            blocco += altro;
        }
        if (blocco.startsWith("\xEF\xBB\xBF")) {
            m_codifica = Codifica::Utf8;
            // A block that held only the mark is empty from here on, yet the result stays true,
            // because the source may have more.
            blocco.remove(0, 3);
        } else if (blocco.startsWith("\xFF\xFE")) {
            m_codifica = Codifica::Utf16LE;
            blocco.remove(0, 2);
        } else if (blocco.startsWith("\xFE\xFF")) {
            m_codifica = Codifica::Utf16BE;
            blocco.remove(0, 2);
        } else {
            m_codifica = Codifica::OttoBit;
        }
    }
    if (m_codifica == Codifica::Utf16LE || m_codifica == Codifica::Utf16BE) {
        // A pair of bytes may be split between two blocks: of 5 bytes, four make two characters
        // and the fifth waits in m_dispari for the next block.
        const QByteArray dati = m_dispari + blocco;
        const qsizetype coppie = dati.size() / 2;
        m_dispari = dati.mid(coppie * 2);
        QString testo(coppie, Qt::Uninitialized);
        const bool le = m_codifica == Codifica::Utf16LE;
        for (qsizetype i = 0; i < coppie; ++i) {
            const auto a = static_cast<unsigned char>(dati[2 * i]);
            const auto b = static_cast<unsigned char>(dati[2 * i + 1]);
            testo[i] = QChar(le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
        }
        m_testo = m_testo.mid(m_inizio) + testo;
    } else {
        m_byte = m_byte.mid(m_inizio) + blocco;
    }
    m_inizio = 0;
    return true;
}

// Gives the next line without its end; CR, LF and CR LF each end one line. A file of "a", CR LF,
// "b" gives "a", "b" and then Fine, and a line end after "b" would add no empty line. TroppoLunga
// leaves m_inizio where it was, so the caller must stop there, as ImportaTestoDelimitato does.
LettoreRighe::Esito LettoreRighe::Prossima(QString& riga) {
    riga.clear();
    if (m_codifica == Codifica::DaDecidere && !leggiBlocco())
        return Esito::Fine;
    const bool sedici = m_codifica == Codifica::Utf16LE || m_codifica == Codifica::Utf16BE;
    qsizetype cercato = 0; // characters after m_inizio already known to hold no line end
    for (;;) {
        const qsizetype n = sedici ? m_testo.size() : m_byte.size();
        // The cast through unsigned char makes the byte E8 give 00E8; with a signed char it would
        // become FFE8.
        auto carattere = [&](qsizetype i) {
            return sedici ? m_testo[i].unicode() : char16_t(static_cast<unsigned char>(m_byte[i]));
        };
        qsizetype p = m_inizio + cercato;
        while (p < n && carattere(p) != '\r' && carattere(p) != '\n')
            ++p;
        if (p < n) {
            // A CR that ends the block: the next block tells whether an LF belongs to it.
            if (carattere(p) == '\r' && p + 1 == n && !m_fine) {
                // Keeping the distance to the CR saves scanning the line again once the block is
                // added. When no block follows, the CR alone ends the line.
                cercato = p - m_inizio;
                if (leggiBlocco())
                    continue;
            }
            ++m_numero;
            if (p - m_inizio > m_massimo)
                return Esito::TroppoLunga;
            riga = sedici ? m_testo.mid(m_inizio, p - m_inizio)
                          : testo::Decodifica(m_byte.mid(m_inizio, p - m_inizio));
            const qsizetype nn = sedici ? m_testo.size() : m_byte.size();
            m_inizio = p + 1;
            if (carattere(p) == '\r' && m_inizio < nn && carattere(m_inizio) == '\n')
                ++m_inizio;
            return Esito::Letta;
        }
        cercato = n - m_inizio;
        // Refused without waiting for its end, so a source with no line ends is not gathered whole
        // in memory.
        if (cercato > m_massimo) {
            ++m_numero;
            return Esito::TroppoLunga;
        }
        if (!leggiBlocco()) {
            if (m_inizio < n && codaTroncata()) {
                // Part of a line the file held when opened: not a line of its own.
                m_codaScartata = true;
                m_inizio = n;
            }
            if (m_inizio >= n)
                return Esito::Fine; // the end of the last line is no line of its own
            ++m_numero;
            riga = sedici ? m_testo.mid(m_inizio) : testo::Decodifica(m_byte.mid(m_inizio));
            m_inizio = n;
            return Esito::Letta;
        }
    }
}

// An invalid heading gives an empty table, and a record with more or fewer values than there are
// names is left out without notice. Lines have no practical limit, since the data is already in
// memory. QBuffer needs an array it may write to, hence the copy; the array and the buffer must
// outlive the reader that uses them.
TabellaTesto LeggiTabellaTesto(const QByteArray& dati, QChar separatore) {
    TabellaTesto t;
    QByteArray copia = dati;
    QBuffer b(&copia);
    b.open(QIODevice::ReadOnly);
    const qsizetype massimo = std::numeric_limits<qsizetype>::max();
    LettoreRighe lettore(b, massimo);
    RecordDelimitati record(separatore, massimo,
                            [&lettore](QString& r) { return lettore.Prossima(r); });
    QStringList intestazione;
    // One name is no table; an empty first line holds no field either.
    if (record.Prossimo(intestazione) != RecordDelimitati::Esito::Record ||
        !ErroreIntestazione(intestazione).isEmpty())
        return t;
    t.intestazione = intestazione;
    for (QStringList voci;
         record.Prossimo(voci, intestazione.size()) == RecordDelimitati::Esito::Record;)
        if (voci.size() == intestazione.size())
            t.record.push_back(voci);
    return t;
}

// An empty result means the names can be used. A single name is what a heading gives when it does
// not contain the chosen separator. The field number in the last message counts from 1.
QString ErroreIntestazione(const QStringList& nomi) {
    QString nonValido = QStringLiteral("Formato File non valido!");
    if (nomi.size() < 2)
        return nonValido;
    // As many fields as a template may give a collection: a wider file would make a
    // collection whose record window no one can use.
    if (nomi.size() > MassimoCampiModello)
        return QStringLiteral("La prima riga del file ha %1 colonne, ma una collezione può avere "
                              "al massimo %2 campi: il file non è stato importato e nessuna "
                              "collezione è stata creata.")
            .arg(QLocale().toString(qint64(nomi.size())), QLocale().toString(MassimoCampiModello));
    for (qsizetype i = 0; i < nomi.size(); ++i)
        for (const QChar c : nomi[i])
            if (c.category() == QChar::Other_Control)
                return nonValido +
                       QStringLiteral("\r\nIl nome del campo %1 della prima riga contiene "
                                      "caratteri di controllo: il file non è un testo "
                                      "delimitato leggibile.")
                           .arg(i + 1);
    return {};
}

namespace {

QString rigaTroppoLunga(qint64 riga) {
    return QStringLiteral("La riga %1 del file supera i %2 caratteri: il file non è stato "
                          "importato e nessuna collezione è stata creata.")
        .arg(riga)
        .arg(LettoreRighe::MassimoRiga);
}

QString erroreLettura(const QIODevice& sorgente) {
    return QStringLiteral("Errore nella lettura del file: %1. Nessuna collezione è stata creata.")
        .arg(sorgente.errorString());
}

} // namespace

// The names are read and checked before the transaction opens, so a refused heading never reaches
// the database. A later return before the commit drops the collection together with its fields and
// records.
EsitoImportazioneTesto ImportaTestoDelimitato(QIODevice& sorgente, QChar separatore,
                                              const QString& nome, const QString& descrizione,
                                              const MostraStatoFn& stato) {
    EsitoImportazioneTesto esito;
    LettoreRighe lettore(sorgente);
    RecordDelimitati record(separatore, LettoreRighe::MassimoRiga,
                            [&lettore](QString& r) { return lettore.Prossima(r); });
    QStringList nomi;
    switch (record.Prossimo(nomi)) {
    case RecordDelimitati::Esito::Record:
        break;
    case RecordDelimitati::Esito::Fine:
        esito.errore = QStringLiteral("Formato File non valido!\r\nIl file è vuoto.");
        return esito;
    case RecordDelimitati::Esito::TroppoLungo:
        esito.errore = rigaTroppoLunga(record.Riga());
        return esito;
    case RecordDelimitati::Esito::ErroreLettura:
        esito.errore = erroreLettura(sorgente);
        return esito;
    }
    esito.errore = ErroreIntestazione(nomi);
    if (!esito.errore.isEmpty())
        return esito;
    std::vector<CampoImportato> campi;
    DisposizioneCampi disposizione;
    for (const QString& n : nomi) {
        CampoImportato c;
        c.nome = n;
        c.tabindex = qint32(campi.size());
        disposizione.Colloca(c);
        campi.push_back(c);
    }
    dao::Transaction t(DatabaseCollezioni);
    stato(QStringLiteral("Sto Creando la collezione..."));
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id < 1) {
        esito.nomeOccupato = true;
        return esito;
    }
    const std::vector<qint32> ids = scriviCampi(id, campi, stato);
    const QDate oggi = QDate::currentDate();
    for (QStringList voci;;) {
        const RecordDelimitati::Esito e = record.Prossimo(voci, nomi.size());
        if (e == RecordDelimitati::Esito::Fine)
            break;
        if (e != RecordDelimitati::Esito::Record) {
            // Nothing is kept of a file that could not be read whole.
            esito.errore = e == RecordDelimitati::Esito::TroppoLungo
                               ? rigaTroppoLunga(record.Riga())
                               : erroreLettura(sorgente);
            // The records counted so far are dropped with the transaction, so the count goes back
            // to 0.
            esito.record = 0;
            return esito;
        }
        if (voci.isEmpty())
            continue; // an empty line
        // With three names, a record of two values is skipped and its line noted. Skipped records
        // take no number, so the stored ones run from 1 without gaps.
        if (voci.size() < nomi.size()) {
            esito.saltate.push_back(record.Riga());
            continue;
        }
        stato(QStringLiteral("Sto inserendo il record ") + QString::number(++esito.record));
        scriviRecord(ids, voci, esito.record, oggi);
    }
    t.Commit();
    // Set only after the commit, when the collection is really stored.
    esito.id = id;
    esito.avviso = lettore.Avviso();
    return esito;
}

// The words joined by "|" become the special setting of a list field, which ElementiLista splits.
// A table other than film and canzoni gets the last list.
QString GeneriDiTabella(const QString& tabella) {
    const QString t = tabella.toLower();
    if (t == QLatin1String("film"))
        // The main program's eleven film genres, so genres 8 to 10 keep a word.
        return QStringLiteral("Thriller|Commedia|Sentimentale|Drammatico|Storico|Avventura|Sexy|"
                              "Horror|Fantascienza|Guerra|Documentario");
    if (t == QLatin1String("canzoni"))
        return QStringLiteral("Pop|Rock|Dance|Classica|Blues|Rap|R&B|Altro");
    return QStringLiteral("Sparatutto|Simulazione|Arcade|Avventura|Strategico|Sport|Altro");
}

// The order of the tests matters. A text, memo or date column can only keep the default kind or
// become a memo, so giudizio and genere count only for other types, while immagine is a picture
// whatever its type. The special texts suit the functions that read them: LimitiSlider turns
// "1|10" into 1 and 10, and AdattaImmagine takes "true" as stretched.
CampoImportato CampoDaColonna(const dao::FieldDef& colonna, const QString& tabella) {
    CampoImportato c;
    c.nome = colonna.Name;
    const bool immagine = colonna.Name == QLatin1String("immagine");
    const bool testuale =
        colonna.Type == dao::dbText || colonna.Type == dao::dbMemo || colonna.Type == dao::dbDate;
    const QString minuscolo = colonna.Name.toLower();
    if (!immagine && testuale) {
        if (minuscolo == QLatin1String("note") || minuscolo == QLatin1String("trama") ||
            minuscolo == QLatin1String("riassunto"))
            c.tipo = QStringLiteral("memo");
    } else if (colonna.Name == QLatin1String("giudizio")) {
        c.tipo = QStringLiteral("slider");
        c.special = QStringLiteral("1|10");
    } else if (immagine) {
        c.tipo = QStringLiteral("image");
        c.special = QStringLiteral("true");
    } else if (colonna.Type == dao::dbBoolean) {
        c.tipo = QStringLiteral("checkbox");
    } else if (colonna.Name == QLatin1String("genere")) {
        c.tipo = QStringLiteral("list");
        c.special = GeneriDiTabella(tabella);
    }
    // These heights go with the steps in Colloca: 200 and 150 each leave 20 before the top of the
    // next field.
    if (c.tipo == QLatin1String("memo") || c.tipo == QLatin1String("image"))
        c.height = 200;
    else if (c.tipo == QLatin1String("list"))
        c.height = 150;
    return c;
}

QString NomeCollezioneLibero(const QString& nome) {
    // Asked of the database name by name (names compare there without regard to case), so
    // that an import of many tables does not read every collection once per table.
    auto occupato = [](const QString& n) {
        auto rs = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select count(*) from collezioni where nome=?"), {n});
        return rs->Fields(0).Value().toInt() > 0;
    };
    // The number is added to the original name each time: with "Film" and "Film1" taken the result
    // is "Film2", not "Film11".
    QString libero = nome;
    for (int i = 1; occupato(libero); ++i)
        libero = nome + QString::number(i);
    return libero;
}

// The two flags follow the DAO order: not exclusive, then read-only, as the import only reads the
// profile.
dao::Database ApriProfiloDaImportare(const QString& percorso, const QString& password) {
    return dao::DBEngine::OpenDatabase(percorso, false, true, StringaConnessione(password));
}

// Names that begin with msys belong to the engine's own system tables, which are not collections
// to import.
std::vector<dao::TableDef> SchemaProfilo(dao::Database& db) {
    std::vector<dao::TableDef> out;
    for (dao::TableDef& t : db.TableDefs())
        if (!t.Name.startsWith(QLatin1String("msys"), Qt::CaseInsensitive))
            out.push_back(std::move(t));
    return out;
}

QStringList TabelleProfilo(dao::Database& db) {
    QStringList out;
    for (const dao::TableDef& t : SchemaProfilo(db))
        out << t.Name;
    return out;
}

// Each table has its own transaction inside the outer one. A DaoError in a table keeps the tables
// before it and is raised again with the same number and the table's name; an exception of another
// kind is not caught, and the outer commit is then never reached. The fatta callback runs outside
// the try and before the final commit, so an error it raises is not reported as a failed table.
void ImportaTabelleVelmora(dao::Database& db, const std::vector<dao::TableDef>& schema,
                           const QStringList& tabelle, const MostraStatoFn& stato,
                           const std::function<void(const Collezione&)>& fatta) {
    dao::Transaction tutte(DatabaseCollezioni);
    for (const QString& t : tabelle) {
        Collezione c;
        try {
            c = ImportaTabellaVelmora(db, schema, t, stato);
        } catch (const dao::DaoError& e) {
            // This table was rolled back whole; the ones before it stay.
            tutte.Commit();
            throw dao::DaoError(e.Number(), QStringLiteral("Importazione della tabella %1 non "
                                                           "riuscita: %2")
                                                .arg(t, e.Description()));
        }
        fatta(c);
    }
    tutte.Commit();
}

Collezione ImportaTabellaVelmora(dao::Database& db, const QString& tabella,
                                 const MostraStatoFn& stato) {
    return ImportaTabellaVelmora(db, SchemaProfilo(db), tabella, stato);
}

Collezione ImportaTabellaVelmora(dao::Database& db, const std::vector<dao::TableDef>& schema,
                                 const QString& tabella, const MostraStatoFn& stato) {
    std::vector<dao::FieldDef> colonne;
    for (const dao::TableDef& t : schema)
        if (t.Name.compare(tabella, Qt::CaseInsensitive) == 0) {
            colonne = t.Fields;
            break;
        }
    std::vector<CampoImportato> campi;
    DisposizioneCampi disposizione;
    // The first and the last column are left out: of five columns, those at 1, 2 and 3 become
    // fields. Comparing i + 1 with the size avoids the wrap-around that size minus 1 would give on
    // an empty list.
    for (size_t i = 1; i + 1 < colonne.size(); ++i) {
        CampoImportato c = CampoDaColonna(colonne[i], tabella);
        c.tabindex = qint32(i);
        disposizione.Colloca(c);
        campi.push_back(c);
    }
    // Found beforehand so that importing the same table twice gives a second collection instead of
    // a name already in use.
    const QString nome = NomeCollezioneLibero(tabella);
    auto rs = db.OpenRecordset(QStringLiteral("select * from ") + dao::QuoteName(tabella));
    const qint32 id = ScriviCollezioneImportata(
        nome, nome + QStringLiteral(" Importati da Velmora"), campi,
        [&](QStringList& r) {
            if (rs->EOF())
                return false;
            // The bounds must match the loop that filled campi, because scriviRecord pairs values
            // and fields by position.
            for (size_t i = 1; i + 1 < colonne.size(); ++i)
                r << testoValore(rs->Fields(colonne[i].Name).Value());
            rs->MoveNext();
            return true;
        },
        stato);
    rs->Close();
    return {id, nome};
}
