/*
 * Runs the HTTP reader against a local server whose answers are set per path, covering whole
 * bodies, redirects, broken transfers, cancelling, text decoding and the size limit. OpenURL waits
 * for the transfer and returns the body, or an empty one on failure, so the tests also read
 * LastResult to tell the outcomes apart. The server's list of requests shows what was really
 * fetched. Because events run during the wait, a timer can cancel a read from inside OpenURL.
 */
#include "platform/inet.h"
#include "support/serverhttp.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using inet::Inet;
using inet::Result;
using testenv::RispostaHttp;
using testenv::ServerHttp;

namespace {

// The bytes cycle through all 256 values, so a body treated as text or cut at a NUL would not
// compare equal.
QByteArray corpoBinario(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(i * 7 % 256));
    return b;
}

// A port on which nothing listens any more.
QString indirizzoSpento() {
    QTcpServer s;
    // Port 0 lets the system choose a free port. Its number has to be read before close, after
    // which serverPort returns 0.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 porta = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1/velmora.diz").arg(porta);
}

} // namespace

TEST(Inet, ReadsWholeBodyAndFollowsHttpRedirects) {
    ServerHttp server;
    const QByteArray corpo = corpoBinario(300000);
    server.imposta("/pacchetto.zip", RispostaHttp::con(corpo));
    server.imposta("/vecchio", RispostaHttp::rimanda(server.url("/pacchetto.zip").toLatin1()));

    Inet http;
    qint64 ultimo = 0;
    http.setProgress([&](qint64 ricevuti, qint64) { ultimo = ricevuti; });
    EXPECT_EQ(http.OpenURL(server.url("/pacchetto.zip")), corpo);
    EXPECT_EQ(http.LastResult(), Result::Complete);
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_EQ(ultimo, corpo.size());
    EXPECT_FALSE(http.StillExecuting());

    EXPECT_EQ(http.OpenURL(server.url("/vecchio")), corpo);
    EXPECT_EQ(http.LastResult(), Result::Complete);
    // The second read accounts for two entries: the old address and then the target of its
    // redirect.
    EXPECT_EQ(server.richieste, (QStringList{"/pacchetto.zip", "/vecchio", "/pacchetto.zip"}));
}

TEST(Inet, EveryBrokenTransferFailsWithNoBody) {
    ServerHttp server;
    const QByteArray corpo = corpoBinario(5000);
    // Announces 5000 bytes but supplies 1000, so the length alone gives the loss away.
    server.imposta("/corto", RispostaHttp::con(corpo.left(1000)).dichiara(5000));
    server.imposta("/tagliato", RispostaHttp::con(corpo).taglia(2500));
    server.imposta("/errore", RispostaHttp::con("error|interno", 500));
    server.imposta("/afile", RispostaHttp::rimanda("file:///etc/hostname", 301));
    server.imposta("/aftp", RispostaHttp::rimanda("ftp://127.0.0.1/x"));

    const struct {
        QString url;
        bool richiesta; // whether the server is reached at all
    } casi[] = {
        {server.url("/corto"), true},
        {server.url("/tagliato"), true},
        {server.url("/errore"), true},
        {server.url("/manca"), true}, // 404 with an HTML page
        {server.url("/afile"), true},
        {server.url("/aftp"), true},
        {indirizzoSpento(), false},
        {"ftp://127.0.0.1/velmora.zip", false},
        {"file:///etc/hostname", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {" " + server.url("/corto"), false},
        {server.url("/a b"), false},
        {"", false},
    };
    Inet http;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.url.toStdString());
        // Growth of the request list tells whether a URL was refused locally or failed after
        // contact. The redirects to file and ftp count as contact, because the first request is a
        // normal HTTP one.
        const qsizetype prima = server.richieste.size();
        EXPECT_TRUE(http.OpenURL(c.url).isEmpty());
        EXPECT_EQ(http.LastResult(), Result::Failed);
        EXPECT_FALSE(http.ErrorText().isEmpty());
        EXPECT_EQ(server.richieste.size() > prima, c.richiesta);
    }
}

TEST(Inet, CancelFromAnEventWhileWaiting) {
    ServerHttp server;
    server.imposta("/lento", RispostaHttp::con(corpoBinario(1000)).trattenuta());
    Inet http;
    int scatti = 0;
    int trattenutaA = -1; // the tick count when the server held the body back
    QTimer orologio;
    QObject::connect(&orologio, &QTimer::timeout, [&] {
        ++scatti;
        // Events keep running while the read waits: let the clock tick, then cancel.
        if (trattenutaA >= 0 && scatti == trattenutaA + 3) {
            EXPECT_TRUE(http.StillExecuting());
            http.Cancel();
        }
    });
    orologio.start(5);
    // Has to be set before OpenURL, which does not return until the timer cancels it. If the body
    // is held back at tick 4, the cancel comes at tick 7.
    server.onTrattenuta = [&] { trattenutaA = scatti; };
    EXPECT_TRUE(http.OpenURL(server.url("/lento")).isEmpty());
    EXPECT_EQ(http.LastResult(), Result::Cancelled);
    // The hold is noted at tick 0 or later and the cancel comes three ticks after it, so at least
    // 3 is certain.
    EXPECT_GT(scatti, 2);
    EXPECT_FALSE(http.StillExecuting());
    server.rilascia();

    // The same object serves the next read normally.
    server.imposta("/lento", RispostaHttp::con("ok"));
    EXPECT_EQ(http.OpenURL(server.url("/lento")), "ok");
}

TEST(Inet, TextFallsBackToWindows1252AndSizeLimitHolds) {
    ServerHttp server;
    server.imposta("/utf8", RispostaHttp::con("371|versione è nuova"));
    // In UTF-8 the byte E8 must be followed by two continuation bytes. Here a blank follows, so
    // the text is invalid as UTF-8 and is read as Windows-1252, where E8 is è.
    server.imposta("/ansi", RispostaHttp::con("371|versione \xe8 nuova"));
    server.imposta("/grande", RispostaHttp::con(corpoBinario(10000)));
    Inet http;
    EXPECT_EQ(http.OpenURLText(server.url("/utf8")), QString::fromUtf8("371|versione è nuova"));
    EXPECT_EQ(http.OpenURLText(server.url("/ansi")), QString::fromUtf8("371|versione è nuova"));
    http.setMaxBytes(4096);
    // Going over the limit fails the read as a whole; the first 4096 bytes are not handed out.
    EXPECT_TRUE(http.OpenURL(server.url("/grande")).isEmpty());
    EXPECT_EQ(http.LastResult(), Result::Failed);
}
