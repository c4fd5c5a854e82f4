#pragma once
// Backup and restore of the collections database: a backup is a complete copy with the
// same key; a restore checks the copy first and keeps the old file until the copy opens.

#include <QString>

// Copies the open collections database to the file, replacing it.
void SalvaBackup(const QString& percorso);
// Why the file cannot stand in for the collections database (the message), or empty when
// it opens with the database key and holds the add-on's three tables.
QString VerificaBackup(const QString& percorso);
// Closes the database, puts the backup in its place and reopens it; when the backup does
// not open, the previous file comes back and is reopened, and the failure is raised.
void RipristinaBackup(const QString& percorso);
