/*
 * Starts the outside processes the tests need and points the program at them. The FTP server and
 * the secret session each print where they can be reached as their first line, so primaRiga both
 * waits for them and learns the port or address. The FTP server ends with its object, while the
 * session is one for the whole process. Bus address, SANE folder and helper path are settings of
 * the process, so they stay in force for later code until set again.
 */
#include "support/serviziprova.h"

#include "support/testenv.h"

#include "platform/scanner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace testenv {

namespace {

QString script(const char* nome) {
    return QStringLiteral(VELMORA_SOURCE_DIR "/scripts/") + QString::fromLatin1(nome);
}

// The first line the process prints, waiting at most the given time.
QString primaRiga(QProcess& p, int millisecondi) {
    QDeadlineTimer limite(millisecondi);
    // Waits in slices of 100 ms so that the deadline and the end of the process are noticed. A
    // complete line already received still counts after the process has ended; otherwise the
    // result is empty.
    while (!p.canReadLine() && !limite.hasExpired() && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(100);
    return p.canReadLine() ? QString::fromUtf8(p.readLine()).trimmed() : QString();
}

QProcess* g_sessione = nullptr;

} // namespace

QByteArray attendiUscita(QProcess& p, const QByteArray& segno, int millisecondi) {
    QByteArray letto;
    QDeadlineTimer limite(millisecondi);
    // A short wait is one pass of the loop, never its end: only the mark, the end of the
    // process or the deadline end it.
    while (!letto.contains(segno) && !limite.hasExpired()) {
        if (p.state() == QProcess::NotRunning) {
            // Output may have arrived just before the process ended, so it is collected once more
            // before leaving.
            letto += p.readAllStandardOutput();
            break;
        }
        p.waitForReadyRead(100);
        letto += p.readAllStandardOutput();
    }
    return letto;
}

bool attendi(const std::function<bool()>& condizione, int millisecondi) {
    const QDeadlineTimer limite(millisecondi);
    // The condition is tried before the deadline, so it is checked at least once, and one that
    // came true during the last pause still counts.
    while (!condizione()) {
        if (limite.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

bool avviaFiglio(QProcess& p, const QString& test,
                 const std::vector<std::pair<QString, QString>>& variabili) {
    // Starts from this process's whole environment, so the child also sees the temporary folders
    // of the test; a variable given here replaces one of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [nome, valore] : variabili)
        env.insert(nome, valore);
    p.setProcessEnvironment(env);
    // Both options are needed: GoogleTest skips a disabled test even when the filter names it, and
    // without the filter the child would run the other tests too.
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=") + test});
    return p.waitForStarted(kAttesa);
}

ServerFtp::ServerFtp(const QString& utente, const QString& password, const QStringList& opzioni)
    : m_processo(new QProcess) {
    m_radice = root() + QStringLiteral("/ftp");
    // The log lies beside the served folder and not inside it, so it does not turn up among the
    // account's files.
    m_log = root() + QStringLiteral("/ftp-comandi.log");
    QDir().mkpath(m_radice);
    m_processo->setProcessChannelMode(QProcess::SeparateChannels);
    m_processo->setStandardErrorFile(QProcess::nullDevice());
    const QStringList argomenti{script("server-ftp-prova.py"),
                                QStringLiteral("--root"),
                                m_radice,
                                QStringLiteral("--user"),
                                utente,
                                QStringLiteral("--password"),
                                password,
                                QStringLiteral("--log"),
                                m_log};
    m_processo->start(QStringLiteral("/usr/bin/python3"), argomenti + opzioni);
    // No line, or one that is not a number, gives 0, which avviato reports as not started.
    m_porta = primaRiga(*m_processo, kAttesa).toInt();
}

ServerFtp::~ServerFtp() {
    // Closes the server's input and allows five seconds for it to end before killing it. The
    // second wait collects a killed process, so that QProcess is not deleted while its child still
    // runs.
    m_processo->closeWriteChannel();
    if (!m_processo->waitForFinished(5000))
        m_processo->kill();
    m_processo->waitForFinished(2000);
    delete m_processo;
}

QString ServerFtp::indirizzo() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_porta);
}

QStringList ServerFtp::comandi() const {
    QFile f(m_log);
    // A log that cannot be opened, as before the server has written one, counts as no commands.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QChar('\n'), Qt::SkipEmptyParts);
}

bool SessioneSegreti() {
    if (!g_sessione) {
        // Never deleted: the session must outlive every connection this process made to it,
        // and it stops once the process is gone and its standard input closes.
        g_sessione = new QProcess;
        g_sessione->setStandardErrorFile(QProcess::nullDevice());
        g_sessione->start(QStringLiteral("/bin/sh"), {script("sessione-segreti.sh")});
        const QString indirizzo = primaRiga(*g_sessione, 2 * kAttesa);
        if (indirizzo.isEmpty())
            return false;
        // Processes started from here on inherit the address as well, unless they are given
        // another environment.
        qputenv("DBUS_SESSION_BUS_ADDRESS", indirizzo.toUtf8());
    }
    // Later calls start nothing and only tell whether the session is still running.
    return g_sessione->state() == QProcess::Running;
}

bool SenzaSegreti() {
    if (g_sessione)
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root().toUtf8() + "/nessun-bus");
    return true;
}

void ScannerDiProva(const QByteArray& impostazioni) {
    // The scan helper is built beside the programs, not beside the tests.
    scanner::SetHelperPath(builtProgramFolder() + QStringLiteral("/velmora-scan"));
    // One folder serves every test, its files rewritten each time; each scan's helper reads
    // them afresh.
    static QTemporaryDir cartella;
    const QDir dir(cartella.path());
    const auto scrivi = [&](const QString& nome, const QByteArray& testo) {
        QFile f(dir.filePath(nome));
        // Truncating matters because the folder is shared: a shorter text must not keep the tail
        // of the one before.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(testo);
    };
    scrivi(QStringLiteral("dll.conf"), "test\n");
    scrivi(QStringLiteral("test.conf"),
           "number_of_devices 2\nresolution 25.0\n" + impostazioni + "\n");
    qputenv("SANE_CONFIG_DIR", cartella.path().toUtf8());
}

void AiutanteScansioneFinto(const QByteArray& corpo, const QByteArray& risposta) {
    const QString dati = writeFile(QStringLiteral("finto/risposta"), risposta);
    // The single quotes keep a path with spaces in one piece when the shell sets RISPOSTA.
    const QString programma =
        writeFile(QStringLiteral("finto/velmora-scan"),
                  "#!/bin/sh\nRISPOSTA='" + dati.toUtf8() + "'\n" + corpo + "\n");
    // A file just written is not executable, and without this permission the script could not be
    // started as a program.
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    scanner::SetHelperPath(programma);
}

int ProcessiFigli() {
    const QByteArray io = QByteArray::number(QCoreApplication::applicationPid());
    int figli = 0;
    for (const QString& voce : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stato(QStringLiteral("/proc/") + voce + QStringLiteral("/stat"));
        // Folders of /proc that are not processes have no such file, and a process may end after
        // the listing; both are passed over.
        if (!stato.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold anything, so count from its end.
        const QByteArray riga = stato.readAll();
        // For "42 (a) b) S 7 ..." the last bracket is the one after b, and two characters on the
        // text reads "S 7 ...", so campi[1] is the parent, 7. Splitting the whole line would go
        // wrong on the space in the name.
        const QList<QByteArray> campi = riga.mid(riga.lastIndexOf(')') + 2).split(' ');
        if (campi.size() > 1 && campi[1] == io)
            ++figli;
    }
    return figli;
}

} // namespace testenv
