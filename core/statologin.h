#pragma once
// Who is logged in: set by the login window, replaced only by a restore, held until the
// program ends. Never written to disk.

#include "platform/dao.h"

#include <QString>

// The program folder, always ending with "/" once set.
extern QString PercorsoProgramma;
// File name (no folder) of the logged-in user's database: the user name and ".dat";
// empty while nobody is logged in.
extern QString FileUtenteCorrente;
// The password exactly as typed in the login window.
extern QString PasswordUtenteCorrente;
// The logged-in user's open database.
extern dao::Database DatabaseCorrente;

// The program folder: $VELMORA_HOME when set, else the executable's folder when writable,
// else $XDG_DATA_HOME/velmora (created); always with a trailing "/".
QString CartellaProgramma();

// Sets the program folder and clears the user file and password.
void InizializzaPercorsi();
