#pragma once
// An outside file read no further than it reached when the reading began. A writer that
// keeps appending cannot make an import follow it without end, nor slip in what it wrote
// after the user chose the file; a file cut meanwhile ends the reading where its bytes end.
// Either is told, so that an import never reports part of a file as the whole of it.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

class LetturaLimitata {
public:
    // Takes the size the device holds from its position now. A device of no known size (a
    // pipe, a socket) is read as it comes, to its end.
    void Inizia(QIODevice& sorgente);
    // Up to `massimo` bytes, never past the size taken at the start; empty at the end.
    QByteArray Leggi(qint64 massimo);
    // The bytes to read (-1 when not known) and those read so far.
    qint64 Dimensione() const { return m_dimensione; }
    qint64 Letti() const { return m_letti; }
    // Known once Leggi has come to the end: whether the file had grown past the size taken
    // at the start, or ended before it (cut, or no longer readable).
    bool Cresciuto() const { return m_cresciuto; }
    bool Accorciato() const { return m_accorciato; }
    // Whether a last line that the bytes read leave without its end is only part of a line:
    // the file was cut, or it grew and what follows the bound goes on with that line. `cr`
    // and `lf` are the line ends as the text encodes them.
    bool CodaTroncata(QByteArrayView cr = "\r", QByteArrayView lf = "\n") const;
    // What the closing report says when the file changed while it was read ("" when it did
    // not): how much was read, and that a part-line at the end was left out when it was.
    QString Avviso(qint64 righe, bool codaScartata) const;
    // Copies what is left to read into `destinazione`, a block at a time; false when a write
    // failed. Whether the file changed meanwhile is then told by Cresciuto and Accorciato.
    bool CopiaIn(QIODevice& destinazione, qint64 blocco = qint64{1} << 20);

private:
    void fine();

    QIODevice* m_sorgente = nullptr;
    qint64 m_dimensione = -1;
    qint64 m_letti = 0;
    QByteArray m_seguito; // the first bytes past the bound, when the file grew
    bool m_finito = false;
    bool m_cresciuto = false;
    bool m_accorciato = false;
};

// Copies the file `da` to the new file `a` (refused when `a` exists) no further than `da`
// reached when opened: false when it could not be read or written, the copy then removed.
// `cambiato`, when given, tells whether `da` grew or was cut while it was copied.
bool CopiaFileLimitata(const QString& da, const QString& a, bool* cambiato = nullptr);

// How the opening of a file chosen from outside went.
enum class AperturaFileRegolare { Aperto, NonTrovato, NonLeggibile, NonRegolare };
// Opens a file chosen from outside for reading, without ever waiting on the open itself, and
// only when it is a regular file, a link followed: a FIFO would hold the open until a writer
// comes, and a device or a folder would feed a reading without end. `file` is left closed
// unless it answers Aperto; otherwise errno tells why the open failed.
AperturaFileRegolare ApriFileRegolare(const QString& percorso, QFile& file,
                                      QIODevice::OpenMode modo = QIODevice::ReadOnly);
