/*
 * Fetches an http or https address with a blocking call on libcurl while Qt events keep running on
 * the calling thread. OpenURL resets the object's state, configures an easy handle and drives it
 * through a multi handle; in that loop libcurl calls onData to gather the body and onProgress to
 * report it. Event handlers run inside the same loop and may call Cancel or OpenURL again, so
 * m_running marks the members as taken. Afterwards the flags, the libcurl code and the HTTP status
 * are turned into one Result.
 */
#include "platform/inet.h"
#include "platform/inet_p.h"
#include "platform/testo.h"

#include <QCoreApplication>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace inet {

namespace {

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How long one wait on the sockets may last before pending events are handled.
constexpr long pollMillis = 20;

} // namespace

void detail::ImpostaComuni(CURL* easy, char* errbuf, Progresso progresso, void* chi,
                           int connessione, int stallo) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    // libcurl leaves progress reporting off by default; without this the callback, and the
    // cancellation it carries, would not run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, chi);
    if (connessione > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(connessione));
    if (stallo > 0) {
        // Gives up when the speed stays below 1 byte per second for `stallo` seconds, so a slow
        // but moving transfer goes on.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(stallo));
    }
}

// `annulla` is a reference because handlers run by processEvents change it during the loop. When
// it ends the loop, the code can still be CURLE_OK with `inCorso` nonzero, so the caller has to
// look at its own flag first.
CURLcode detail::EseguiTrasferimento(CURLM* multi, CURL* easy, const bool& annulla,
                                     CURLcode erroreMulti, int& inCorso) {
    CURLcode code = CURLE_OK;
    inCorso = 1;
    while (!annulla) {
        if (curl_multi_perform(multi, &inCorso) != CURLM_OK) {
            code = erroreMulti;
            inCorso = 0;
        }
        if (!inCorso)
            break;
        curl_multi_poll(multi, nullptr, 0, pollMillis, nullptr);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    int queued = 0;
    // curl_multi_perform reports only trouble with the multi handle; the transfer's own outcome
    // comes from this message queue.
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            code = msg->data.result;
    return code;
}

bool IsHttpUrl(const QString& url) {
    if (url.isEmpty() || url.trimmed() != url)
        return false;
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && (u.scheme() == "http" || u.scheme() == "https") && !u.host().isEmpty();
}

Inet::Inet() {
    initCurl();
}

Inet::~Inet() = default;

void Inet::Cancel() {
    if (m_running)
        m_cancel = true;
}

size_t Inet::onData(char* data, size_t size, size_t count, void* self) {
    auto* me = static_cast<Inet*>(self);
    const size_t n = size * count;
    if (me->m_cancel)
        return 0;
    // Checked before appending, so the body stays within the limit: with 900 bytes held and a
    // limit of 1000, a block of 200 is refused. Returning a count other than `n` makes libcurl
    // abort.
    if (me->m_limit > 0 && me->m_body.size() + qint64(n) > me->m_limit) {
        me->m_tooBig = true;
        return 0;
    }
    me->m_body.append(data, qsizetype(n));
    return n;
}

int Inet::onProgress(void* self, long long total, long long now, long long, long long) {
    auto* me = static_cast<Inet*>(self);
    // The callback runs before the flag is read, so a Cancel made inside it takes effect at once.
    if (me->m_progress)
        me->m_progress(now, total);
    return me->m_cancel ? 1 : 0;
}

QByteArray Inet::OpenURL(const QString& url) {
    if (m_running) {
        // A transfer is already waiting further up the stack; it keeps its own state.
        return {};
    }
    m_body.clear();
    m_error.clear();
    m_responseCode = 0;
    m_cancel = false;
    m_tooBig = false;
    if (!IsHttpUrl(url)) {
        m_result = Result::Failed;
        m_error = QStringLiteral("indirizzo non valido");
        return {};
    }
    m_running = true;
    m_result = Result::None;
    m_limit = m_maxBytes;

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray address = QUrl(url, QUrl::StrictMode).toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Velmora");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Inet::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    detail::ImpostaComuni(easy, errbuf, &Inet::onProgress, this, m_connectTimeout, m_stallTimeout);
    // Lets libcurl refuse an announced size early; onData still counts, since a server may
    // announce none.
    if (m_maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBytes));
    if (m_deadline > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_deadline));
    curl_multi_add_handle(multi, easy);

    int running = 1;
    const CURLcode code =
        detail::EseguiTrasferimento(multi, easy, m_cancel, CURLE_RECV_ERROR, running);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &m_responseCode);
    // The easy handle has to leave the multi handle before either is freed.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    // Aborting from a callback also yields a libcurl error, so the flags are tested before the
    // code to give the real cause.
    if (m_cancel) {
        m_result = Result::Cancelled;
        m_error = QStringLiteral("trasferimento annullato");
    } else if (m_tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        m_result = Result::Failed;
        m_error = QStringLiteral("risposta più grande di %1 byte").arg(m_limit);
    } else if (code == CURLE_OPERATION_TIMEDOUT && m_deadline > 0) {
        m_result = Result::Failed;
        m_error = QStringLiteral("tempo massimo di %1 secondi superato")
                      .arg(QString::number(double(m_deadline) / 1000.0));
    } else if (running || code != CURLE_OK) {
        m_result = Result::Failed;
        m_error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(code));
    } else if (m_responseCode < 200 || m_responseCode > 299) {
        // An error status such as 404 still ends with CURLE_OK, because libcurl is not told to
        // fail on it.
        m_result = Result::Failed;
        m_error = QStringLiteral("HTTP %1").arg(m_responseCode);
    } else {
        m_result = Result::Complete;
    }
    m_running = false;
    m_cancel = false;
    // Drops a partial body or a server's error page.
    if (m_result != Result::Complete)
        m_body.clear();
    return std::exchange(m_body, {});
}

QString Inet::OpenURLText(const QString& url) {
    const QByteArray body = OpenURL(url);
    return testo::Decodifica(body);
}

} // namespace inet
