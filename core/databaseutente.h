#pragma once
// A profile's database file: "<user>.dat" in the program folder, optionally keyed with
// the user's password.

#include "platform/dao.h"

#include <QString>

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
