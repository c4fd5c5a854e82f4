/*
 * Runs a CDDB lookup as one straight sequence of steps while the event loop keeps turning: each
 * step sends a line, then waits in short nested loops. Socket signals pass the received bytes to
 * the framer, whose latest whole reply lands in BufferRicezioneCDDB; the waits poll that buffer,
 * the socket state and the time gone. Since events run inside the waits, a lookup can be closed,
 * abandoned or overtaken by another meanwhile. A session number, raised when a lookup starts or is
 * abandoned, tells the older one to stop.
 */
#include "music/cddbdialogo.h"

#include "core/impostazioni.h"
#include "core/valore.h"
#include "music/cddb.h"
#include "platform/cdrom.h"
#include "platform/dialogs.h"
#include "platform/testo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace {

const QString AttesaScaduta = QStringLiteral("Errore, tempo di attesa scaduto");

// A wait given less than a second gets 20 seconds.
void normalizza(qint16& timeout) {
    // The caller's own variable changes, so later steps that do not normalize, such as invia, get
    // the 20 as well.
    if (timeout < 1)
        timeout = 20;
}

// Why a lookup ended early, as its last status line.
const QString FineScaduta = QStringLiteral("Ricerca interrotta: tempo di attesa scaduto.");
const QString FineChiusa =
    QStringLiteral("Ricerca interrotta: il server ha chiuso la connessione.");
const QString FineInterrotta = QStringLiteral("Ricerca interrotta: connessione chiusa.");
const QString FineRete = QStringLiteral("Ricerca interrotta: errore di rete.");
const QString FineTroppoLunga =
    QStringLiteral("Ricerca interrotta: risposta del server troppo lunga.");
const QString FineCodice = QStringLiteral("Ricerca interrotta: risposta del server non prevista.");
const QString FineIllegibile =
    QStringLiteral("Ricerca interrotta: risposta del server non leggibile.");
const QString FineInvio = QStringLiteral("Ricerca interrotta: invio del comando non riuscito.");
const QString FineDisco =
    QStringLiteral("Ricerca interrotta: impossibile leggere il CD nel drive.");
const QString FinePorta = QStringLiteral("Ricerca interrotta: porta del server non valida.");

} // namespace

// Bytes after the last line break stay in m_grezzi and the lines of an unfinished reply in
// m_inCorso, so a reply may arrive cut at any point, and one call may complete several.
RisposteCDDB::Esito RisposteCDDB::Aggiungi(const QByteArray& byte, QStringList& complete) {
    // The error was reported by the call that met it; later bytes are dropped quietly.
    if (m_rotto)
        return Esito::Ok;
    m_grezzi += byte;
    qsizetype inizio = 0; // lines before it are taken; the bytes are dropped once, at the end
    for (;;) {
        const qsizetype fine = m_grezzi.indexOf('\n', inizio);
        // Without a line break the whole unread rest is measured, so a stream that holds none
        // cannot grow the buffer without end. A line of exactly RigaMassima bytes still passes.
        if ((fine < 0 ? m_grezzi.size() : fine) - inizio > RigaMassima) {
            Azzera();
            m_rotto = true; // not a CDDB server: its lines are short
            return Esito::RigaTroppoLunga;
        }
        if (fine < 0)
            break;
        QByteArray riga = m_grezzi.mid(inizio, fine - inizio);
        inizio = fine + 1;
        if (riga.endsWith('\r'))
            riga.chop(1);
        // The 2 stands for the CR LF that the join below puts back after each line.
        m_dimensione += riga.size() + 2;
        if (m_dimensione > RispostaMassima) {
            Azzera();
            m_rotto = true;
            return Esito::RispostaTroppoLunga;
        }
        const QString testo = testo::Decodifica(riga);
        m_inCorso << testo;
        // The reply's first line decides for all of it: "210 ..." collects lines until the single
        // ".", while "200 ..." is complete at once.
        const bool piuRighe = m_inCorso.front().startsWith(QLatin1String("21"));
        if (!piuRighe || (m_inCorso.size() > 1 && testo == QLatin1String("."))) {
            complete << m_inCorso.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
            m_inCorso.clear();
            m_dimensione = 0;
        }
    }
    m_grezzi.remove(0, inizio);
    return Esito::Ok;
}

