#pragma once
// Start of the main program: an empty command line leads to the login window, anything
// else (an MP3 file, a folder, or "OPEN") to the tag editor alone, without login.

#include <QString>
#include <QStringList>

#include <functional>

struct Avvio {
    std::function<void()> mostraLogin;
    std::function<void(const QString&)> editorTag;
};

// The text that follows the program's path: the arguments joined by single spaces.
QString RigaComando(const QStringList& argomenti);

void Main(const QString& rigaComando, const Avvio& avvio);
