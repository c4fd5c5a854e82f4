/*
 * Lets a user's running programs detect one another and raise each other's windows through files
 * in a runtime folder. SingleInstance holds a lock file per program name. A WindowBeacon listens
 * on a local socket and writes its title in a file beside it; the search functions read those
 * files, probe the sockets and compare titles. Activation sends a short message that the beacon's
 * process turns into its callback when its Qt events run.
 */
#include "platform/instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace instance {

namespace {

QString beaconFolder() {
    QString f = RuntimeFolder() + "/beacons";
    QDir().mkpath(f);
    return f;
}

// Every live beacon: socket path and the title it announces. Files of beacons whose
// process is gone are removed on the way.
QList<QPair<QString, QString>> liveBeacons() {
    QList<QPair<QString, QString>> out;
    QDir dir(beaconFolder());
    for (const QString& name : dir.entryList({"*.title"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString title = QString::fromUtf8(f.readAll());
        f.close();
        // Cuts ".title", so "w1234-1.title" leads to the socket "w1234-1".
        const QString socket = dir.filePath(name.chopped(6));
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (!probe.waitForConnected(500)) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        probe.disconnectFromServer();
        out.append({socket, title});
    }
    return out;
}

bool matches(const QString& title, const QString& text, bool exact) {
    // Without this, an empty search text would match a window that has no title.
    if (title.isEmpty())
        return false;
    return exact ? title == text : title.contains(text, Qt::CaseSensitive);
}

} // namespace

QString RuntimeFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The user id in the fallback name keeps different users' folders apart under the shared
    // temporary folder.
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath() + QStringLiteral("/velmora-%1").arg(getuid());
    QString f = base + "/velmora";
    QDir().mkpath(f);
    return f;
}

SingleInstance::SingleInstance(const QString& program)
    : m_lock(std::make_unique<QLockFile>(RuntimeFolder() + "/" + program + ".lock")) {
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // Does not wait: a lock held elsewhere is reported at once.
    m_another = !m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

WindowBeacon::WindowBeacon(const QString& title, std::function<void()> activate, QObject* parent)
    : QObject(parent), m_title(title), m_activate(std::move(activate)),
      m_server(new QLocalServer(this)) {
    static int counter = 0;
    // The process id separates programs and the counter separates windows within one: the second
    // beacon of process 1234 is "w1234-2".
    m_socketName = beaconFolder() +
                   QStringLiteral("/w%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // A socket file left by a crashed process with the same id would make listen fail.
    QLocalServer::removeServer(m_socketName);
    m_server->listen(m_socketName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // liveBeacons connects without writing anything, so a probe does not trigger the
                // callback.
                if (s->readAll().contains("activate") && m_activate)
                    m_activate();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // Published only after listening starts; a scan that found the title without a live socket
    // would delete the file.
    publish();
}

WindowBeacon::~WindowBeacon() {
    m_server->close();
    QFile::remove(m_socketName + ".title");
}

void WindowBeacon::setTitle(const QString& title) {
    m_title = title;
    publish();
}

void WindowBeacon::publish() {
    QFile f(m_socketName + ".title");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(m_title.toUtf8());
}

bool FindWindowTitle(const QString& text, bool exact) {
    for (const auto& b : liveBeacons())
        if (matches(b.second, text, exact))
            return true;
    return false;
}

bool ActivateWindowTitle(const QString& text, bool exact) {
    for (const auto& b : liveBeacons()) {
        if (!matches(b.second, text, exact))
            continue;
        // The probe's connection is already closed, so a new one is needed; a beacon that vanished
        // meanwhile is skipped and the next match is tried.
        QLocalSocket s;
        s.connectToServer(b.first);
        if (!s.waitForConnected(1000))
            continue;
        s.write("activate\n");
        s.flush();
        // Pushes the bytes out without an event loop. The true result means the request was handed
        // over, not that the window was raised.
        s.waitForBytesWritten(1000);
        s.disconnectFromServer();
        return true;
    }
    return false;
}

} // namespace instance
