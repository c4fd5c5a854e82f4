#pragma once
// Text read from files and peers comes in one of two encodings: UTF-8, or the Windows
// code page that files made on Windows use. Every reader decodes through here.

#include <QByteArray>
#include <QString>

namespace testo {

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), otherwise
// Windows-1252 byte by byte.
QString Decodifica(const QByteArray& dati);

// Windows-1252 byte by byte (0x81, 0x8D, 0x8F, 0x90 and 0x9D, unassigned there, keep
// their Latin-1 code points).
QString DecodificaCp1252(const QByteArray& dati);

} // namespace testo
