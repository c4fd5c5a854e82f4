#pragma once
// The CD import: one new song per track of a disc's CDDB entry, written through the songs
// recordset, and optionally the disc's titles appended to the CD title cache.

#include <QString>

#include <functional>

// Appends the songs of the entry (the read reply) for the disc in the drive, in one
// transaction, and puts the songs recordset back where it was. statoLinea gets one line per
// song added. Database errors reach the caller with nothing stored.
void ImportaVoceCDDB(const QString& risposta, const QString& id, const QString& drive,
                     const std::function<void(const QString&)>& statoLinea);
