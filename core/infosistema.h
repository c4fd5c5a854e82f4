#pragma once
// What the about box needs outside its window: single registry values read as text, and
// the system-information program that the registry names.

#include "platform/registry.h"

#include <QString>

// Reads one value: a string comes back as it is stored, a 32-bit number as its decimal
// text; another type leaves the result as it was. False with an empty result when the key
// or the value is missing or the value does not fit 1024 bytes.
bool GetKeyValue(registry::Hive radice, const QString& chiave, const QString& nomeValore,
                 QString& risultato);

// The system-information program: the path the registry gives for it, else the program
// file in the folder it gives, else the desktop's own one found on PATH (KDE, GNOME, Xfce,
// HardInfo); "" when none is known. A path from the first entry is returned even when no
// file is there, so that the others are not consulted.
QString ProgrammaInfoSistema();

// Starts the system-information program detached; false when it is unknown or cannot start.
bool AvviaInfoSistema();
