#include "platform/scanner.h"
#include "platform/scannerprotocollo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>

namespace scanner {

namespace {

namespace pr = protocollo;

// A listing that takes longer than this is hung (a network backend may take some seconds).
constexpr int kLimiteElenco = 120'000;
// A scan that sends nothing for this long is hung (a lamp may warm up for a minute first).
constexpr int kLimiteAcquisizione = 300'000;
// Time a helper has to let the device go after its answer, and to stop when asked.
constexpr int kCongedo = 10'000;
constexpr int kRichiesta = 5'000;
// Time for the helper to start, and for an ended one to be collected.
constexpr int kAvvio = 60'000;
constexpr int kPasso = 40;

QString g_aiutante;

QString parole(const QByteArray& testo) {
    return QString::fromUtf8(testo);
}

// One run of the helper: records in, an outcome out. The helper never outlives it.
class Aiutante {
public:
    // Takes one record; false when it makes no sense here (the stream is not the helper's).
    using Ricevi = std::function<bool(char tipo, const QByteArray& dati)>;

    Aiutante(const Wait& wait, int limite)
        : m_wait(wait), m_limite(wait.silenceLimit > 0 ? wait.silenceLimit : limite) {}
    ~Aiutante() { termina(); }
    Aiutante(const Aiutante&) = delete;
    Aiutante& operator=(const Aiutante&) = delete;

    void avanzamento(qint64 fatto, qint64 totale) {
        m_fatto = fatto;
        m_totale = totale;
    }

    Result esegui(const QStringList& argomenti, const Ricevi& ricevi, QString* errore) {
        const QString programma = HelperPath();
        const auto fallito = [&](const QString& testo) {
            if (errore)
                *errore = testo;
            return Result::Failed;
        };
        if (programma.isEmpty() || !QFileInfo(programma).isExecutable())
            return fallito(QStringLiteral("Programma di acquisizione non trovato: ") + programma);
        m_p.setProgram(programma);
        m_p.setArguments(argomenti);
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // Should this program die, its helper goes too instead of scanning on for nobody.
        m_p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
        m_p.start();
        if (!m_p.waitForStarted(kAvvio)) {
            termina();
            return fallito(QStringLiteral("Impossibile avviare il programma di acquisizione ") +
                           programma + QStringLiteral(": ") + m_p.errorString());
        }

        switch (attendi(ricevi)) {
        case Fine::Risposta:
            // Closing the device may still hang in a backend: that costs a short wait only.
            attendiFine(kCongedo);
            termina();
            if (errore)
                *errore = m_parole;
            return m_esito;
        case Fine::Fermato:
            // Asked first, so that the device can stop its scan; ended if it does not.
            m_p.terminate();
            attendiFine(kRichiesta);
            termina();
            if (errore)
                *errore = QStringLiteral("Operazione annullata su richiesta.");
            return Result::Cancelled;
        case Fine::Silenzio:
            termina();
            return fallito(
                QStringLiteral("La periferica non ha risposto per %1 secondi: il programma di "
                               "acquisizione è stato chiuso.")
                    .arg(m_limite / 1000));
        case Fine::Illeggibile:
            termina();
            return fallito(QStringLiteral("Risposta non valida dal programma di acquisizione."));
        case Fine::Uscito:
            break;
        }
        if (m_p.exitStatus() == QProcess::CrashExit)
            return fallito(QStringLiteral("Il programma di acquisizione si è interrotto."));
        return fallito(
            QStringLiteral("Il programma di acquisizione si è chiuso senza risposta (codice %1).")
                .arg(m_p.exitCode()));
    }

private:
    enum class Fine { Risposta, Uscito, Fermato, Silenzio, Illeggibile };

    // Takes the helper's records until its answer, its end, the caller's stop or too long a
    // silence, whichever comes first.
    Fine attendi(const Ricevi& ricevi) {
        QElapsedTimer silenzio;
        silenzio.start();
        for (;;) {
            if (const QByteArray nuovi = m_p.readAllStandardOutput(); !nuovi.isEmpty()) {
                silenzio.restart();
                m_buffer += nuovi;
                if (!leggi(ricevi))
                    return Fine::Illeggibile;
            }
            if (m_finale)
                return Fine::Risposta;
            if (m_p.state() == QProcess::NotRunning)
                return Fine::Uscito;
            if (m_wait.progress && !m_wait.progress(m_fatto, m_totale))
                return Fine::Fermato;
            if (silenzio.elapsed() > m_limite)
                return Fine::Silenzio;
            m_p.waitForReadyRead(kPasso);
        }
    }