void RisposteCDDB::Azzera() {
    m_grezzi.clear();
    m_inCorso.clear();
    m_dimensione = 0;
    m_rotto = false;
}

namespace {

// The result is an optional that holds false, which ends the wait as failed; an empty optional
// would make attendi go on.
std::optional<bool> scaduto() {
    dialogs::MsgBox(AttesaScaduta, dialogs::vbInformation);
    return false;
}

} // namespace

ClientCDDB::ClientCDDB(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this)) {
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientCDDB::WS1_DataArrival);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0)
            InvioCompletatoCDDB = true;
    });
    // The reason is recorded before Chiudi, which would otherwise put its own general one first.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        motivo(e == QAbstractSocket::RemoteHostClosedError ? FineChiusa : FineRete);
        Chiudi();
    });
}

QString ClientCDDB::LocalHostName() {
    // The hello line separates its words with blanks, so a name holding one, or any other
    // unexpected character, gives way to "localhost".
    const QString nome = QHostInfo::localHostName();
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return valido.match(nome).hasMatch() ? nome : QStringLiteral("localhost");
}

MittenteCDDB MittenteDaEmail(const QString& email) {
    // Neither part may hold a blank, which would shift the words of the hello line.
    static const QRegularExpression indirizzo(
        QStringLiteral("^([A-Za-z0-9._%+-]+)@([A-Za-z0-9.-]+)$"));
    const QString testo = email.trimmed();
    // The options window stores its placeholder when the box is left empty.
    const auto m = indirizzo.match(testo);
    if (m.hasMatch() && testo.compare(CddbEmailPredefinita, Qt::CaseInsensitive) != 0)
        return {m.captured(1), m.captured(2)};
    return {QStringLiteral("pinvelo7"), ClientCDDB::LocalHostName()};
}

QString ServerCDDB(const QString& impostato) {
    QString server = impostato.trimmed();
    if (server.isEmpty() || server.compare(CddbServerDismesso, Qt::CaseInsensitive) == 0)
        return CddbServerPredefinito.toString();
    return server;
}

qint16 TimeOutCDDB(const QString& impostato) {
    const double v = ArrotondaPari(ValoreNumerico(impostato));
    // The range is tested on the double, before the cast, so a huge number cannot overflow the
    // qint16.
    return v >= 5 && v <= 65 ? static_cast<qint16>(v) : qint16{30};
}

bool ClientCDDB::Connesso() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// BufferRicezioneCDDB is left alone: a reply that was whole before the closing can still satisfy a
// wait. Only the partly received one is dropped.
void ClientCDDB::Chiudi() {
    motivo(FineInterrotta);
    m_socket->abort();
    m_risposte.Azzera();
}

void ClientCDDB::Abbandona() {
    // Raised before closing, so that whatever the closing sets off already finds the lookup out of
    // date.
    ++m_sessione;
    Chiudi();
}

void ClientCDDB::motivo(const QString& testo) {
    if (m_motivo.isEmpty())
        m_motivo = testo;
}

void ClientCDDB::svuota() {
    BufferRicezioneCDDB.clear();
}

void ClientCDDB::WS1_DataArrival() {
    QStringList complete;
    const RisposteCDDB::Esito e = m_risposte.Aggiungi(m_socket->readAll(), complete);
    // Only the last reply of a batch is kept, which suits a dialogue that sends one command and
    // awaits its answer before the next.
    if (!complete.isEmpty())
        BufferRicezioneCDDB = complete.back();
    if (e != RisposteCDDB::Esito::Ok) {
        motivo(FineTroppoLunga);
        Chiudi();
    }
}

void ClientCDDB::gira() {
    QEventLoop loop;
    // The timer bounds the pass to about 10 ms, so time limits are still checked when the socket
    // is silent. The local loop is the receiver of timer and signals, so its destruction ends
    // these connections.
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::stateChanged, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
    loop.exec();
}

