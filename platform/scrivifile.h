#pragma once
// Writing a file the program produces as a whole: either the new content is complete on
// disk, or an existing file stays exactly as it was.

#include <QByteArray>
#include <QString>

// False when the file could not be written in full.
bool ScriviFileIntero(const QString& percorso, const QByteArray& dati);
