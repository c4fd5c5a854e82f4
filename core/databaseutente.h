#pragma once
// A profile's database file: "<user>.dat" in the program folder, optionally keyed with
// the user's password.

#include "platform/dao.h"

#include <QString>
#include <QStringList>

// The locale part of every connect text.
inline const QString LocaleConnessione = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// The connect text for opening a profile: the locale part, ";pwd=" and the password.
QString StringaConnessione(const QString& password);

// Creates a new, empty profile database and closes it; false on any failure (an existing
// file is never touched).
bool CreaDatabaseUtente(const QString& path, const QString& password);

// Opens a profile database shared and read-write; raises dao::DaoError (3031 for a
// wrong password).
dao::Database ApriDatabaseUtente(const QString& path, const QString& password);

// The user name of a profile file name: the text before the first ".dat", in any letter
// case, since profile names compare without regard to case ("" when there is none).
QString NomeUtenteDaFile(const QString& fileName);

// Whether a new user name holds none of the characters a file name cannot hold.
bool NomeFileValido(const QString& name);

// Whether the file is a database kept without a key (it starts with the engine's plain
// header), so that no password protects it.
bool FileSenzaChiave(const QString& path);

// The engine's check of every page and index of an open database: false when it finds
// anything wrong or cannot read a page.
bool DatabaseIntegro(dao::Database& db);

// Whether an open database is laid out as a profile: the engine's table of column kinds
// that every profile gets at creation, and no tables but collection tables, each with
// exactly its own columns in order (a profile without collections yet holds none). Another
// program's database, even one that opens, is no profile: every save into it would fail.
bool StrutturaProfilo(dao::Database& db);

// The hidden files a restore keeps beside a profile while it replaces it: the checked copy
// of the backup that is renamed over the profile, and a link to (or copy of) the profile
// it replaces, kept until the restored file has opened.
QString FileCopiaRipristino(const QString& profilo);
QString FilePrecedenteRipristino(const QString& profilo);

// Keeps the file under its previous-copy name while a restore replaces it: a second link
// to it (instant, whatever its size), or a copy where the file system has no links.
bool ConservaPrecedente(const QString& file);
// Renames the file over the target in one step, replacing it.
bool RinominaSopra(const QString& da, const QString& a);

// Puts right what a restore of the file stopped half-way (a crash, a kill) left beside
// it: a file that is missing while its previous copy is there gets it back; the copy of
// the backup being restored goes, and so does a previous copy (kept as "<file>.bak" only
// where an older version's restore left one beside a new file and that name is free). Run
// at start, before the file is opened.
void RecuperaRipristinoInterrotto(const QString& file);
// The same for a profile, which never loses a catalogue: a previous copy that differs from
// the file in its place is kept as a backup beside it ("<file>.bak", or "<file>.bak.1", ...
// where that is taken) and its path returned ("" when none was kept).
QString RecuperaRipristinoProfilo(const QString& file);
// The same for every profile ("*.dat") of the folder, before the profiles are listed; the
// names of the backups kept.
QStringList RecuperaRipristiniInterrotti(const QString& cartella);
// What the user is told of those backups at login ("" when none was kept).
QString MessaggioCataloghiConservati(const QStringList& conservati, const QString& cartella);
