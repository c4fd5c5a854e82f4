#pragma once
// Picture files of a folder, and of its subfolders when asked, as records of the pictures
// collection.

#include "exchange/importarecord.h"

#include <QDateTime>
#include <QStringList>

// The search patterns of a file-type choice: 0 and 1 (any type) give every picture type
// in the order BMP, JPG, GIF, WMF; 2 to 5 one of them.
QStringList ModelliImmagini(int tipo);

// Every matching file, pattern by pattern; within a pattern the folder's own files come
// before those of its subfolders. Letter case of names is ignored.
QStringList CercaImmagini(const QString& cartella, const QStringList& modelli, bool sottocartelle);

// The file name without its folder and without its last four characters (".jpg").
QString TitoloImmagine(const QString& percorso);

RecordImport RecordImmagine(const QString& percorso, const QDateTime& oggi);

// The records of the files found, in order. A path longer than the column that keeps it is
// not stored at all (a picture record without its file is worth nothing) and is noted as
// "Non inserito: <file> (percorso troppo lungo)".
class LettoreImmagini {
public:
    LettoreImmagini(QStringList percorsi, int lunghezzaPercorso, const QDateTime& oggi);
    bool Prossimo(RecordImport& record);
    // Files handed out or passed over so far, and the place of the last one, from 1.
    qint64 Posizione() const { return m_pos; }
    qint64 Totale() const { return m_percorsi.size(); }
    const Resoconto& Scarti() const { return m_scarti; }

private:
    QStringList m_percorsi;
    int m_lunghezza;
    QDateTime m_oggi;
    qint64 m_pos = 0;
    Resoconto m_scarti;
};
