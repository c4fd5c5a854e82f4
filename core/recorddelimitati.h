#pragma once
// The records of a delimited text as spreadsheets and database programs write it: values
// split at the separator, where a value that begins with a double quote runs to its closing
// quote. The quotes around such a value are dropped, two quotes in a row inside it are one,
// and a separator or a line break inside it belongs to the value (a break is kept as CR LF,
// as memos hold it), so one record may span several lines. A value that begins otherwise is
// taken as it stands, quotes and all. So is a quoted one whose closing quote is followed by
// anything but the separator or the line's end, or that does not close within the bound
// (nor before the end of the file): such a value ends at the next separator of its own line,
// as if nothing were quoted, and the lines after it are read again as records of their own,
// so that a stray quote never takes the rest of a file with it.

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

// What a reader of lines gives for each line.
enum class EsitoRiga { Letta, Fine, TroppoLunga, ErroreLettura };

class RecordDelimitati {
public:
    // Gives the next line without its end (a line holds no CR or LF); a line over the
    // reader's bound is TroppoLunga, its text dropped.
    using Sorgente = std::function<EsitoRiga(QString& riga)>;
    // `massimo`: the characters a quoted value may run over, counted from its record's start.
    RecordDelimitati(QChar separatore, qsizetype massimo, Sorgente sorgente);

    enum class Esito { Record, Fine, TroppoLungo, ErroreLettura };
    // The next record's values, no more than `quanti` of them kept: the others are read past,
    // so a list shorter than `quanti` tells a record with fewer values. An empty line is a
    // record without values; a line over the bound is TroppoLungo. A read error while a
    // quoted value looked for its end is ErroreLettura.
    Esito Prossimo(QStringList& valori, qsizetype quanti = std::numeric_limits<qsizetype>::max());
    // The line the last record began on, from 1.
    qint64 Riga() const { return m_riga; }

private:
    bool leggi();
    bool virgolettato(qsizetype inizio, QString& valore, qsizetype& dopo, qint64& aCapo);

    QChar m_separatore;
    qsizetype m_massimo;
    Sorgente m_sorgente;
    QString m_letta;
    // Lines read and not yet used, each followed by LF: a record is read from here, and what
    // a quoted value read ahead stays here for the records after it.
    QString m_attesa;
    qsizetype m_pos = 0;         // where the unused lines begin
    qint64 m_prossima = 1;       // the number of the line at m_pos
    bool m_lungaInFondo = false; // the last line held is over the bound (held empty)
    bool m_fine = false;
    bool m_errore = false;
    qint64 m_riga = 0;
};
