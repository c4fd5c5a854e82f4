#pragma once
// Synchronous HTTP reads over libcurl. A call blocks its caller but keeps the program's
// events running while it waits, so windows stay drawn and a window can cancel its own
// transfer (Cancel from an event handler makes the waiting call return).

#include <QByteArray>
#include <QString>

#include <functional>

namespace inet {

enum class Result {
    None,      // nothing transferred yet
    Complete,  // the whole body arrived with a success status
    Cancelled, // Cancel was called while the transfer ran
    Failed,    // no connection, an error status, a cut or short body, a refused address
};

// Only well-formed http:// and https:// addresses with a host are fetched.
bool IsHttpUrl(const QString& url);

class Inet {
public:
    Inet();
    ~Inet();
    Inet(const Inet&) = delete;
    Inet& operator=(const Inet&) = delete;

    // Reads the whole body of an http or https address (redirects followed, to http or
    // https only). Returns the body when the transfer is complete, an empty array otherwise;
    // LastResult tells which.
    QByteArray OpenURL(const QString& url);
    // The same body as text: UTF-8, or Windows-1252 where it is not valid UTF-8.
    QString OpenURLText(const QString& url);

    bool StillExecuting() const { return m_running; }
    // Stops the running transfer; the waiting OpenURL returns with Result::Cancelled.
    void Cancel();

    Result LastResult() const { return m_result; }
    long ResponseCode() const { return m_responseCode; }
    QString ErrorText() const { return m_error; }

    // Seconds allowed to connect, and to go without receiving anything (0: no limit).
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void setStallTimeout(int seconds) { m_stallTimeout = seconds; }
    // Largest body accepted (0: no limit); a larger one fails the transfer. This and the
    // other settings take effect from the next OpenURL.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // Time the whole transfer may take, in milliseconds (0: no limit); past it, it fails.
    void setDeadline(qint64 milliseconds) { m_deadline = milliseconds; }
    // Called while the transfer runs with the bytes received and announced (0: unknown).
    void setProgress(std::function<void(qint64, qint64)> progress) {
        m_progress = std::move(progress);
    }

private:
    static size_t onData(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, long long total, long long now, long long, long long);

    bool m_running = false;
    bool m_cancel = false;
    Result m_result = Result::None;
    long m_responseCode = 0;
    QString m_error;
    QByteArray m_body;
    int m_connectTimeout = 30;
    int m_stallTimeout = 60;
    qint64 m_maxBytes = 0;
    qint64 m_deadline = 0;
    qint64 m_limit = 0; // m_maxBytes of the running transfer
    bool m_tooBig = false;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace inet