// An answer from esito ends the wait with that value; an empty optional asks for another pass.
bool ClientCDDB::attendi(const std::function<std::optional<bool>(double secondi)>& esito) {
    const quint64 sessione = m_sessione;
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Tested before esito on each pass, because the events handled by gira may have started or
        // abandoned a lookup; an outdated wait then ends without a message box.
        if (interrotto(sessione))
            return false;
        // With MsPerSecondo at 1000, 2500 ms count as 2.5 seconds; at 10 they count as 250, which
        // shortens the waits.
        if (const std::optional<bool> r = esito(static_cast<double>(t.elapsed()) / MsPerSecondo))
            return *r;
        gira();
    }
}

bool ClientCDDB::AttendiConnessione(qint16& timeout) {
    normalizza(timeout);
    return attendi([&](double secondi) -> std::optional<bool> {
        if (Connesso())
            return true;
        if (secondi > timeout) {
            motivo(FineScaduta);
            return scaduto();
        }
        return std::nullopt;
    });
}

bool ClientCDDB::AttendiRispostaCDDB(const QString& codice, qint16& timeout) {
    return attendiCodici({codice}, timeout);
}

// The buffer is looked at before the closed socket, so a right answer still counts when the server
// hung up just after sending it. A closed socket with no reply, or with a wrong one, fails without
// waiting for the limit.
bool ClientCDDB::attendiCodici(const QStringList& codici, qint16& timeout) {
    normalizza(timeout);
    return attendi([&](double secondi) -> std::optional<bool> {
        const bool chiuso = m_socket->state() == QAbstractSocket::UnconnectedState;
        if (BufferRicezioneCDDB.isEmpty()) {
            if (chiuso) {
                motivo(FineChiusa);
                return false;
            }
            if (secondi > timeout) {
                motivo(FineScaduta);
                return scaduto();
            }
            return std::nullopt;
        }
        for (const QString& c : codici)
            if (BufferRicezioneCDDB.startsWith(c))
                return true;
        if (chiuso) {
            motivo(FineChiusa);
            return false;
        }
        // A later reply may still replace a wrong one, for a fixed while.
        if (secondi > 20) {
            motivo(FineCodice);
            dialogs::MsgBox(QStringLiteral("Errore, codice di risposta improprio.\r\n"
                                           "Codice Atteso: ") +
                                codici.join('/') + QStringLiteral(" Codice Ricevuto: ") +
                                BufferRicezioneCDDB,
                            dialogs::vbInformation);
            return false;
        }
        return std::nullopt;
    });
}

bool ClientCDDB::invia(const QString& riga, qint16 timeout) {
    // Cleared before the write, so that a true value can only come from the bytes of this line.
    InvioCompletatoCDDB = false;
    if (m_socket->write((riga + QStringLiteral("\r\n")).toLatin1()) < 0) {
        motivo(FineInvio);
        return false;
    }
    return attendi([&](double secondi) -> std::optional<bool> {
        if (!Connesso()) {
            motivo(FineChiusa);
            return false;
        }
        // The empty write queue is tested besides the flag, so the wait does not depend on the
        // signal alone.
        if (InvioCompletatoCDDB || m_socket->bytesToWrite() == 0)
            return true;
        if (secondi > timeout) {
            motivo(FineInvio);
            return false;
        }
        return std::nullopt;
    });
}

