#pragma once
// What the tag editor shows of a file's tags, and the small rules of its boxes.

#include "platform/id3.h"

#include <QString>
#include <QStringList>

// The texts of the editor's boxes for a file already read.
struct VistaTag {
    QString titolo, artista, album, anno, traccia, commento, genere;
    QString codificatore, copyright, artistaOrig, durata, originale;
};

// A tag field as shown and stored: without the blanks that pad it to its width.
QString SenzaBlanchiFinali(const QString& s);

// An ID3v1 field (trailing blanks dropped), or the text of the file's first frame `id`
// (lower case) where the field holds only what saving that text left of it (converted to
// Windows-1252 and cut to `larghezza`): a save changes nothing of what is shown or imported.
QString CampoId3v1(const QString& v1, const id3::TagMp3& tag, QLatin1String id, int larghezza);

// ID3v1 fields win where the file has that tag (title, artist, album and year trimmed at the
// end, the comment as stored) unless they only project the frames' text (a track number,
// the leading number of the track frame); ID3v2 frames fill what it lacks, or everything in
// a file with only that tag; encoder, original artist and copyright text come from frames
// only.
VistaTag VistaDaTag(const id3::TagMp3& tag);

// Seconds as minutes (at least two digits) and seconds: 215 gives "03:35".
QString DurataTag(int secondi);

// "[nessuno]" and the genre names in the order of the editor's list.
const QStringList& VociGenereEditor();

// The folder and a file name joined by one "/" (a folder ending in "/" gets no second).
QString UnisciPercorso(const QString& cartella, const QString& nome);

// The "*.mp3" files of a folder (not hidden), sorted by name, without subfolders.
QStringList FileMp3Cartella(const QString& cartella);
