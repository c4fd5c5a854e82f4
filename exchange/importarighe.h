#pragma once
// Lines of an imported text file, one at a time. A file is streamed in blocks, so an import
// holds one line in memory whatever the file's length; each line is decoded on its own
// (UTF-8, else Windows-1252) and ends at CR, CR LF or LF.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Where the importers take their lines from.
class SorgenteRighe {
public:
    virtual ~SorgenteRighe() = default;
    // The next line without its end; false at the end of the text. The end that closes
    // the last line gives no empty line after it.
    virtual bool Prossima(QString& riga) = 0;
};

// The lines of a text already in memory.
class RigheDaTesto : public SorgenteRighe {
public:
    explicit RigheDaTesto(QString testo) : m_testo(std::move(testo)) {}
    bool Prossima(QString& riga) override;

private:
    QString m_testo;
    qsizetype m_pos = 0;
};

// The lines of a file, read in blocks.
class RigheDaFile : public SorgenteRighe {
public:
    // Opens the file; Aperto() tells whether it could be read.
    explicit RigheDaFile(const QString& percorso);
    bool Aperto() const { return m_aperto; }
    bool Prossima(QString& riga) override;
    // Bytes of the file, and bytes consumed so far, for a progress bar.
    qint64 Dimensione() const { return m_dimensione; }
    qint64 Letti() const { return m_letti; }

private:
    bool riempi();

    QFile m_file;
    bool m_aperto = false;
    qint64 m_dimensione = 0;
    qint64 m_letti = 0;
    QByteArray m_blocco;
    qsizetype m_pos = 0;
    bool m_fine = false;
};

// A line split at every occurrence of the separator, nothing trimmed and no quotes
// recognised: n separators give n + 1 values, an empty line none.
QStringList DividiRiga(const QString& riga, QChar separatore);
