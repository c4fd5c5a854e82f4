#pragma once
// The CDDB dialogue over TCP: hello, query, read, quit, each answer awaited while the
// program's events keep running (so the lookup window can interrupt it). Replies are
// framed: received bytes are split into lines, a single-line reply ends at its line
// break, a 21x reply at a line holding a single ".". Progress goes to a status list.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTcpSocket;

// What a CDDB server sends, cut into whole replies: a single-line reply ends at its line
// break, a 21x reply at a line holding a single "."; lines end at LF or CR LF. Lines and
// replies longer than any server sends end the reading.
class RisposteCDDB {
public:
    static constexpr qsizetype RigaMassima = 4096;
    static constexpr qsizetype RispostaMassima = qsizetype{512} * 1024;

    enum class Esito { Ok, RigaTroppoLunga, RispostaTroppoLunga };

    // Takes the bytes received; appends each reply they complete (lines joined and each
    // ended by CR LF). After an error the rest is dropped until Azzera.
    Esito Aggiungi(const QByteArray& byte, QStringList& complete);
    void Azzera();

private:
    QByteArray m_grezzi;   // bytes not yet split into lines
    QStringList m_inCorso; // lines of the reply being received
    qsizetype m_dimensione = 0;
    bool m_rotto = false;
};

class ClientCDDB : public QObject {
    Q_OBJECT
public:
    explicit ClientCDDB(QObject* parent = nullptr);

    // Milliseconds in one second of every wait and pause of the dialogue (tests shrink it).
    static inline int MsPerSecondo = 1000;
    // Largest line and largest reply taken from a server; more closes the connection.
    static constexpr qsizetype RigaMassima = RisposteCDDB::RigaMassima;
    static constexpr qsizetype RispostaMassima = RisposteCDDB::RispostaMassima;

    // The read reply (the disc's entry up to its final "." line), or "" on any failure.
    // Leaves the socket closed. statoLinea appends a line to the status list; every failure
    // ends with a line that says why (a time-out and a wrong reply also show a message),
    // unless the lookup was abandoned.
    QString InterrogaCDDB(const QString& utente, const QString& host, const QString& server,
                          qint32& porta, const QString& client, const QString& versione,
                          qint16& timeout, const QString& drive,
                          const std::function<void(const QString&)>& statoLinea);

    // True when the latest whole reply begins with the code; a time-out below 1 becomes 20.
    bool AttendiRispostaCDDB(const QString& codice, qint16& timeout);
    bool AttendiConnessione(qint16& timeout);

    bool Connesso() const;
    // Drops the connection; a running dialogue then fails at its next wait.
    void Chiudi();
    // Drops the connection of a lookup nobody waits for any more (its window closed): the
    // running dialogue ends at once, with no message and no status line.
    void Abbandona();
    QTcpSocket* Socket() const { return m_socket; }
    // The host name this machine gives itself.
    static QString LocalHostName();

    // The latest whole reply received (lines joined by CR LF, each ended by CR LF).
    QString BufferRicezioneCDDB;
    bool InvioCompletatoCDDB = true;

private:
    void WS1_DataArrival();
    void svuota();
    // The first reason a lookup met for failing; later ones do not replace it.
    void motivo(const QString& testo);
    bool attendiCodici(const QStringList& codici, qint16& timeout);
    bool invia(const QString& riga, qint16 timeout);
    // One pass of a wait: handles the events that arrived, or waits a little for one.
    void gira();
    // Runs passes until esito, given the seconds gone, has an answer; false once a newer
    // dialogue has started.
    bool attendi(const std::function<std::optional<bool>(double secondi)>& esito);
    bool interrotto(quint64 sessione) const { return sessione != m_sessione; }

    QTcpSocket* m_socket;
    RisposteCDDB m_risposte;
    QString m_motivo;
    quint64 m_sessione = 0; // a new dialogue makes the waits of an older one fail
};

// Who the hello names: the user and host parts of the configured e-mail address when it
// is a plain address, else the built-in user word and this machine's host name.
struct MittenteCDDB {
    QString Utente;
    QString Host;
};
MittenteCDDB MittenteDaEmail(const QString& email);

// The server to ask: the stored one, or the built-in one when it is empty or the retired name.
QString ServerCDDB(const QString& impostato);
// Seconds each wait allows: the stored text read wide, anything outside 5..65 giving 30.
qint16 TimeOutCDDB(const QString& impostato);
