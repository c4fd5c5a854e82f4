#pragma once
// Every test runs with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and
// VELMORA_HOME pointing into a fresh temporary folder, removed after the test.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QProcess;

namespace testenv {

// The current test's temporary folder (no trailing slash).
QString root();
// The program folder the test runs with (VELMORA_HOME), created empty.
QString programFolder();
// The folder of the built programs, for tests that start them as processes.
QString builtProgramFolder();
// Writes a file under the test's folder (parents created) and returns its path.
QString writeFile(const QString& relativePath, const QByteArray& content);
// `quante` lines made from `modello`, with "%1" in it standing for the numbers from `da` on.
QByteArray righeNumerate(const char* modello, int da, int quante);
// A copy of a file under the test's folder with `quanti` bytes turned over from its middle
// on: pages the engine reads as damaged, in a file that still opens ("" if unreadable).
QString copiaDanneggiata(const QString& sorgente, const QString& relativo, int quanti);

// The generous deadline of every wait for an event in the tests: a loaded machine may take
// many seconds for what takes milliseconds on a quiet one.
inline constexpr int kAttesa = 60000;
// Reads the process's standard output until it holds the mark, the process ends or the
// deadline passes, and returns what was read (check it for the mark).
QByteArray attendiUscita(QProcess& p, const QByteArray& segno, int millisecondi = kAttesa);
// Checks the condition, with this thread's events running in between, until it holds or the
// deadline passes; true when it held.
bool attendi(const std::function<bool()>& condizione, int millisecondi = kAttesa);
// Starts this test program again as a child that runs only the disabled test `test`
// ("Suite.DISABLED_Name"), with the variables added to its environment; true once started.
bool avviaFiglio(QProcess& p, const QString& test,
                 const std::vector<std::pair<QString, QString>>& variabili);

} // namespace testenv
