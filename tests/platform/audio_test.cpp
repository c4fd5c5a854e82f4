/*
 * Tests the MCI-style command strings and SuonaFile, which plays and stops a file through them. In
 * the Audio fixture a factory hands out devices that write their calls into a shared Registro,
 * while an observer adds each command with its result code, so a test can compare what was asked
 * with what reached a device. The AudioReale tests clear the factory and use real files, with a
 * private silent sound server where its program is installed. The alias "suono" carries state from
 * one command to the next, so the order of commands matters.
 */
#include "platform/audio.h"
#include "support/testenv.h"

#include <QAudioDevice>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// What the devices were asked to do, in order.
struct Registro {
    std::vector<QString> eventi;
    // Command strings with their result codes, refused commands included.
    std::vector<std::pair<QString, int>> comandi;
};

// A device that makes no sound. It keeps a reference to the Registro and writes to it even while
// being destroyed, so the Registro must outlive it.
class DispositivoRegistrato : public audio::Dispositivo {
public:
    explicit DispositivoRegistrato(Registro& r) : m_r(r) {}
    // Destruction counts as closing: this is how the tests learn that a device has been let go.
    ~DispositivoRegistrato() override { m_r.eventi.push_back("chiudi " + m_file); }
    bool Apri(const QString& file) override {
        m_file = file;
        m_r.eventi.push_back("apri " + file);
        // A path containing "mancante" plays the part of a file that cannot be opened. The event
        // is already written by then, so a refused open is listed too.
        return !file.contains(QLatin1String("mancante"));
    }
    bool Suona() override {
        m_r.eventi.push_back("suona " + m_file);
        m_suona = true;
        return true;
    }
    QString Modo() const override { return m_suona ? "playing" : "stopped"; }

private:
    Registro& m_r;
    QString m_file;
    bool m_suona = false;
};

class Audio : public ::testing::Test {
protected:
    Audio() : guard([this] { return std::make_unique<DispositivoRegistrato>(r); }) {
        audio::ImpostaOsservatore(
            [this](const QString& c, int esito) { r.comandi.emplace_back(c, esito); });
    }
    // Declared before guard, so it is destroyed after it and is still there if the guard's
    // destructor closes a device.
    Registro r;
    audio::FabbricaGuard guard;
};

using Comandi = std::vector<std::pair<QString, int>>;
using Eventi = std::vector<QString>;

TEST_F(Audio, PlayThenStopSendsTheCommandStringsAndClosesTheDevice) {
    SuonaFile("/musica/il mio brano.mp3", false);
    EXPECT_EQ(r.comandi,
              (Comandi{{"open \"/musica/il mio brano.mp3\" alias suono", 0}, {"play suono", 0}}));
    EXPECT_EQ(r.eventi,
              (Eventi{"apri /musica/il mio brano.mp3", "suona /musica/il mio brano.mp3"}));

    // Only the commands are cleared. The events go on growing, which is why the last check reads
    // just their end.
    r.comandi.clear();
    SuonaFile(QString(), true);
    // The second close names nothing and has no effect.
    EXPECT_EQ(r.comandi, (Comandi{{"close suono", 0}, {"close ", audio::mciParametroMancante}}));
    EXPECT_EQ(r.eventi.back(), "chiudi /musica/il mio brano.mp3");
}

TEST_F(Audio, APlayWhileTheAliasIsOpenKeepsTheOpenFile) {
    SuonaFile("/a.mp3", false);
    SuonaFile("/b.mp3", false);
    // A play sends two commands, so index 2 is the second call's open. It is refused, but the play
    // that follows still reaches the alias and starts /a.mp3 again.
    EXPECT_EQ(r.comandi[2],
              std::make_pair(QString("open \"/b.mp3\" alias suono"), int(audio::mciAliasInUso)));
    EXPECT_EQ(r.eventi, (Eventi{"apri /a.mp3", "suona /a.mp3", "suona /a.mp3"}));

    // Stopping closes it, even once the sound has ended, and the next play opens anew.
    SuonaFile(QString(), true);
    SuonaFile("/b.mp3", false);
    EXPECT_EQ(r.eventi, (Eventi{"apri /a.mp3", "suona /a.mp3", "suona /a.mp3", "chiudi /a.mp3",
                                "apri /b.mp3", "suona /b.mp3"}));
}

