#include "platform/inet_ftp.h"
#include "platform/inet_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace inet {

namespace {

void initCurlFtp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasLineBreak(const QString& s) {
    return s.contains(QChar('\r')) || s.contains(QChar('\n')) || s.contains(QChar(0));
}

// What an upload reads from: no further than the size it declared.
struct Sorgente {
    QIODevice* dispositivo = nullptr;
    qint64 resto = 0;
};

size_t onRead(char* buffer, size_t size, size_t count, void* dati) {
    auto* sorgente = static_cast<Sorgente*>(dati);
    const qint64 richiesti = std::min(static_cast<qint64>(size * count), sorgente->resto);
    if (richiesti <= 0)
        return 0;
    const qint64 n = sorgente->dispositivo->read(buffer, richiesti);
    if (n < 0)
        return CURL_READFUNC_ABORT;
    sorgente->resto -= n;
    return size_t(n);
}

// The longest wait on the sockets before the transfer is looked at again. libcurl at times
// misses the moment a reply lets a transfer go on (the data connection after the passive-mode
// reply) and, left to wait on its own, sleeps a whole second: once a file, on a busy machine.
constexpr int attesaMassimaMs = 10;

// Runs one transfer to its end on the calling thread.
CURLcode esegui(CURLM* multi, CURL* easy) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    int inCorso = 1;
    while (inCorso) {
        if (curl_multi_perform(multi, &inCorso) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        if (inCorso)
            curl_multi_poll(multi, nullptr, 0, attesaMassimaMs, nullptr);
    }
    int restano = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &restano))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            code = msg->data.result;
    curl_multi_remove_handle(multi, easy);
    return code;
}

} // namespace

// Every socket libcurl opens for this client goes through here, so that Cancel can shut
// them down from the window's thread: a worker blocked reading a held reply wakes at once.
struct Ftp::Prese {
    std::mutex mutex;
    std::set<curl_socket_t> aperte;
    bool chiuse = false; // cancelled: no new connection

    static curl_socket_t apri(void* chi, curlsocktype, curl_sockaddr* indirizzo) {
        auto* p = static_cast<Prese*>(chi);
        std::lock_guard guard(p->mutex);
        if (p->chiuse)
            return CURL_SOCKET_BAD;
        const curl_socket_t s =
            ::socket(indirizzo->family, indirizzo->socktype | SOCK_CLOEXEC, indirizzo->protocol);
        if (s != CURL_SOCKET_BAD)
            p->aperte.insert(s);
        return s;
    }
    static int chiudi(void* chi, curl_socket_t s) {
        auto* p = static_cast<Prese*>(chi);
        std::lock_guard guard(p->mutex);
        p->aperte.erase(s);
        return ::close(s);
    }
    void interrompi() {
        std::lock_guard guard(mutex);
        chiuse = true;
        for (const curl_socket_t s : aperte)
            ::shutdown(s, SHUT_RDWR);
    }
};

Ftp::Ftp() : m_prese(std::make_shared<Prese>()) {
    initCurlFtp();
}

