#include "mainwin/acquisizione.h"

#include "core/statologin.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

QString FileScansioneTemporaneo() {
    return PercorsoProgramma + QStringLiteral("~scan.tmp");
}

bool SpostaScansione(const QString& temporaneo, const QString& destinazione) {
    if (destinazione.isEmpty() || !QFileInfo(temporaneo).isFile())
        return false;
    const QByteArray da = QFile::encodeName(temporaneo), a = QFile::encodeName(destinazione);
    if (std::rename(da.constData(), a.constData()) != 0) {
        // Another file system: copy into a file beside the target, then rename it over.
        QFile sorgente(temporaneo);
        QSaveFile copia(destinazione);
        if (!sorgente.open(QIODevice::ReadOnly) || !copia.open(QIODevice::WriteOnly))
            return false;
        const QByteArray dati = sorgente.readAll();
        if (copia.write(dati) != dati.size() || !copia.commit())
            return false;
        sorgente.close();
        QFile::remove(temporaneo);
    }
    const QFileInfo fatto(destinazione);
    return fatto.isFile() && fatto.size() > 0;
}
