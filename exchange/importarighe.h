#pragma once
// Lines of an imported text file, one at a time. A file is streamed in blocks, so an import
// holds one line in memory whatever the file's length; each line is decoded on its own
// (UTF-8, else Windows-1252) and ends at CR, CR LF or LF. A line longer than
// LunghezzaMassimaRiga is passed over whole and flagged, so that one endless line cannot take
// the machine's memory. A file is read only as far as it reached when it was opened.

#include "core/letturalimitata.h"
#include "core/recorddelimitati.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Bytes (characters for a text in memory) a line may hold.
constexpr qint64 LunghezzaMassimaRiga = qint64{8} * 1024 * 1024;
// The bound in megabytes, as messages give it.
constexpr qint64 MegabyteMassimiRiga = LunghezzaMassimaRiga / (qint64{1024} * 1024);

// Where the importers take their lines from.
class SorgenteRighe {
public:
    virtual ~SorgenteRighe() = default;
    // The next line without its end; false at the end of the text. The end that closes
    // the last line gives no empty line after it. A line over the bound comes back empty,
    // with TroppoLunga() true.
    virtual bool Prossima(QString& riga) = 0;
    // The number of the line Prossima gave last, from 1.
    qint64 Numero() const { return m_numero; }
    // Whether that line was over the bound (its text was dropped).
    bool TroppoLunga() const { return m_troppoLunga; }
    // The bound on a line's length.
    qint64 Massimo() const { return m_massimo; }

protected:
    explicit SorgenteRighe(qint64 massimo) : m_massimo(massimo) {}
    qint64 m_massimo;
    qint64 m_numero = 0;
    bool m_troppoLunga = false;
};

// The lines of a text already in memory.
class RigheDaTesto : public SorgenteRighe {
public:
    explicit RigheDaTesto(QString testo, qint64 massimo = LunghezzaMassimaRiga)
        : SorgenteRighe(massimo), m_testo(std::move(testo)) {}
    bool Prossima(QString& riga) override;

private:
    QString m_testo;
    qsizetype m_pos = 0;
};

// The lines of a file, read in blocks, no further than the size it had when it was opened:
// what a writer appends meanwhile is not read, and a file cut meanwhile ends where its bytes
// end. A last line left without its end by either change is a part-line and is not given.
class RigheDaFile : public SorgenteRighe {
public:
    enum class Apertura { Aperto, NonTrovato, NonLeggibile, NonUnFile };

    // Opens the file without waiting on it: a pipe, a device or a folder is refused rather
    // than read, so that a name that blocks on open cannot hang the import. Aperto() tells
    // whether it could be read, Motivo() why not. `blocco` is the size of each read.
    explicit RigheDaFile(const QString& percorso, qint64 massimo = LunghezzaMassimaRiga,
                         qint64 blocco = qint64{64} * 1024);
    bool Aperto() const { return m_stato == Apertura::Aperto; }
    Apertura Stato() const { return m_stato; }
    // Why the file could not be read, as a message says it ("" when it was).
    QString Motivo() const;
    bool Prossima(QString& riga) override;
    // Bytes of the file, and bytes consumed so far, for a progress bar.
    qint64 Dimensione() const { return m_dimensione; }
    qint64 Letti() const { return m_letti; }
    // Once the lines are read to the end: what the closing report says when the file grew or
    // was cut while it was read ("" when it did not).
    QString Avviso() const { return m_lettura.Avviso(m_numero, m_codaScartata); }
    // Whether the file grew or was cut while it was read (known once read to the end).
    bool Cambiato() const { return m_lettura.Cresciuto() || m_lettura.Accorciato(); }

private:
    bool riempi();

    QFile m_file;
    LetturaLimitata m_lettura;
    Apertura m_stato = Apertura::NonTrovato;
    qint64 m_bloccoLettura;
    qint64 m_dimensione = 0;
    qint64 m_letti = 0;
    QByteArray m_blocco;
    qsizetype m_pos = 0;
    bool m_fine = false;
    bool m_codaScartata = false;
};

// The records of a delimited file made of these lines, quoted values read as spreadsheets
// write them; a quoted value may run as far as a line may.
RecordDelimitati RecordDaRighe(SorgenteRighe& righe, QChar separatore);
