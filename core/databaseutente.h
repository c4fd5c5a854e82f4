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
// that every profile gets at creation, and no tables but collection tables (a profile
// without collections yet holds none). Each table and index is exactly as this program makes
// it, constraints included, or as its first versions made collection tables, and the column
// kinds are exactly those of the tables there; no views or triggers. Another program's
// database, or a profile with a constraint or trigger added, is no profile: saves into it
// would fail or do what the program never asked.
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

// Whether anything stands under the name, a symbolic link leading nowhere included.
bool NomeOccupato(const QString& percorso);
// Gives the file a new name without ever replacing what stands there: a second link and
// the old name removed, or, where the file system has no links, a rename to a free name.
bool RinominaSenzaSostituire(const QString& da, const QString& a);
// Keeps a file set aside under the first free name of "<principale>.bak",
// "<principale>.bak.1", ... (a database is never deleted to make room); "" when none
// could be given.
QString ConservaComeBackup(const QString& file, const QString& principale);
// Puts right what a restore of the file stopped half-way (a crash, a kill) left beside
// it: a file that is missing while its previous copy is there gets it back; the copy of
// the backup being restored goes. A previous copy that differs from the file in its place
// is never deleted: it is kept as a backup beside it ("<file>.bak", or "<file>.bak.1", ...
// where that is taken) and its path returned ("" when none was kept). Run at start, before
// the file is opened.
QString RecuperaRipristinoInterrotto(const QString& file);
// The same for every profile ("*.dat") of the folder, before the profiles are listed; the
// names of the backups kept.
QStringList RecuperaRipristiniInterrotti(const QString& cartella);
// What the user is told of those backups at login ("" when none was kept).
QString MessaggioCataloghiConservati(const QStringList& conservati, const QString& cartella);
