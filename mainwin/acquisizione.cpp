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
        // Another file system: copy into a file beside the target, then rename it over; a
        // piece at a time, as a scan may be as large as a bitmap can be.
        QFile sorgente(temporaneo);
        QSaveFile copia(destinazione);
        if (!sorgente.open(QIODevice::ReadOnly) || !copia.open(QIODevice::WriteOnly))
            return false;
        QByteArray pezzo(1 << 20, Qt::Uninitialized);
        for (qint64 letti; (letti = sorgente.read(pezzo.data(), pezzo.size())) > 0;)
            if (copia.write(pezzo.constData(), letti) != letti)
                return false;
        if (!sorgente.atEnd() || !copia.commit())
            return false;
        sorgente.close();
        QFile::remove(temporaneo);
    }
    const QFileInfo fatto(destinazione);
    return fatto.isFile() && fatto.size() > 0;
}
