#pragma once
// A CUE/BIN image of an audio disc made by the test: the tracks start at the given frames
// (lead-in included), the lead-out at the given frame. The BIN file is sparse.

#include "support/testenv.h"

#include <QFile>
#include <QString>

#include <vector>

inline QString CreaImmagineCD(const std::vector<qint32>& inizi, qint32 leadOut,
                              const QString& nome = QStringLiteral("disco")) {
    QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\r\n").arg(nome);
    for (size_t i = 0; i < inizi.size(); ++i) {
        const qint32 f = inizi[i] - 150;
        cue += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:%4\r\n")
                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                   .arg(f / 4500, 2, 10, QLatin1Char('0'))
                   .arg(f / 75 % 60, 2, 10, QLatin1Char('0'))
                   .arg(f % 75, 2, 10, QLatin1Char('0'));
    }
    const QString bin = testenv::writeFile(QStringLiteral("cd/%1.bin").arg(nome), {});
    QFile(bin).resize(static_cast<qint64>(leadOut - 150) * 2352);
    return testenv::writeFile(QStringLiteral("cd/%1.cue").arg(nome), cue.toLatin1());
}

// Two tracks at 00:02:00 and 04:12:33, lead-out at 8:30:10: disc id 0b01fc02.
inline QString CreaDiscoDueTracce() {
    return CreaImmagineCD({150, 18933}, 8 * 4500 + 30 * 75 + 10);
}
