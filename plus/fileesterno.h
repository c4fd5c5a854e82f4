#pragma once
// Files chosen by the user to read from (imports, templates): opened without ever waiting
// on the open itself, and only when they are regular files. A FIFO, a device or a folder
// would hang the program or feed it without end.

#include <QFile>
#include <QString>

#include <memory>

struct FileEsterno {
    std::unique_ptr<QFile> file; // open for reading; null when refused
    QString errore;              // why it was refused (a message for the user)
};

FileEsterno ApriFileEsterno(const QString& percorso);
