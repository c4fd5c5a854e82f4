/*
 * Turns MP3 files into rows of the songs table. For each file the tag is read, its values are
 * chosen and one INSERT stores the row; when that is refused, the row goes through the shared
 * recordset column by column. Rows share a transaction that opens with the first file of a batch
 * and commits when the batch is full. Concludi has to be called at the end: it commits the last,
 * partly filled batch and refreshes the recordset.
 */
#include "music/mp3import.h"
#include "music/mp3tag.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "platform/dao.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <functional>
#include <stdexcept>

namespace {

// A column that refuses its value keeps the one the new row started with; the row is
// stored all the same.
void passaOltre(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const dao::DaoError&) {
    }
}

} // namespace

QString NomeBranoDaFile(const QString& file) {
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
    const QString nome = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    // The last four characters are dropped as dot and extension: "Song.mp3" gives "Song". A
    // shorter name stays whole.
    return nome.size() < 4 ? nome : nome.left(nome.size() - 4);
}

QString NotaFlussoMp3(const id3::TagMp3& tag) {
    // Built in one string: the import writes one note per file.
    QString nota;
    nota.reserve(128);
    // The break goes before every line but the first, so the note does not end with one. Bitrate
    // 128 and frequency 44100 give "BitRate: 128 Kbps." and, below it, "Frequenza: 44100 Hz.".
    const auto riga = [&nota](QLatin1String nome, const QString& valore, QLatin1String dopo = {}) {
        if (!nota.isEmpty())
            nota += QLatin1String("\r\n");
        nota += nome;
        nota += valore;
        nota += dopo;
    };
    if (tag.Bitrate > 0)
        riga(QLatin1String("BitRate: "), QString::number(tag.Bitrate), QLatin1String(" Kbps."));
    if (tag.Frequency > 0)
        riga(QLatin1String("Frequenza: "), QString::number(tag.Frequency), QLatin1String(" Hz."));
    // A file without an audio frame has no header values to report.
    if (tag.MPEGVersion > 0) {
        riga(QLatin1String("Versione Mpg: "), QString::number(tag.MPEGVersion));
        riga(QLatin1String("Layer: "), QString::number(tag.Layer));
        riga(QLatin1String("Copyright: "), TestoSiNo(tag.Copyright));
        riga(QLatin1String("Originale: "), TestoSiNo(tag.Original));
    }
    return nota;
}

CanzoneMp3 ValoriCanzone(const id3::TagMp3& tag, const QString& file, bool nomeDaFile,
                         int annoCorrente) {
    CanzoneMp3 c;
    QString genere;
    // Results 1 and 3 take the tag's fixed fields, with 4 characters for the year and 30 for the
    // others; 2 goes through the text frames; anything else leaves the texts empty for the
    // defaults below.
    switch (tag.HaveTag()) {
    case 1:
    case 3:
        c.anno = CampoId3v1(tag.Year, tag, QLatin1String("tyer"), 4);
        c.album = CampoId3v1(tag.Album, tag, QLatin1String("talb"), 30);
        c.artista = CampoId3v1(tag.Artist, tag, QLatin1String("tpe1"), 30);
        c.titolo = CampoId3v1(tag.Song, tag, QLatin1String("tit2"), 30);
        genere = tag.Genre.trimmed();
        break;
    case 2:
        // Frames are numbered from 1. When a name comes twice, the later frame replaces the
        // earlier one.
        for (int i = 1; i <= tag.TextFrameNum(); ++i) {
            const QString id = tag.TextFrameName(i).toLower();
            const QString testo = tag.TextFrame(i);
            if (id == QLatin1String("talb"))
                c.album = testo;
            else if (id == QLatin1String("tit2"))
                c.titolo = testo;
            else if (id == QLatin1String("tpe1"))
                c.artista = testo;
            else if (id == QLatin1String("tyer"))
                c.anno = testo;
            else if (id == QLatin1String("tcon"))
                genere = id3::TagMp3::DecodeTCON(testo);
        }
        break;
    default:
        genere = QStringLiteral("0");
        break;
    }
    if (c.anno.isEmpty())
        c.anno = QString::number(annoCorrente);
    c.genere = IndiceGenere(genere, colCanzoni);
    c.note = NotaFlussoMp3(tag);
    c.durata = tag.Length;
    c.filemp3 = file;
    // Title and artist are replaced together, so a file without a title loses the artist its tag
    // may name: "Song.mp3" gives "Song" for both.
    if (nomeDaFile || c.titolo.isEmpty()) {
        c.titolo = NomeBranoDaFile(file);
        c.artista = c.titolo;
    }
    return c;
}

