#pragma once
// The import commands of the main window: the delimited-file wizard, the address book, the
// CD player list and picture folders. Each shows what it needs, writes its records in one
// transaction and reports a failure in a message box; none raises to the caller.

#include <QString>

class QWidget;

// The three-step wizard; the collection imported into (1..12), or 0 when it ended before
// one was chosen.
int ImportaArchivioDaFile(QWidget* proprietario);

// The address-book command: instructions, file choice, then ImportaRubricaWin.
void ImportaRubricaComando(QWidget* proprietario);
// Adds the contacts of an address book exported as text to the address-book collection.
void ImportaRubricaWin(const QString& percorso);

// Adds the named tracks of the CD player list to the songs collection (whose table exists).
void ImportaCDPlayer();

// The picture folder import; the pictures collection's index when records were written
// or the collection was shown, 0 otherwise.
int ImportaImmagini(QWidget* proprietario);