Ftp::~Ftp() {
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void Ftp::Cancel() {
    if (!m_running)
        return;
    m_cancel = true;
    m_prese->interrompi();
}

void Ftp::setServer(const QString& address) {
    m_host.clear();
    m_basePath.clear();
    m_port = -1;
    const QString a = address.trimmed();
    if (a.isEmpty() || hasLineBreak(a))
        return;
    const QUrl u(a.contains(QLatin1String("://")) ? a : QStringLiteral("ftp://") + a,
                 QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps")))
        return;
    m_scheme = scheme;
    m_host = u.host(QUrl::FullyEncoded);
    m_port = u.port(-1);
    m_basePath = u.path();
    if (m_host.contains(QChar(':')))
        m_host = QLatin1Char('[') + m_host + QLatin1Char(']'); // an IPv6 literal
}

QString Ftp::EncodedPath(const QString& folder, bool* ok) {
    *ok = !hasLineBreak(folder);
    if (!*ok)
        return {};
    QString path = folder.startsWith(QChar('/')) ? QStringLiteral("%2F") : QString();
    for (const QString& segment : folder.split(QChar('/'), Qt::SkipEmptyParts))
        path += QString::fromLatin1(QUrl::toPercentEncoding(segment)) + QChar('/');
    return path;
}

int Ftp::onProgress(void* self, long long, long long, long long total, long long now) {
    // On the worker thread: the figures are handed to the caller's thread.
    auto* me = static_cast<Ftp*>(self);
    me->m_inviati = now;
    me->m_totale = total;
    return me->m_cancel ? 1 : 0;
}

FtpResult Ftp::ChangeDir(const QString& folder) {
    const FtpResult r = run(folder, nullptr, 0, {});
    if (r == FtpResult::Complete)
        m_folder = folder;
    return r;
}

FtpResult Ftp::Put(const QString& localFile, const QString& remoteName) {
    if (m_running)
        return FtpResult::Busy;
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("file locale illeggibile: ") + localFile;
        return m_result = FtpResult::Failed;
    }
    return run(m_folder, &file, file.size(), remoteName);
}

FtpResult Ftp::Put(QIODevice& source, qint64 size, const QString& remoteName) {
    return run(m_folder, &source, size, remoteName);
}

FtpResult Ftp::run(const QString& folder, QIODevice* source, qint64 size,
                   const QString& remoteName) {
    if (m_running)
        return FtpResult::Busy; // the running command keeps its own state
    m_error.clear();
    m_responseCode = 0;
    m_cancel = false;

    bool okBase = false, okFolder = false;
    const QString base = EncodedPath(m_basePath, &okBase);
    const QString dir = EncodedPath(folder, &okFolder);
    const bool badName = source && (remoteName.isEmpty() || remoteName.contains(QChar('/')) ||
                                    hasLineBreak(remoteName) || size < 0);
    if (m_host.isEmpty() || !okBase || !okFolder || badName || hasLineBreak(m_user) ||
        hasLineBreak(m_password)) {
        m_error = m_host.isEmpty() ? QStringLiteral("indirizzo del server non valido")
                                   : QStringLiteral("nome non ammesso");
        return m_result = FtpResult::Refused;
    }
    Sorgente sorgente{source, size};
    QString url = m_scheme + QStringLiteral("://") + m_host;
    if (m_port > 0)
        url += QChar(':') + QString::number(m_port);
    url += QChar('/') + base + dir;
    if (source)
        url += QString::fromLatin1(QUrl::toPercentEncoding(remoteName));
    const QByteArray address = url.toLatin1();

    if (!m_easy)
        m_easy = curl_easy_init();
    if (!m_multi)
        m_multi = curl_multi_init();
    CURL* easy = static_cast<CURL*>(m_easy);
    CURLM* multi = static_cast<CURLM*>(m_multi);
    curl_easy_reset(easy); // keeps the open connection
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray user = m_user.toUtf8(), password = m_password.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    if (!m_user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    detail::ImpostaComuni(easy, errbuf, &Ftp::onProgress, this, m_connectTimeout, m_stallTimeout);
    if (source) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &sorgente);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    } else {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); // log in and change folder only
    }

    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Prese::apri);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, m_prese.get());
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Prese::chiudi);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, m_prese.get());

    m_running = true;
    m_result = FtpResult::None;
    m_inviati = 0;
    m_totale = 0;
    {
        std::lock_guard guard(m_prese->mutex);
        m_prese->chiuse = false;
    }
    // libcurl waits for some replies without returning (the one after an upload, up to a
    // minute): the command runs on its own thread while this one keeps the events going.
    std::packaged_task<CURLcode()> compito([multi, easy] { return esegui(multi, easy); });
    std::future<CURLcode> esito = compito.get_future();
    std::thread lavoro(std::move(compito));
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_progress)
            m_progress(m_inviati, m_totale);
        if (esito.wait_for(std::chrono::milliseconds(15)) == std::future_status::ready)
            break;
    }
    lavoro.join();
    const CURLcode code = esito.get();
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &m_responseCode);
    // The handle outlives this call; nothing of it may point into this frame.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);

    if (m_cancel) {
        m_result = FtpResult::Cancelled;
        m_error = QStringLiteral("trasferimento annullato");
    } else if (code != CURLE_OK) {
        m_result = FtpResult::Failed;
        m_error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(code));
    } else {
        m_result = FtpResult::Complete;
    }
    if (m_result != FtpResult::Complete) {
        // A broken or cancelled exchange starts the next command on a new connection.
        curl_easy_cleanup(easy);
        m_easy = nullptr;
        curl_multi_cleanup(multi);
        m_multi = nullptr;
    }
    m_running = false;
    m_cancel = false;
    return m_result;
}

} // namespace inet
