#pragma once
// A profile as the first versions of the program made it: a protected file with the engine's
// default 1024-byte pages, and a collection's table whose column checks call the record
// layer's function instead of being plain SQL (no index over the counter yet).

#include <QByteArray>
#include <QString>

namespace testenv {

// Writes such a profile, holding the postcards' table ("Cartoline") and its column kinds, to
// `percorso` (its folder made) under `chiave` (none when empty); false when it could not be
// written.
bool ScriviProfiloPrimeVersioni(const QString& percorso, const QByteArray& chiave);

} // namespace testenv
