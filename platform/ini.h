#pragma once
// Sections-and-keys text files read and written one key at a time, with the rules of the
// Windows private profile functions: names compare without regard to case, a missing file,
// section or key reads as the default, and a write creates what is missing and replaces a
// key's value in place.

#include <QString>

namespace ini {

// The key's value with blanks around it removed (and one pair of enclosing quotes), cut to
// at most `massimo` characters; the default when the file, section or key is missing.
QString GetPrivateProfileString(const QString& sezione, const QString& chiave,
                                const QString& predefinito, const QString& file, int massimo = 254);
// Writes the key (line breaks in the value become blanks, so a value stays one line);
// false when the file cannot be written.
bool WritePrivateProfileString(const QString& sezione, const QString& chiave, const QString& valore,
                               const QString& file);

// The section a header line names, or a null text when the line is no header.
QString SezioneDi(const QString& riga);

} // namespace ini
