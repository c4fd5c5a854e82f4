#pragma once
// The ".pls" playlist of the related-records list's song rows, and a row's text as the list
// copies it to the clipboard. A row holds its cells by column: the row's text, then
// sub-items 1, 2, ...; a cell the row lacks counts as empty.

#include <QString>
#include <QStringList>

#include <vector>

// "[playlist]"; for each row i from 1: "File<i>=" and sub-item 4 (the file), "Title<i>="
// and the row's text followed by " - " and sub-item 1 when that is not empty,
// "Length<i>=" and sub-item 3 (seconds); then "NumberOfEntries=<n>" and "Version=2". Every
// line ends with CR LF.
QString TestoPLS(const std::vector<QStringList>& righe);

// Writes TestoPLS to the file (UTF-8), replacing it as a whole; false when it cannot be
// written, and then an existing file stays as it was.
bool ScriviPLS(const QString& file, const std::vector<QStringList>& righe);

// One line per column: its caption, ": " and the row's cell, each line ended by CR LF.
QString TestoRigaAppunti(const QStringList& intestazioni, const QStringList& riga);
