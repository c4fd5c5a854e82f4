#pragma once
// Small text, file and folder procedures shared by the windows of both programs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The larger of two numbers (b when b > a).
qint32 MaggioreTra(qint32 a, qint32 b);

// The text up to, not including, its first NUL character.
QString TroncaAlNull(const QString& s);
// Cuts the caller's text itself before its first NUL character and returns it.
QString TroncaAlNullRif(QString& s);

// The low 16 bits of a 32-bit value read as a signed number (all bits set gives -1).
qint16 ParolaBassa(qint32 valore);

// A number of seconds as "3mim. 25sec.": the leading number of the text rounded half to
// even; the empty text for an empty argument.
QString FormattaDurata(const QString& secondi);

// A truth value as the user reads it: "Sì" or "No".
QString TestoSiNo(bool si);

// A message that names what a command left out: the heading, then the first five paths one
// a line, then "... e altre N." for the rest ("altri" where the things left out are files).
QString ElencoOmessi(const QString& intestazione, const QStringList& percorsi,
                     const QString& altri = QStringLiteral("altre"));

// File bytes as text: UTF-8 when valid, otherwise Windows-1252 (files made on Windows).
QString DecodificaTestoFile(const QByteArray& dati);

// Raised when an existing file cannot be opened or read.
class ErroreFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every line of a text file, each followed by CR LF (lines end at CR, CR LF or LF); the
// empty text when no file exists at the path. Throws ErroreFile when it cannot be read.
QString LeggiFileTesto(const QString& percorso);

// How many times the separator occurs in the line.
qint32 ContaOccorrenze(const QString& riga, const QString& separatore);

// Our stand-in for the Windows folder (where "cdplayer.ini" lives):
// $XDG_DATA_HOME/velmora/windows/, created when missing, always ending with "/".
QString CartellaWindows();

// Whether a file (not a folder) exists at the path, ignoring blanks around it.
bool FileEsiste(const QString& percorso);

// Appends to the list the full path of every file of the folder whose name matches the
// wildcard pattern ("*", "?"; letter case ignored; "*.*" matches every name), adding one
// to the file counter per match and one to the folder counter per subfolder met; with
// ricorsiva it goes on depth first into each subfolder, the folder's own matches first.
// Entries are taken in name order (letter case ignored). The folder gets a trailing "/"
// when it has none (the caller's variable too). Counters are only increased. Folders that
// cannot be read contribute nothing; a folder reached again through a link is not searched
// twice. Returns the total size in bytes of the files listed by this call.
qint64 CercaFileInCartella(QString& cartella, const QString& modello, qint64& contaFile,
                           qint64& contaCartelle, bool ricorsiva, QStringList& lista);