std::optional<qint16> AnnoCanzone(const QString& anno) {
    // A plain year of digits, as nearly every tag holds, is read without the general parse.
    if (!anno.isEmpty() && anno.size() <= 4) {
        // Four digits reach 9999 at most, which fits a qint16. "1998" builds up as 1, 19, 199,
        // 1998.
        int n = 0;
        for (const QChar c : anno) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                // A negative value marks a character that is no digit and sends the text to the
                // general parse below.
                n = -1;
                break;
            }
            n = n * 10 + (c.unicode() - u'0');
        }
        if (n >= 0)
            return static_cast<qint16>(n);
    }
    const double v = ArrotondaPari(ValoreNumerico(anno));
    // Tested before the cast: a year of 40000 does not fit and gives no value, which the import
    // stores as null.
    if (v < -32768.0 || v > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(v);
}

// A text under six characters is minutes and seconds, although it is parsed as hours and minutes:
// "3:45" gives 3 * 60 + 45 = 225. A longer one has hours too: "1:02:03" gives 3723. Text that does
// not parse throws.
qint16 getSeconds(const QString& durata) {
    const bool breve = durata.size() < 6;
    const QTime t = QTime::fromString(durata.trimmed(),
                                      breve ? QStringLiteral("H:m") : QStringLiteral("H:m:s"));
    if (!t.isValid())
        throw std::invalid_argument("durata non valida");
    const int secondi =
        breve ? t.hour() * 60 + t.minute() : t.hour() * 3600 + t.minute() * 60 + t.second();
    // The largest duration that fits is 9:06:07, or 32767 seconds; 10:00:00 would be 36000 and
    // throws.
    if (secondi > 32767)
        throw std::invalid_argument("durata troppo lunga");
    return static_cast<qint16>(secondi);
}

QString TestoRicercaMp3(qint64 file, qint64 cartelle, const QString& cartella, qint64 byte) {
    // Folder and size go in with one arg call after the numbers, so a folder name holding "%4" is
    // not taken for a place marker.
    return QStringLiteral("%1 File trovati in %2 Directory\r\nDimensione dei file trovati in %3 = "
                          "%4 Bytes")
        .arg(file)
        .arg(cartelle + 1)
        .arg(cartella, QLocale().toString(byte));
}

namespace {

// The columns of an imported song, in the order they are set.
const char* const ColonneImportate[] = {
    "titolo",   "artista", "anno",     "durata", "filemp3", "data_inserimento",
    "giudizio", "genere",  "supporto", "album",  "autore",  "note"};

} // namespace

namespace {

// A column without a size of its own, or one the schema does not list, counts as having the
// default text size.
qsizetype lunghezzaColonna(const char* nome) {
    for (const dao::FieldDef& c : SchemaCollezione(colCanzoni))
        if (c.Name == QLatin1String(nome))
            return c.Size > 0 ? c.Size : dao::dbDefaultTextSize;
    return dao::dbDefaultTextSize;
}

} // namespace

// What is the same for every file is worked out once here: year, date, path limit and statement. A
// run that passes midnight keeps the date it began with.
ImportazioneMp3::ImportazioneMp3(bool nomeDaFile)
    : m_nomeDaFile(nomeDaFile), m_anno(QDate::currentDate().year()),
      m_lunghezzaPercorso(lunghezzaColonna("filemp3")), m_oggi(QDate::currentDate(), QTime(0, 0)) {
    // The position is taken before any row is added; Concludi returns to it.
    if (const dao::Recordset* rs = RecordsetCollezione(colCanzoni); rs && !rs->BOF() && !rs->EOF())
        m_segnalibro = rs->Bookmark();
    QStringList colonne, segni;
    // Names and question marks grow in the same loop, so their counts agree. The values are bound
    // to the marks and do not become part of the statement's text.
    for (const char* c : ColonneImportate) {
        colonne << dao::QuoteName(QLatin1String(c));
        segni << QStringLiteral("?");
    }
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(dao::QuoteName(NomeCollezione(colCanzoni)), colonne.join(QLatin1Char(',')),
                     segni.join(QLatin1Char(',')));
}

ImportazioneMp3::~ImportazioneMp3() = default;

