#pragma once
// MP3 files into the songs collection: the values one file gives a song row, and the import
// of a list of files through the songs recordset, in one transaction per batch of files.

#include "platform/id3.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace dao {
class Recordset;
class Transaction;
} // namespace dao

// What one file gives its song row.
struct CanzoneMp3 {
    QString titolo, artista, album, anno, genere, note, filemp3;
    qint16 durata = 0;
};

// The file's name without its folder and without its last four characters (the whole name
// when it is shorter than that).
QString NomeBranoDaFile(const QString& file);

// The note of the stream values, one "name: value" line per value the tag reports.
QString NotaFlussoMp3(const id3::TagMp3& tag);

// The row values of a file already read into `tag`: the ID3v1 fields when that tag is
// there (trailing blanks dropped), else the ID3v2 frames, else none; the file name stands
// in for title and artist when there is no title or when nomeDaFile is set. An empty year
// becomes annoCorrente.
CanzoneMp3 ValoriCanzone(const id3::TagMp3& tag, const QString& file, bool nomeDaFile,
                         int annoCorrente);

// The year column's value: the leading number of the text (0 when there is none); nullopt
// when it does not fit a 16-bit integer, and the column then stays as a new row starts.
std::optional<qint16> AnnoCanzone(const QString& anno);

// A duration text as seconds: "m:ss" when shorter than 6 characters, else "h:mm:ss".
// Throws std::invalid_argument when the text is no time or the seconds exceed 32767.
qint16 getSeconds(const QString& durata);

// The scan's summary for the log.
QString TestoRicercaMp3(qint64 file, qint64 cartelle, const QString& cartella, qint64 byte);

// How one file's import ended.
enum class EsitoMp3 {
    Inserito,
    InseritoInParte,     // stored without the tag frames the reader left out (past its bounds)
    InseritoSenzaAudio,  // stored, but the file holds no MPEG audio the reader could find
    NonInserito,         // the database refused the row
    PercorsoTroppoLungo, // the path does not fit the song's file column: nothing stored
};

// One import run: adds one row per file to the songs table, commits every batch of files,
// and at the end leaves the songs recordset open (opening it when it was closed) on the
// record it showed, with the new rows at its end.
class ImportazioneMp3 {
public:
    static constexpr int FilePerTransazione = 1000;

    explicit ImportazioneMp3(bool nomeDaFile);
    ~ImportazioneMp3();
    ImportazioneMp3(const ImportazioneMp3&) = delete;
    ImportazioneMp3& operator=(const ImportazioneMp3&) = delete;

    // Reads the file and stores its song. A song whose path the file column cannot hold is
    // not stored at all: a row that has lost its file is no use.
    EsitoMp3 AggiungiMP3(const QString& file);
    // Commits what is pending and puts the songs recordset back on its record. Without it
    // the pending batch is rolled back.
    void Concludi();

private:
    // The row written column by column through the songs recordset: a column that refuses
    // its value stays as a new row starts.
    bool aggiungiPerColonna(const QVariantList& valori);

    bool m_nomeDaFile;
    id3::TagMp3 m_tag;
    std::optional<qint64> m_segnalibro;
    std::unique_ptr<dao::Transaction> m_transazione;
    int m_nelLotto = 0;
    bool m_aggiunte = false;
    int m_anno;
    qsizetype m_lunghezzaPercorso; // characters the file column holds
    QDateTime m_oggi;
    QString m_sql;
};