TEST_F(Audio, StopWithNothingOpenAndPlayOfAMissingFileDoNothing) {
    SuonaFile(QString(), true);
    // A stop sends two closes, at 0 and 1, so the open and play of the missing file stand at 2 and
    // 3.
    EXPECT_EQ(r.comandi[0].second, audio::mciDispositivoSconosciuto);
    EXPECT_TRUE(r.eventi.empty());

    SuonaFile("/mancante.mp3", false);
    EXPECT_EQ(r.comandi[2].second, audio::mciFileNonApribile);
    EXPECT_EQ(r.comandi[3].second, audio::mciDispositivoSconosciuto);
    // The refused device was released at once; nothing stays open under the alias.
    EXPECT_EQ(r.eventi, (Eventi{"apri /mancante.mp3", "chiudi /mancante.mp3"}));
    QString modo;
    EXPECT_EQ(audio::mciSendString("status suono mode", &modo), audio::mciDispositivoSconosciuto);
}

TEST_F(Audio, CommandStrings) {
    struct Caso {
        const char* comando;
        int esito;
        const char* risposta;
    };
    // The rows run in order on shared state: the first status reads "stopped" because play comes
    // after it, and the last close succeeds because the alias from the first row is still open.
    const Caso casi[] = {
        {"open /x.wav alias Suono", 0, ""},  // unquoted path, alias in any case
        {"STATUS suono MODE", 0, "stopped"}, // names and words without case
        {"play SUONO", 0, ""},               //
        {"status suono mode", 0, "playing"}, //
        {"open \"/y.wav\" alias suono", audio::mciAliasInUso, ""},
        {"open \"/y.wav\" type mpegvideo", 0, ""}, // no alias: the file names the device
        {"close /y.wav", 0, ""},                   //
        {"open \"/z.wav\" alias", audio::mciParametroMancante, ""},
        {"open \"/z.wav\" shareable x", audio::mciParolaSconosciuta, ""},
        {"play suono from 0", audio::mciParolaSconosciuta, ""},
        {"status suono", audio::mciParametroMancante, ""},
        {"seek suono to start", audio::mciComandoSconosciuto, ""},
        {"", audio::mciComandoSconosciuto, ""},
        {"close altro", audio::mciDispositivoSconosciuto, ""},
        {"close suono", 0, ""},
    };
    for (const Caso& c : casi) {
        // Starting from "x" shows that the reply is emptied even when a command fails or has no
        // answer.
        QString risposta = "x";
        EXPECT_EQ(audio::mciSendString(c.comando, &risposta), c.esito) << c.comando;
        EXPECT_EQ(risposta, c.risposta) << c.comando;
    }
    EXPECT_EQ(r.eventi, (Eventi{"apri /x.wav", "suona /x.wav", "apri /y.wav", "chiudi /y.wav",
                                "chiudi /x.wav"}));
}