QString ClientCDDB::InterrogaCDDB(const QString& utente, const QString& host, const QString& server,
                                  qint32& porta, const QString& client, const QString& versione,
                                  qint16& timeout, const QString& drive,
                                  const std::function<void(const QString&)>& statoLinea) {
    // Taking a new number makes a dialogue still waiting further up the call stack fail at its
    // next check, since this call may come from an event run inside its wait.
    const quint64 sessione = ++m_sessione;
    auto stato = [&](const QString& riga) {
        if (statoLinea && !interrotto(sessione))
            statoLinea(riga);
    };
    // Every way a lookup fails ends with a line that says why.
    auto fallita = [&](const QString& perche = QString()) {
        // An outdated dialogue must not touch the socket, which may already belong to a newer one.
        if (!interrotto(sessione)) {
            // A reason recorded by a wait or by the socket is closer to the cause than the
            // caller's and goes first.
            stato(m_motivo.isEmpty() ? perche : m_motivo);
            Chiudi();
        }
        return QString();
    };
    // Chiudi records a reason of its own, so m_motivo is cleared after it; the other way round,
    // every failure would be reported as a closed connection.
    Chiudi();
    svuota();
    m_motivo.clear();
    // Checked before the cast to quint16, which would turn 65536 into 0.
    if (porta < 1 || porta > 65535)
        return fallita(FinePorta);
    stato(QStringLiteral("Connessione in corso..."));
    m_socket->connectToHost(server, static_cast<quint16>(porta));
    const bool connesso = AttendiConnessione(timeout);
    // Comes before the test of connesso, because that branch calls Chiudi directly and would cut
    // the connection of a newer lookup.
    if (interrotto(sessione))
        return fallita();
    if (!connesso) {
        // This line says how it ended.
        stato(QStringLiteral("Impossibile connettersi. Controllare che il PC sia connesso ad "
                             "internet"));
        Chiudi();
        return QString();
    }
    stato(QStringLiteral("Connessione Eseguita."));
    // The server greets first (200 or 201); that line is taken before anything is sent.
    if (!attendiCodici({QStringLiteral("200"), QStringLiteral("201")}, timeout))
        return fallita(FineCodice);

    const QString id = GetDiscId(drive);
    if (id.isEmpty())
        return fallita(FineDisco);

    auto comando = [&](const QString& avviso, const QString& riga, const QString& codice,
                       qint16 attesa) {
        // The old reply must go before the line is sent: greeting, hello and query may all be
        // answered with 200, so a leftover would satisfy the next wait at once.
        svuota();
        stato(avviso);
        if (!invia(riga, attesa))
            return false;
        stato(QStringLiteral("Attendo risposta dal server"));
        return AttendiRispostaCDDB(codice, attesa);
    };
    // One arg call fills in all the values together, so a user name holding "%2" is not taken for
    // a place marker.
    if (!comando(QStringLiteral("Sto spedendo il comando HELLO al server CDDB"),
                 QStringLiteral("cddb hello %1 %2 %3 %4").arg(utente, host, client, versione),
                 QStringLiteral("200"), timeout))
        return fallita(FineCodice);
    stato(QStringLiteral("Il server ha accettato la connessione."));

    const QString query = QStringLiteral("cddb query %1 %2 %3 %4")
                              .arg(id)
                              .arg(cdrom::NumeroTracce(drive))
                              .arg(cdrom::OffsetTracce(drive))
                              .arg(cdrom::DurataDiscoCDDB(drive));
    if (!comando(QStringLiteral("Sto spedendo il comando QUERY al server CDDB"), query,
                 QStringLiteral("200"), timeout))
        return fallita(FineCodice);
    stato(QStringLiteral("Sul database è stato trovato il CD corrispondente"));
    // The buffer joins lines with CR LF, so the text before the first CR is the reply line with
    // category and id.
    const QString categoria = CategoriaDaRiga(BufferRicezioneCDDB.section('\r', 0, 0), id);
    if (categoria.isEmpty())
        return fallita(FineIllegibile);

    // The read gets ten seconds more than the other steps: 30 becomes 40.
    const qint16 attesaLettura = static_cast<qint16>(timeout + 10);
    if (!comando(QStringLiteral("Sto spedendo il comando READ al server CDDB"),
                 QStringLiteral("cddb read %1 %2").arg(categoria, id), QStringLiteral("210"),
                 attesaLettura))
        return fallita(FineCodice);
    stato(QStringLiteral("Ricerca sul server completata correttamente!"));
    // Written directly rather than through invia, as no answer to it is awaited.
    m_socket->write("quit\r\n");
    stato(QStringLiteral("Disconnessione."));
    m_socket->disconnectFromHost(); // the quit line still goes out
    return BufferRicezioneCDDB;
}