    bool leggi(const Ricevi& ricevi) {
        qsizetype pos = 0;
        while (!m_finale && m_buffer.size() - pos >= pr::kTesta) {
            const auto* testa = reinterpret_cast<const unsigned char*>(m_buffer.constData() + pos);
            const char tipo = static_cast<char>(testa[0]);
            const std::uint32_t lunghezza = pr::LeggiIntero(testa + 1);
            if (lunghezza > pr::kMassimo)
                return false;
            if (m_buffer.size() - pos - pr::kTesta < qsizetype(lunghezza))
                break;
            const QByteArray dati = m_buffer.mid(pos + pr::kTesta, qsizetype(lunghezza));
            pos += pr::kTesta + qsizetype(lunghezza);
            switch (tipo) {
            case pr::kFatto:
                m_finale = true;
                m_esito = Result::Complete;
                break;
            case pr::kAnnullato:
            case pr::kErrore:
                m_finale = true;
                m_esito = tipo == pr::kAnnullato ? Result::Cancelled : Result::Failed;
                m_parole = parole(dati);
                break;
            default:
                if (!ricevi(tipo, dati))
                    return false;
            }
        }
        m_buffer.remove(0, pos);
        return true;
    }

    // Waits for the helper to end by itself, with the caller's events running.
    void attendiFine(int millisecondi) {
        QElapsedTimer t;
        t.start();
        while (m_p.state() != QProcess::NotRunning && t.elapsed() < millisecondi) {
            if (m_wait.progress)
                m_wait.progress(m_fatto, m_totale);
            m_p.waitForFinished(kPasso);
        }
    }

    // Ends the helper if it still runs, and collects it.
    void termina() {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.kill();
        m_p.waitForFinished(kAvvio);
    }

