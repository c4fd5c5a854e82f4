#pragma once
// One running copy per program and user, and finding/raising another program's window by
// its title: each window that wants to be found listens on a local socket and records its
// title in the runtime folder.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;

namespace instance {

// Holds the per-program, per-user lock for as long as it lives.
class SingleInstance {
public:
    explicit SingleInstance(const QString& program);
    ~SingleInstance();
    // True when another process of this program holds the lock.
    bool AnotherRunning() const { return m_another; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_another = false;
};

// Makes a window findable by title; the callback runs when another program asks it to
// come to the front.
class WindowBeacon : public QObject {
    Q_OBJECT
public:
    WindowBeacon(const QString& title, std::function<void()> activate, QObject* parent = nullptr);
    ~WindowBeacon() override;
    void setTitle(const QString& title);
    QString title() const { return m_title; }

private:
    void publish();
    QString m_title;
    QString m_socketName;
    std::function<void()> m_activate;
    QLocalServer* m_server;
};

// Whether a window of any of our programs is open with a title equal to the text (exact)
// or containing it; letter case is significant.
bool FindWindowTitle(const QString& text, bool exact);
// Asks that window to come to the front; false when none answered.
bool ActivateWindowTitle(const QString& text, bool exact);

// Folder for locks and beacons ($XDG_RUNTIME_DIR, else a folder under the config folder).
QString RuntimeFolder();

} // namespace instance
