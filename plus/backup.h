#pragma once
// Backup and restore of the collections database: a backup is a complete copy with the
// same key; a restore checks the copy first and keeps the old file until the copy opens.

#include <QString>
#include <QStringList>

// Copies the open collections database to the file, replacing it; the open database itself
// is refused (raises).
void SalvaBackup(const QString& percorso);
// Why the file cannot stand in for the collections database (the message), or empty when
// it is a regular file that opens with the database key, holds the add-on's three tables
// with their columns and passes the engine's check of every page.
QString VerificaBackup(const QString& percorso);
// Checks a copy of the backup, closes the database, renames the copy over it in one step
// and reopens it; when it does not open, the previous file comes back and is reopened,
// and the failure is raised. A file that fails the check changes nothing (raises). When
// the database's name is a symbolic link, the file it leads to is replaced and the link
// stays.
void RipristinaBackup(const QString& percorso);
// Puts right what a restore stopped half-way left beside the collections database (run at
// start, before the database is opened). A database found set aside while another one is
// in place is never deleted: it is kept under a free name, which is returned so that the
// start can tell the user (empty when nothing was kept).
QStringList RecuperaRipristinoCollezioni();
