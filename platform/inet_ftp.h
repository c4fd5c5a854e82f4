#pragma once
// FTP commands over libcurl, one at a time, for publishing a folder. Each command runs on
// a worker thread while its caller keeps the program's events running, so windows paint
// and close even while the server holds a reply; Cancel ends the command at once (its
// connections are shut down). The connection and login are kept from one command to the
// next.

#include <QIODevice>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace inet {

enum class FtpResult {
    None,      // nothing issued yet
    Complete,  // the server accepted the command
    Cancelled, // Cancel was called while the command ran
    Failed,    // no connection, a refused login or folder, an upload the server refused
    Busy,      // issued while the previous command still ran; nothing was done
    Refused,   // unusable input (no server, CR or LF in a name): nothing was sent
};

class Ftp {
public:
    Ftp();
    ~Ftp();
    Ftp(const Ftp&) = delete;
    Ftp& operator=(const Ftp&) = delete;

    // "host", "host:port", "ftp://host[:port][/folder]" or "ftps://..."; a folder in the
    // address comes before the one given to ChangeDir.
    void setServer(const QString& address);
    void setUserName(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }

    // Logs in when needed and makes the folder ("a/b", or "/a/b" from the server's root)
    // the one later files go to; "" keeps the account's start folder and sends no CWD.
    FtpResult ChangeDir(const QString& folder);
    // Uploads a local file under a bare remote name into the current folder.
    FtpResult Put(const QString& localFile, const QString& remoteName);
    // The same from an open device, from its position, no more than `size` bytes: a caller
    // that checked a file's bytes sends that very opening of it.
    FtpResult Put(QIODevice& source, qint64 size, const QString& remoteName);

    bool StillExecuting() const { return m_running; }
    void Cancel();

    FtpResult LastResult() const { return m_result; }
    long ResponseCode() const { return m_responseCode; }
    QString ErrorText() const { return m_error; }

    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void setStallTimeout(int seconds) { m_stallTimeout = seconds; }
    // Called while an upload runs with the bytes sent and the file's size.
    void setProgress(std::function<void(qint64, qint64)> progress) {
        m_progress = std::move(progress);
    }

    // A folder as URL path segments, each percent-encoded and followed by "/" ("%2F" first
    // for a folder from the server's root); ok turns false when the folder holds CR or LF.
    static QString EncodedPath(const QString& folder, bool* ok);

private:
    FtpResult run(const QString& folder, QIODevice* source, qint64 size, const QString& remoteName);
    static int onProgress(void* self, long long, long long, long long total, long long now);

    struct Prese;            // the command's open sockets, shut down by Cancel
    void* m_easy = nullptr;  // the curl handle
    void* m_multi = nullptr; // what runs it, keeping the connection from one command on
    std::shared_ptr<Prese> m_prese;
    QString m_scheme = QStringLiteral("ftp");
    QString m_host;
    int m_port = -1;
    QString m_basePath; // folder given in the address
    QString m_user;
    QString m_password;
    QString m_folder; // the folder set by the last ChangeDir
    bool m_running = false;
    std::atomic<bool> m_cancel = false;
    std::atomic<qint64> m_inviati = 0; // progress of the running upload, from the worker
    std::atomic<qint64> m_totale = 0;
    FtpResult m_result = FtpResult::None;
    long m_responseCode = 0;
    QString m_error;
    int m_connectTimeout = 30;
    int m_stallTimeout = 60;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace inet
