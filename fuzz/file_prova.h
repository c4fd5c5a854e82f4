#pragma once
// Fuzz targets whose reader takes a file name: the input written to a file of a fixed name
// in a folder that lives as long as the process.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace fuzzprova {

inline QString FileConIByte(const QByteArray& dati, const QString& nome) {
    static QTemporaryDir dir;
    const QString percorso = dir.path() + QChar('/') + nome;
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dati) != dati.size())
        __builtin_trap();
    return percorso;
}

} // namespace fuzzprova
