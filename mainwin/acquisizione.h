#pragma once
// Where a scanned picture waits and how it reaches the name the user chose.

#include <QString>

// The file each scan is written to first: "~scan.tmp" in the program folder.
QString FileScansioneTemporaneo();

// Moves the scanned picture to the chosen name, replacing a file already there in one step
// (no moment without either picture). True only when the picture is at the chosen name.
bool SpostaScansione(const QString& temporaneo, const QString& destinazione);
