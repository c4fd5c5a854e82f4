/*
 * Answers HTTP requests with replies set beforehand by path, driven by socket signals on the event
 * loop. leggi gathers a request and looks up its reply, and invia writes the headers and then the
 * body, unless the reply is held until rilascia sends it. How far each connection has got is kept
 * in properties on its socket and so goes away with it.
 */
#include "support/serverhttp.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testenv {

ServerHttp::ServerHttp() : m_server(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port, which indirizzo then reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

ServerHttp::~ServerHttp() = default;

QString ServerHttp::indirizzo() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void ServerHttp::imposta(const QString& percorso, const RispostaHttp& risposta) {
    m_risposte[percorso] = risposta;
}

void ServerHttp::rilascia() {
    // The list is emptied before sending, so a held reply goes out once; the pointer is null where
    // the client has left and its socket was deleted.
    const auto trattenute = std::exchange(m_trattenute, {});
    for (const auto& [s, r] : trattenute)
        if (s)
            invia(s, r, true);
}

void ServerHttp::leggi(QTcpSocket* s) {
    // A request may arrive in pieces, so the bytes are kept on the socket until the blank line
    // ending the headers is there.
    QByteArray dati = s->property("richiesta").toByteArray() + s->readAll();
    s->setProperty("richiesta", dati);
    if (!dati.contains("\r\n\r\n") || s->property("servita").toBool())
        return;
    s->setProperty("servita", true);
    const QList<QByteArray> riga = dati.left(dati.indexOf("\r\n")).split(' ');
    const QString percorso = riga.size() > 1 ? QString::fromLatin1(riga[1]) : QString();
    richieste << percorso;
    RispostaHttp r;
    if (m_risposte.contains(percorso)) {
        r = m_risposte.value(percorso);
    } else {
        r.status = 404;
        r.body = "<html><body>Not Found</body></html>";
    }
    if (r.trattieni) {
        invia(s, r, false);
        m_trattenute.append({s, r});
        // Called after the reply is in the list, so the callback may itself call rilascia.
        if (onTrattenuta)
            onTrattenuta();
        return;
    }
    invia(s, r, true);
}

void ServerHttp::invia(QTcpSocket* s, const RispostaHttp& r, bool corpo) {
    // A held reply passes here twice, and this mark keeps its headers from being written again
    // before the body.
    if (!s->property("intestato").toBool()) {
        s->setProperty("intestato", true);
        const qint64 lunghezza = r.lunghezzaDichiarata >= 0 ? r.lunghezzaDichiarata : r.body.size();
        QByteArray testa = "HTTP/1.1 " + QByteArray::number(r.status) + " Stato\r\n";
        testa += "Content-Type: application/octet-stream\r\n";
        if (!r.inonda)
            testa += "Content-Length: " + QByteArray::number(lunghezza) + "\r\n";
        if (!r.location.isEmpty())
            testa += "Location: " + r.location + "\r\n";
        testa += "Connection: close\r\n\r\n";
        s->write(testa);
        s->flush();
    }
    if (!corpo)
        return;
    if (r.goccia > 0 || r.inonda) {
        senzaSosta(s, r);
        return;
    }
    // With a 10-byte body and taglio 4, four bytes go out while the header still announces 10,
    // unless another length was declared.
    const QByteArray parte = r.taglio >= 0 ? r.body.left(r.taglio) : r.body;
    inviati += parte.size();
    s->write(parte);
    s->disconnectFromHost();
}

// A peer that never ends its body: a trickle on a timer, or a flood as fast as the socket
// takes it (kept a few buffers ahead). Both stop when the client goes.
void ServerHttp::senzaSosta(QTcpSocket* s, const RispostaHttp& r) {
    if (r.goccia > 0) {
        auto* timer = new QTimer(s);
        connect(timer, &QTimer::timeout, s, [this, s] {
            inviati += 2;
            s->write("ab");
        });
        timer->start(r.goccia);
        return;
    }
    const QByteArray blocco(256 * 1024, 'x');
    auto riempi = [this, s, blocco] {
        // An empty buffer takes four blocks, 1 MiB in all; bytesWritten refills it as the client
        // reads, so memory stays bounded.
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 1024 * 1024) {
            inviati += blocco.size();
            s->write(blocco);
        }
    };
    connect(s, &QTcpSocket::bytesWritten, s, riempi);
    riempi();
}

} // namespace testenv
