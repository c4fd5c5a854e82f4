#pragma once
// Every test runs with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and
// VELMORA_HOME pointing into a fresh temporary folder, removed after the test.

#include <QString>

namespace testenv {

// The current test's temporary folder (no trailing slash).
QString root();
// The program folder the test runs with (VELMORA_HOME), created empty.
QString programFolder();
// The folder of the built programs, for tests that start them as processes.
QString builtProgramFolder();
// Writes a file under the test's folder (parents created) and returns its path.
QString writeFile(const QString& relativePath, const QByteArray& content);

} // namespace testenv
