#pragma once
// A CDDB server on 127.0.0.1 for tests, on the test's own thread: it greets, records every
// line it gets and answers each command word (hello, query, read, quit) with scripted
// replies, which it may delay, cut into small TCP segments, or follow by a close.

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct RispostaCddb {
    QByteArray testo;
    int ritardoMs = 0; // before the first byte
    int pezzo = 0;     // bytes per segment; 0: all in one write
    bool chiudi = false;

    RispostaCddb dopo(int ms) const {
        RispostaCddb r = *this;
        r.ritardoMs = ms;
        return r;
    }
    RispostaCddb aPezzi(int n) const {
        RispostaCddb r = *this;
        r.pezzo = n;
        return r;
    }
    RispostaCddb poiChiude() const {
        RispostaCddb r = *this;
        r.chiudi = true;
        return r;
    }
};

inline RispostaCddb Cddb(const QByteArray& testo) {
    return RispostaCddb{testo};
}

class ServerCddb : public QObject {
public:
    ServerCddb() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { leggi(s); });
                if (saluto)
                    invia(s, *saluto);
            }
        });
    }

    quint16 porta() const { return m_server.serverPort(); }

    std::optional<RispostaCddb> saluto;
    std::map<QString, std::vector<RispostaCddb>> risposte; // by command word
    QStringList ricevute;
    // Called with each line received, before its replies are scheduled: a test acts on
    // the moment the dialogue reaches a step, not after a guessed delay.
    std::function<void(const QString&)> onRicevuta;

private:
    void leggi(QTcpSocket* s) {
        m_resto += s->readAll();
        for (qsizetype fine; (fine = m_resto.indexOf("\r\n")) >= 0;) {
            const QString riga = QString::fromLatin1(m_resto.left(fine));
            m_resto.remove(0, fine + 2);
            ricevute << riga;
            if (onRicevuta)
                onRicevuta(riga);
            const QStringList parole = riga.split(' ');
            const QString chiave =
                parole.value(0) == QLatin1String("cddb") ? parole.value(1) : parole.value(0);
            for (const RispostaCddb& r : risposte[chiave])
                invia(s, r);
        }
    }

    // The segments of a reply go out one after another, each from the timer the previous
    // one set: timers of different lengths (and Qt's zero-length ones, which are posted
    // events) may run out of order on a loaded machine.
    static void invia(QTcpSocket* s, const RispostaCddb& r) {
        QTimer::singleShot(r.ritardoMs, s, [p = QPointer<QTcpSocket>(s), r] { inviaDa(p, r, 0); });
    }

    static void inviaDa(const QPointer<QTcpSocket>& p, const RispostaCddb& r, qsizetype da) {
        if (!p)
            return;
        const qsizetype passo = r.pezzo > 0 ? r.pezzo : r.testo.size();
        p->write(r.testo.mid(da, passo));
        p->flush();
        if (da + passo < r.testo.size())
            QTimer::singleShot(2, p, [p, r, da, passo] { inviaDa(p, r, da + passo); });
        else if (r.chiudi)
            p->disconnectFromHost(); // after what was written has gone out
    }

    QTcpServer m_server;
    QByteArray m_resto;
};

// Replies as a public server gives them, for the two-track disc 0b01fc02.
inline const QByteArray SalutoCddb =
    "201 localhost CDDBP server v1.5.2PL0 ready at Thu Dec 17 09:30:00 2026\r\n";
inline const QByteArray HelloCddb =
    "200 Hello and welcome pinvelo7@host.example running Velmora 3.5.\r\n";
inline const QByteArray QueryCddb = "200 rock 0b01fc02 Artista Prova / Album Prova\r\n";
inline const QByteArray VoceCddb = "210 rock 0b01fc02 CD database entry follows (until "
                                   "terminating `.')\r\n"
                                   "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n"
                                   "#\t18933\r\n#\r\n# Disc length: 510 seconds\r\n#\r\n"
                                   "DISCID=0b01fc02\r\n"
                                   "DTITLE=Artista Prova / Album Prova\r\n"
                                   "DYEAR=1999\r\nDGENRE=Rock\r\n"
                                   "TTITLE0=Primo brano con un titolo\r\n"
                                   "TTITLE0= che continua\r\n"
                                   "TTITLE1=Secondo\r\n"
                                   "EXTD=\r\nEXTT0=\r\nEXTT1=\r\nPLAYORDER=\r\n.\r\n";
inline const QByteArray QuitCddb = "230 localhost Closing connection.  Goodbye.\r\n";

// The status lines of a whole lookup, in order.
inline const QStringList StatiCddbCompleti = {"Connessione in corso...",
                                              "Connessione Eseguita.",
                                              "Sto spedendo il comando HELLO al server CDDB",
                                              "Attendo risposta dal server",
                                              "Il server ha accettato la connessione.",
                                              "Sto spedendo il comando QUERY al server CDDB",
                                              "Attendo risposta dal server",
                                              "Sul database è stato trovato il CD corrispondente",
                                              "Sto spedendo il comando READ al server CDDB",
                                              "Attendo risposta dal server",
                                              "Ricerca sul server completata correttamente!",
                                              "Disconnessione."};

// A server that answers the whole lookup.
inline void PreparaServerCddb(ServerCddb& s) {
    s.saluto = Cddb(SalutoCddb);
    s.risposte["hello"] = {Cddb(HelloCddb)};
    s.risposte["query"] = {Cddb(QueryCddb)};
    s.risposte["read"] = {Cddb(VoceCddb)};
    s.risposte["quit"] = {Cddb(QuitCddb).poiChiude()};
}
