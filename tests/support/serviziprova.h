#pragma once
// Real services on this machine for tests: an FTP server on 127.0.0.1 and a private D-Bus
// session with a secret store. Each is started by the test and stops by itself.

#include <QString>
#include <QStringList>

class QProcess;

namespace testenv {

// An FTP server with one account, serving a folder under the test's temporary folder; it
// stops when the object goes (or after fifteen minutes at most).
class ServerFtp {
public:
    // `opzioni` go to the server as they are (e.g. "--fine", "trattieni" for a server that
    // holds the reply after an upload).
    ServerFtp(const QString& utente = QStringLiteral("mario"),
              const QString& password = QStringLiteral("segreta"), const QStringList& opzioni = {});
    ~ServerFtp();
    ServerFtp(const ServerFtp&) = delete;
    ServerFtp& operator=(const ServerFtp&) = delete;

    bool avviato() const { return m_porta > 0; }
    // "127.0.0.1:port"
    QString indirizzo() const;
    // The folder the account starts in.
    QString radice() const { return m_radice; }
    // Every command received so far, in order ("PASS ****" for passwords).
    QStringList comandi() const;

private:
    QProcess* m_processo;
    QString m_radice;
    QString m_log;
    int m_porta = 0;
};

// Points this process at a private session bus with gnome-keyring's secret store, started
// on first use and kept until the process ends. False when it could not be started.
bool SessioneSegreti();
// Points this process at a bus address where nothing answers, so no secret store is
// reachable. False when the process already talks to the private session (it cannot be
// left once used).
bool SenzaSegreti();

// Points the scan helper (the one built beside the programs) and SANE in it at a
// configuration that loads only its "test" backend (two devices, "test:0"
// and "test:1"), with the given lines added to that backend's settings (e.g. "mode Color",
// "read-status-code \"SANE_STATUS_IO_ERROR\"").
void ScannerDiProva(const QByteArray& impostazioni = {});
// Puts a stand-in in the scan helper's place: a shell script with the given body, in which
// "$RISPOSTA" names a file holding `risposta` (records as the helper writes them).
void AiutanteScansioneFinto(const QByteArray& corpo, const QByteArray& risposta = {});
// The processes this one started that still exist, those ended but not collected included.
int ProcessiFigli();

} // namespace testenv
