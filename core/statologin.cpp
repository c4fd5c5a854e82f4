/*
 * Holds the state of the login session and finds the program folder, which may mean creating a
 * per-user one and filling it with shipped files. InizializzaPercorsi has to run before
 * PercorsoProgramma is used, as it is empty until then; it leaves DatabaseCorrente alone.
 */
#include "core/statologin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString PercorsoProgramma;
QString FileUtenteCorrente;
QString PasswordUtenteCorrente;
dao::Database DatabaseCorrente;

namespace {

QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    return xdg.isEmpty() ? QDir::homePath() + "/.local/share" : xdg;
}

// Shipped files that a new per-user program folder starts with.
void copiaFileDistribuiti(const QString& from, const QString& to) {
    QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + fi.fileName();
        // Folders are walked recursively. A file is copied unless the target exists, it ends in
        // ".dat" as user databases do, or it is unreadable or executable.
        if (fi.isDir()) {
            QDir().mkpath(target);
            copiaFileDistribuiti(fi.filePath(), target);
        } else if (!QFileInfo::exists(target) && !fi.fileName().endsWith(".dat") &&
                   fi.isReadable() && !fi.isExecutable()) {
            QFile::copy(fi.filePath(), target);
        }
    }
}

} // namespace

QString CartellaProgramma() {
    QString folder = qEnvironmentVariable("VELMORA_HOME");
    if (folder.isEmpty()) {
        const QString exe = QCoreApplication::applicationDirPath();
        if (!exe.isEmpty() && QFileInfo(exe).isWritable()) {
            folder = exe;
        } else {
            folder = dataHome() + "/velmora";
            // Tested before mkpath, after which the folder would always seem old and get no files.
            const bool nuovo = !QFileInfo::exists(folder);
            QDir().mkpath(folder);
            if (nuovo && !exe.isEmpty())
                copiaFileDistribuiti(exe, folder);
        }
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // cleanPath drops a trailing "/" except for the root, which must not become "//".
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

void InizializzaPercorsi() {
    PercorsoProgramma = CartellaProgramma();
    FileUtenteCorrente.clear();
    PasswordUtenteCorrente.clear();
}