// A short tone as a 16-bit mono PCM WAV file.
QByteArray wav(double secondi) {
    const int frequenza = 22050;
    // Each sample takes two bytes, so three seconds give 66150 samples and 132300 bytes of data.
    const int campioni = int(secondi * frequenza);
    QByteArray dati;
    QDataStream s(&dati, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // data, so 132336 for three seconds.
    s << quint32(36 + campioni * 2);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(frequenza) << quint32(frequenza * 2)
      << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(campioni * 2);
    for (int i = 0; i < campioni; ++i)
        s << qint16(8000 * qSin(2 * M_PI * 440 * i / frequenza));
    return dati;
}

// A private sound server with a silent output, started where the machine has the program;
// the players of this process reach it through PULSE_SERVER.
class ServerAudio {
public:
    bool Avvia() {
        const QString programma = QStandardPaths::findExecutable("pulseaudio");
        if (programma.isEmpty())
            return false;
        const QString presa = testenv::root() + "/pulse.sock";
        m_processo.setProcessChannelMode(QProcess::MergedChannels);
        // Staying in the foreground keeps the server a child that the destructor can stop. With -n
        // the default script is not read, so the modules named here must supply both the output
        // and the socket; the idle time of -1 stops it from leaving while no client is connected.
        m_processo.start(programma,
                         {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                          "--use-pid-file=no", "--log-target=stderr", "-L",
                          "module-null-sink sink_name=muto", "-L",
                          "module-native-protocol-unix auth-anonymous=1 socket=" + presa});
        if (!m_processo.waitForStarted(testenv::kAttesa))
            return false;
        const QDeadlineTimer scadenza(testenv::kAttesa);
        // The socket appears some time after the process starts. The loop also ends if the server
        // dies, so a failed start does not use up the whole wait.
        while (!QFileInfo::exists(presa) && m_processo.state() == QProcess::Running &&
               !scadenza.hasExpired())
            QTest::qWait(20);
        if (!QFileInfo::exists(presa))
            return false;
        // Has to be set before a player connects, so the test calls Avvia before it asks for the
        // outputs.
        qputenv("PULSE_SERVER", ("unix:" + presa).toUtf8());
        return true;
    }
    ~ServerAudio() {
        if (m_processo.state() == QProcess::NotRunning)
            return;
        m_processo.terminate();
        // Five seconds are allowed for an orderly end before the kill; the wait after it lets the
        // process finish before QProcess is destroyed.
        if (!m_processo.waitForFinished(5000))
            m_processo.kill();
        m_processo.waitForFinished(2000);
    }

private:
    QProcess m_processo;
};

// Waits until the device reports the mode; false on time-out.
bool attendiModo(const QString& atteso, int millisecondi) {
    const QDeadlineTimer scadenza(millisecondi);
    QString modo;
    while (!scadenza.hasExpired()) {
        // An error means the alias is not open, and waiting longer would not bring the mode.
        if (audio::mciSendString("status suono mode", &modo) != 0)
            return false;
        if (modo == atteso)
            return true;
        // qWait processes events while it waits, so a player that reports through the event loop
        // can move on.
        QTest::qWait(20);
    }
    return false;
}

TEST(AudioReale, PlaysAGeneratedWavThroughTheSystemOutput) {
    ServerAudio server;
    const bool privato = server.Avvia();
    // The outputs decide, not the server: if Avvia fails, an output of the machine itself is still
    // used.
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << (privato ? "the private sound server offers no output"
                                 : "no audio output and no sound server program on this "
                                   "machine: real playback not tried");
    audio::ImpostaFabbrica(nullptr);
    // Seconds long, so that a busy machine's slow polling still sees it playing.
    const QString file = testenv::writeFile("suoni/un tono.wav", wav(3));

    SuonaFile(file, false);
    EXPECT_TRUE(attendiModo("playing", testenv::kAttesa));
    // The sound ends by itself; the device stays open until it is stopped.
    EXPECT_TRUE(attendiModo("stopped", testenv::kAttesa));
    SuonaFile(QString(), true);
    QString modo;
    EXPECT_EQ(audio::mciSendString("status suono mode", &modo), audio::mciDispositivoSconosciuto);
}

TEST(AudioReale, AMissingFileIsRefusedWhenOpened) {
    audio::ImpostaFabbrica(nullptr);
    EXPECT_EQ(audio::mciSendString("open \"" + testenv::root() + "/nessuno.mp3\" alias suono"),
              audio::mciFileNonApribile);
    EXPECT_EQ(audio::mciSendString("play suono"), audio::mciDispositivoSconosciuto);
}

} // namespace
