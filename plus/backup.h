#pragma once
// Backup and restore of the collections database: a backup is a complete copy with the
// same key; a restore checks the copy first and keeps the old file until the copy opens.

#include <QString>

// Copies the open collections database to the file, replacing it; the open database itself
// is refused (raises).
void SalvaBackup(const QString& percorso);
// Why the file cannot stand in for the collections database (the message), or empty when
// it opens with the database key, holds the add-on's three tables with their columns and
// passes the engine's check of every page.
QString VerificaBackup(const QString& percorso);
// Checks a copy of the backup, closes the database, renames the copy over it in one step
// and reopens it; when it does not open, the previous file comes back and is reopened,
// and the failure is raised. A file that fails the check changes nothing (raises).
void RipristinaBackup(const QString& percorso);
// Puts right what a restore stopped half-way left beside the collections database (run at
// start, before the database is opened).
void RecuperaRipristinoCollezioni();
