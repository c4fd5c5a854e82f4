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
