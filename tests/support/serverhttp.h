#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests. It runs on the test's own thread, so it
// answers while code under test keeps the event loop turning, and it can misbehave on
// purpose: announce more than it sends, cut the connection, or hold the body back.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <functional>

class QTcpServer;

namespace testenv {

struct RispostaHttp {
    int status = 200;
    QByteArray body;
    qint64 lunghezzaDichiarata = -1; // Content-Length sent; -1: the body's size
    qint64 taglio = -1;              // close after this many body bytes; -1: send all
    QByteArray location;             // Location header (redirects)
    bool trattieni = false;          // send the headers, hold the body until rilascia()
    int goccia = 0;                  // > 0: after the headers, 2 bytes every goccia ms, for ever
    bool inonda = false;             // after the headers, bytes without end (no length said)

    static RispostaHttp con(QByteArray corpo, int stato = 200) {
        RispostaHttp r;
        r.body = std::move(corpo);
        r.status = stato;
        return r;
    }
    static RispostaHttp rimanda(QByteArray dove, int stato = 302) {
        RispostaHttp r;
        r.status = stato;
        r.location = std::move(dove);
        return r;
    }
    RispostaHttp dichiara(qint64 n) const {
        return cambia([n](RispostaHttp& r) { r.lunghezzaDichiarata = n; });
    }
    RispostaHttp taglia(qint64 n) const {
        return cambia([n](RispostaHttp& r) { r.taglio = n; });
    }
    RispostaHttp trattenuta() const {
        return cambia([](RispostaHttp& r) { r.trattieni = true; });
    }
    RispostaHttp gocciolante(int ms) const {
        return cambia([ms](RispostaHttp& r) { r.goccia = ms; });
    }
    RispostaHttp senzaFine() const {
        return cambia([](RispostaHttp& r) { r.inonda = true; });
    }

private:
    template <class F> RispostaHttp cambia(F f) const {
        RispostaHttp r = *this;
        f(r);
        return r;
    }
};

class ServerHttp : public QObject {
public:
    ServerHttp();
    ~ServerHttp() override;

    // Base address, e.g. "http://127.0.0.1:41234".
    QString indirizzo() const;
    QString url(const QString& percorso) const { return indirizzo() + percorso; }

    void imposta(const QString& percorso, const RispostaHttp& risposta);
    // Sends the held bodies and closes their connections.
    void rilascia();
    // Called when a request for a held body has received its headers.
    std::function<void()> onTrattenuta;

    QStringList richieste; // paths requested, in order
    qint64 inviati = 0;    // body bytes handed to the sockets

private:
    void leggi(QTcpSocket* s);
    void invia(QTcpSocket* s, const RispostaHttp& r, bool corpo);
    void senzaSosta(QTcpSocket* s, const RispostaHttp& r);

    QTcpServer* m_server;
    QHash<QString, RispostaHttp> m_risposte;
    QList<QPair<QPointer<QTcpSocket>, RispostaHttp>> m_trattenute;
};

} // namespace testenv
