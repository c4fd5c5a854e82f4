#pragma once
// Collection templates: a collection's structure (name, description, fields, no records)
// in a sections-and-keys file ".wzd", and new collections made from one.

#include "plus/modello.h"

#include <QString>

QString LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& file);
void ScriviValoreIni(const QString& sezione, const QString& chiave, const QString& valore,
                     const QString& file);

enum class EsitoModello { Scritto, TabellaNonTrovata, CampiNonTrovati };
// Writes the collection's template into the file, key by key.
EsitoModello EsportaModello(qint32 idCollezione, const QString& file);
// A new collection (name made unique) with the template's fields; id -1 when the file is
// missing or the collection could not be made.
Collezione CreaCollezioneDaModello(const QString& file);

// The program's "modelli" folder, made when missing.
QString CartellaModelli();
// Copies a template into the folder under a free name (the name, else 1name, 2name, ...);
// the copy's path, or empty when it failed.
QString CopiaModelloNellaCartella(const QString& file);