    QProcess m_p;
    const Wait& m_wait;
    int m_limite;
    QByteArray m_buffer;
    bool m_finale = false;
    Result m_esito = Result::Failed;
    QString m_parole;
    qint64 m_fatto = 0, m_totale = -1;
};

struct Quadro {
    pr::Parametri p;
    QByteArray dati;
    int righe() const {
        if (p.byteRiga <= 0)
            return 0;
        const int lette = static_cast<int>(dati.size() / p.byteRiga);
        return p.righe > 0 ? std::min(p.righe, lette) : lette;
    }
    // One sample scaled to 0..255 (a 1-bit gray sample of 1 is black).
    int campione(int riga, int indice) const {
        const auto* r = reinterpret_cast<const uchar*>(dati.constData()) +
                        static_cast<qsizetype>(riga) * p.byteRiga;
        switch (p.profondita) {
        case 1: {
            const bool acceso = (r[indice / 8] >> (7 - indice % 8)) & 1;
            if (p.formato == pr::kGrigio)
                return acceso ? 0 : 255;
            return acceso ? 255 : 0;
        }
        case 16: {
            quint16 v = 0;
            std::memcpy(&v, r + std::ptrdiff_t{2} * indice, 2);
            return v >> 8;
        }
        default:
            return r[indice];
        }
    }
    // Whether every sample the picture reads lies inside a row.
    bool coerente(int larghezza, int campioniPixel) const {
        const qint64 campioni = qint64(larghezza) * campioniPixel;
        const qint64 byte = p.profondita == 1    ? (campioni + 7) / 8
                            : p.profondita == 16 ? campioni * 2
                                                 : campioni;
        return byte <= p.byteRiga;
    }
};

// Pixels per metre of a bitmap header.
struct Risoluzione {
    qint32 x = 2835; // 72 dpi, for a device that states none
    qint32 y = 2835;
};

QByteArray bitmap(int larghezza, int altezza, Risoluzione dpm,
                  const std::function<void(int, int, uchar*)>& rgb) {
    const int riga = (larghezza * 3 + 3) & ~3;
    const quint32 pixel = quint32(riga) * quint32(altezza);
    QByteArray out(54 + qsizetype(pixel), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(larghezza, d + 18);
    qToLittleEndian<qint32>(altezza, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(pixel, d + 34);
    qToLittleEndian<qint32>(dpm.x, d + 38);
    qToLittleEndian<qint32>(dpm.y, d + 42);
    for (int y = 0; y < altezza; ++y) {
        uchar* r = d + 54 + qsizetype(altezza - 1 - y) * riga; // rows go bottom-up
        for (int x = 0; x < larghezza; ++x) {
            uchar c[3];
            rgb(x, y, c);
            const std::ptrdiff_t p = std::ptrdiff_t{3} * x;
            r[p] = c[2];
            r[p + 1] = c[1];
            r[p + 2] = c[0];
        }
    }
    return out;
}

// The frames of one scan as a bitmap; empty when they make no picture.
QByteArray componi(const std::vector<Quadro>& quadri, Risoluzione dpm) {
    if (quadri.empty())
        return {};
    const Quadro& primo = quadri.front();
    const int larghezza = primo.p.pixelRiga;
    int altezza = primo.righe();
    for (const Quadro& q : quadri)
        altezza = std::min(altezza, q.righe());
    if (larghezza <= 0 || altezza <= 0)
        return {};
    if (primo.p.formato == pr::kGrigio || primo.p.formato == pr::kRgb) {
        const bool colore = primo.p.formato == pr::kRgb;
        if (!primo.coerente(larghezza, colore ? 3 : 1))
            return {};
        return bitmap(larghezza, altezza, dpm, [&](int x, int y, uchar* c) {
            for (int k = 0; k < 3; ++k)
                c[k] = uchar(primo.campione(y, colore ? 3 * x + k : x));
        });
    }
    // One pass per colour: a red, a green and a blue frame.
    const Quadro* canali[3] = {};
    for (const Quadro& q : quadri)
        if (q.p.formato >= pr::kRosso && q.p.formato <= pr::kBlu) {
            if (q.p.pixelRiga < larghezza || !q.coerente(larghezza, 1))
                return {};
            canali[q.p.formato - pr::kRosso] = &q;
        }
    return bitmap(larghezza, altezza, dpm, [&](int x, int y, uchar* c) {
        for (int k = 0; k < 3; ++k)
            c[k] = canali[k] ? uchar(canali[k]->campione(y, x)) : 0;
    });
}

std::int32_t intero(const QByteArray& dati, int indice) {
    return static_cast<std::int32_t>(pr::LeggiIntero(
        reinterpret_cast<const unsigned char*>(dati.constData()) + std::ptrdiff_t{4} * indice));
}

} // namespace

QString Device::label() const {
    const QString nome = (vendor + QChar(' ') + model).trimmed();
    return nome.isEmpty() ? name : nome + QStringLiteral(" (") + name + QChar(')');
}

QString HelperPath() {
    if (!g_aiutante.isEmpty())
        return g_aiutante;
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-scan");
}

void SetHelperPath(const QString& path) {
    g_aiutante = path;
}

std::vector<Device> Devices(const Wait& wait, Result* result, QString* error) {
    std::vector<Device> elenco;
    Aiutante aiutante(wait, kLimiteElenco);
    const Result esito = aiutante.esegui(
        {QString::fromLatin1(pr::kElenco)},
        [&](char tipo, const QByteArray& dati) {
            const QList<QByteArray> campi = dati.split('\0');
            if (tipo != pr::kDispositivo || campi.size() != 5)
                return false;
            elenco.push_back(
                {parole(campi[0]), parole(campi[1]), parole(campi[2]), parole(campi[3])});
            return true;
        },
        error);
    if (result)
        *result = esito;
    if (esito != Result::Complete)
        elenco.clear();
    return elenco;
}

Result AcquireToBitmap(const QString& device, const QString& path, QString* error,
                       const Wait& wait) {
    Risoluzione dpm;
    std::vector<Quadro> quadri;
    bool aperto = false; // a frame has begun and not ended
    Aiutante aiutante(wait, kLimiteAcquisizione);
    const auto ricevi = [&](char tipo, const QByteArray& dati) {
        switch (tipo) {
        case pr::kRisoluzione:
            if (dati.size() != 8)
                return false;
            if (const qint32 x = intero(dati, 0); x > 0)
                dpm.x = x;
            if (const qint32 y = intero(dati, 1); y > 0)
                dpm.y = y;
            return true;
        case pr::kQuadro: {
            if (aperto || dati.size() != qsizetype{4} * pr::kCampiQuadro)
                return false;
            Quadro q;
            q.p = {intero(dati, 0), intero(dati, 1), intero(dati, 2),
                   intero(dati, 3), intero(dati, 4), intero(dati, 5)};
            quadri.push_back(std::move(q));
            aperto = true;
            aiutante.avanzamento(0, quadri.back().p.righe > 0 && quadri.back().p.byteRiga > 0
                                        ? qint64(quadri.back().p.righe) * quadri.back().p.byteRiga
                                        : -1);
            return true;
        }
        case pr::kDati: {
            if (!aperto)
                return false;
            Quadro& q = quadri.back();
            q.dati += dati;
            aiutante.avanzamento(q.dati.size(), q.p.righe > 0 && q.p.byteRiga > 0
                                                    ? qint64(q.p.righe) * q.p.byteRiga
                                                    : -1);
            return true;
        }
        case pr::kFineQuadro:
            if (!aperto)
                return false;
            aperto = false;
            return true;
        default:
            return false;
        }
    };
    QString parole;
    const Result esito =
        aiutante.esegui({QString::fromLatin1(pr::kAcquisisci), device}, ricevi, &parole);
    const auto fine = [&](Result r, const QString& testo) {
        if (error)
            *error = testo;
        return r;
    };
    if (esito != Result::Complete)
        return fine(esito, parole);
    if (aperto)
        return fine(Result::Failed, QStringLiteral("L'immagine ricevuta è incompleta."));
    const QByteArray bmp = componi(quadri, dpm);
    if (bmp.isEmpty())
        return fine(Result::Failed, QStringLiteral("La periferica non ha inviato un'immagine."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
        return fine(Result::Failed, QStringLiteral("Impossibile scrivere il file ") + path);
    return fine(Result::Complete, {});
}

} // namespace scanner
