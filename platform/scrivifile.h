#pragma once
// Writing a file the program produces as a whole: either the new content is complete on
// disk, or an existing file stays exactly as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// False when the file could not be written in full.
bool ScriviFileIntero(const QString& percorso, const QByteArray& dati);

// The same for content made a piece at a time: the file is opened at the first piece (so
// nothing is touched when there is none), each piece starts on its way to the disk while
// the next one is made, and the file takes its place only at Concludi. Dropped without
// Concludi, it leaves an existing file as it was.
class FileInPezzi {
public:
    explicit FileInPezzi(const QString& percorso) : m_file(percorso) {}
    FileInPezzi(const FileInPezzi&) = delete;
    FileInPezzi& operator=(const FileInPezzi&) = delete;
    // False once a write has failed; the later pieces are dropped.
    bool Scrivi(QByteArrayView pezzo);
    // The whole file in place; false when any piece or the last step failed.
    bool Concludi();

private:
    bool apri();
    QSaveFile m_file;
    bool m_aperto = false;
    bool m_errore = false;
    qint64 m_scritti = 0;
};