EsitoMp3 ImportazioneMp3::AggiungiMP3(const QString& file) {
    // Refused rather than cut, since a shortened path would no longer lead to the file. Nothing
    // has been read or opened yet, and the file does not count towards the batch.
    if (file.size() > m_lunghezzaPercorso)
        return EsitoMp3::PercorsoTroppoLungo;
    m_tag.Filename = file;
    m_tag.Read(); // a file that cannot be read still gives a row named after it
    const CanzoneMp3 c = ValoriCanzone(m_tag, file, m_nomeDaFile, m_anno);
    const std::optional<qint16> anno = AnnoCanzone(c.anno);
    // The order must be that of ColonneImportate: both the INSERT and aggiungiPerColonna pair
    // value and column by position, so a change to one list needs the same change to the other.
    const QVariantList valori = {c.titolo,
                                 c.artista,
                                 anno ? QVariant(int{*anno}) : QVariant(),
                                 int{c.durata},
                                 c.filemp3,
                                 m_oggi,
                                 6,
                                 c.genere.toInt(),
                                 CodiceSupporto::Mp3,
                                 c.album,
                                 QString(),
                                 c.note};
    // Opened only when a row is about to be written, so a run that adds nothing opens no
    // transaction.
    if (!m_transazione)
        m_transazione = std::make_unique<dao::Transaction>(DatabaseCorrente);
    bool ok = true;
    // One statement for the whole row; only a row that some column refuses goes through the
    // recordset, where each column is tried on its own.
    try {
        DatabaseCorrente.Execute(m_sql, valori);
    } catch (const dao::DaoError&) {
        ok = aggiungiPerColonna(valori);
    }
    // Stays true once any row is stored; Concludi uses it to decide whether the recordset must be
    // read again.
    m_aggiunte = m_aggiunte || ok;
    // Refused rows count too, so a batch ends after FilePerTransazione files however they fared.
    if (++m_nelLotto >= FilePerTransazione) {
        m_transazione->Commit();
        m_transazione.reset();
        m_nelLotto = 0;
    }
    if (!ok)
        return EsitoMp3::NonInserito;
    if (m_tag.MPEGVersion == 0)
        return EsitoMp3::InseritoSenzaAudio;
    // Only the fields the row takes from the tag count (the comment is not imported).
    id3::Campi usati = id3::Campo::Album | id3::Campo::Anno | id3::Campo::Genere;
    // With names taken from the file, title and artist do not come from the tag, so a loss in them
    // does not make the row partial.
    if (!m_nomeDaFile)
        usati |= id3::Campo::Titolo | id3::Campo::Artista;
    return m_tag.CampiTralasciati() & usati ? EsitoMp3::InseritoInParte : EsitoMp3::Inserito;
}

bool ImportazioneMp3::aggiungiPerColonna(const QVariantList& valori) {
    dao::Recordset* rs = RecordsetCollezione(colCanzoni);
    // The recordset may not be open yet; the one opened here becomes the shared one that later
    // rows use too.
    if (!rs) {
        ImpostaRecordsetCollezione(colCanzoni,
                                   DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni)));
        rs = RecordsetCollezione(colCanzoni);
    }
    try {
        rs->AddNew();
        // A refused column is skipped and the loop goes on with the next; only a failure of AddNew
        // or Update loses the row.
        for (qsizetype i = 0; i < valori.size(); ++i)
            passaOltre([&] { rs->Fields(QLatin1String(ColonneImportate[i])) = valori[i]; });
        rs->Update();
        return true;
    } catch (const dao::DaoError&) {
        // Gives up the row that was begun, so the recordset is not left in the middle of an
        // addition; an error from this is ignored, as the row is already reported as not stored.
        passaOltre([rs] { rs->CancelUpdate(); });
        return false;
    }
}

void ImportazioneMp3::Concludi() {
    if (m_transazione) {
        m_transazione->Commit();
        m_transazione.reset();
        m_nelLotto = 0;
    }
    // The songs recordset is read again so that it holds the new rows, then put back on
    // the record it showed.
    if (!m_aggiunte && RecordsetCollezione(colCanzoni))
        return;
    // Also reached when nothing was added but no recordset was open, so one exists afterwards.
    ImpostaRecordsetCollezione(colCanzoni,
                               DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni)));
    // Fetched only after the replacement, since a pointer taken earlier would refer to the old
    // recordset.
    dao::Recordset* rs = RecordsetCollezione(colCanzoni);
    if (!m_segnalibro)
        return;
    try {
        // The bookmark comes from the earlier recordset; if the new one refuses it, the first
        // record is shown, and a failure of that move is ignored as well.
        rs->setBookmark(*m_segnalibro);
    } catch (const dao::DaoError&) {
        passaOltre([rs] { rs->MoveFirst(); });
    }
}
