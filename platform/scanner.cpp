#include "platform/scanner.h"
#include "platform/scannerprotocollo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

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

// A row is all of a picture this program holds at once, as the device sends it and as the
// bitmap keeps it; a longer one is refused like a picture past the bitmap's size.
constexpr qint64 kMassimoRiga = qint64{16} << 20;
constexpr int kTestaBitmap = 54;

QString g_aiutante;

QString parole(const QByteArray& testo) {
    return QString::fromUtf8(testo);
}

QString nonScrivibile(const QString& path) {
    return QStringLiteral("Impossibile scrivere il file ") + path;
}

// One run of the helper: records in, an outcome out. Neither the helper nor anything it
// started outlives it: the helper leads a process group of its own, and every ending ends
// that whole group.
class Aiutante {
public:
    // Takes one record; false when it makes no sense here (the stream is not the helper's),
    // or when the caller refused the picture (rifiuta).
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

    // Called by a Ricevi that returns false because it cannot take the picture: the helper
    // is asked to stop, and the call fails with this text.
    void rifiuta(const QString& testo) { m_rifiuto = testo; }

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
        m_p.setChildProcessModifier([] {
            // Its own session and process group, so that whatever it or a driver it loads
            // starts can be ended with it.
            ::setsid();
#ifdef Q_OS_LINUX
            // Should this program die, the helper goes too instead of scanning on for nobody
            // (velmora-scan then ends its group itself).
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        });
        m_p.start();
        if (!m_p.waitForStarted(kAvvio)) {
            termina();
            return fallito(QStringLiteral("Impossibile avviare il programma di acquisizione ") +
                           programma + QStringLiteral(": ") + m_p.errorString());
        }
        m_gruppo = static_cast<pid_t>(m_p.processId());

        switch (attendi(ricevi)) {
        case Fine::Risposta:
            // Closing the device may still hang in a backend: that costs a short wait only.
            attendiFine(kCongedo);
            termina();
            if (errore)
                *errore = m_parole;
            return m_esito;
        case Fine::Fermato:
            ferma();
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
            if (!m_rifiuto.isEmpty()) {
                ferma();
                return fallito(m_rifiuto);
            }
            termina();
            return fallito(QStringLiteral("Risposta non valida dal programma di acquisizione."));
        case Fine::Uscito:
            termina();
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
                // SANE's own words, in English, said as the device's.
                m_parole = (tipo == pr::kAnnullato
                                ? QStringLiteral("La periferica ha annullato l'acquisizione: ")
                                : QStringLiteral("La periferica ha segnalato un errore: ")) +
                           parole(dati);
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

    // Asked first, so that the device can stop its scan; ended if it does not.
    void ferma() {
        if (m_p.state() != QProcess::NotRunning)
            m_p.terminate();
        attendiFine(kRichiesta);
        termina();
    }

    // Ends the helper's whole group, the helper too if it still runs, and collects it. The
    // group is ended also after the helper itself has gone: a process it started may remain.
    void termina() {
        if (m_gruppo > 0)
            ::kill(-m_gruppo, SIGKILL);
        m_gruppo = 0;
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.kill();
        m_p.waitForFinished(kAvvio);
    }

    QProcess m_p;
    pid_t m_gruppo = 0;
    const Wait& m_wait;
    int m_limite;
    QByteArray m_buffer;
    bool m_finale = false;
    Result m_esito = Result::Failed;
    QString m_parole;
    QString m_rifiuto;
    qint64 m_fatto = 0, m_totale = -1;
};

// Pixels per metre of a bitmap header.
struct Risoluzione {
    qint32 x = 2835; // 72 dpi, for a device that states none
    qint32 y = 2835;
};

// Bytes of one row of a 24-bit bitmap, padded to four.
qint64 rigaBitmap(qint64 larghezza) {
    return (larghezza * 3 + 3) & ~qint64{3};
}

qint64 dimensioneBitmap(qint64 larghezza, qint64 altezza) {
    return kTestaBitmap + rigaBitmap(larghezza) * altezza;
}

QByteArray testaBitmap(int larghezza, int altezza, Risoluzione dpm) {
    QByteArray out(kTestaBitmap, '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    // Both fit: a larger picture is refused before its first row.
    qToLittleEndian<quint32>(quint32(dimensioneBitmap(larghezza, altezza)), d + 2);
    qToLittleEndian<quint32>(kTestaBitmap, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(larghezza, d + 18);
    qToLittleEndian<qint32>(altezza, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(quint32(rigaBitmap(larghezza) * altezza), d + 34);
    qToLittleEndian<qint32>(dpm.x, d + 38);
    qToLittleEndian<qint32>(dpm.y, d + 42);
    return out;
}

// Where one colour of a bitmap row comes from: sample passo * x + primo of a device row.
struct Canale {
    const pr::Parametri* p = nullptr;
    const uchar* riga = nullptr;
    int passo = 1;
    int primo = 0;

    // The sample scaled to 0..255 (a 1-bit grey sample of 1 is black).
    uchar campione(qint64 x) const {
        const qint64 i = passo * x + primo;
        switch (p->profondita) {
        case 1: {
            const bool acceso = (riga[i / 8] >> (7 - i % 8)) & 1;
            if (p->formato == pr::kGrigio)
                return acceso ? 0 : 255;
            return acceso ? 255 : 0;
        }
        case 16: {
            quint16 v = 0;
            std::memcpy(&v, riga + 2 * i, 2);
            return uchar(v >> 8);
        }
        default:
            return riga[i];
        }
    }
};

// One bitmap row (blue, green, red) from the red, green and blue channels.
void componiRiga(const Canale (&canali)[3], int larghezza, uchar* bgr) {
    for (qint64 x = 0; x < larghezza; ++x) {
        bgr[3 * x] = canali[2].campione(x);
        bgr[3 * x + 1] = canali[1].campione(x);
        bgr[3 * x + 2] = canali[0].campione(x);
    }
}

// One frame as it arrives: its rows are put together one at a time and go either straight
// into the bitmap (a one-pass picture of known height) or into a file of their own, read
// back when the picture is whole (three passes, or a height known only at the end).
struct Quadro {
    pr::Parametri p;
    QByteArray riga;  // the row being put together
    qint64 righe = 0; // complete rows received
    bool finito = false;
    std::unique_ptr<QTemporaryFile> righeSalvate;

    bool unPassaggio() const { return p.formato == pr::kGrigio || p.formato == pr::kRgb; }
    // Device bytes the picture reads of each row.
    qint64 byteLetti(qint64 larghezza) const {
        const qint64 campioni = larghezza * (p.formato == pr::kRgb ? 3 : 1);
        return p.profondita == 1 ? (campioni + 7) / 8 : campioni * (p.profondita / 8);
    }
    // The colours of a bitmap row from one device row of this frame.
    void canali(const uchar* r, Canale (&c)[3]) const {
        for (int k = 0; k < 3; ++k)
            c[k] = p.formato == pr::kRgb ? Canale{&p, r, 3, k} : Canale{&p, r, 1, 0};
    }
};

std::int32_t intero(const QByteArray& dati, int indice) {
    return static_cast<std::int32_t>(pr::LeggiIntero(
        reinterpret_cast<const unsigned char*>(dati.constData()) + std::ptrdiff_t{4} * indice));
}

QString megabyte(qint64 byte) {
    return QString::number((byte + (1 << 20) - 1) >> 20);
}

// One scan's picture, written to its file as its rows arrive; the file takes the picture's
// name only when the picture is whole.
class Acquisizione {
public:
    Acquisizione(const QString& path, Aiutante& aiutante, const Wait& wait)
        : m_path(path), m_file(path), m_aiutante(aiutante), m_wait(wait) {}

    bool ricevi(char tipo, const QByteArray& dati) {
        switch (tipo) {
        case pr::kRisoluzione:
            if (dati.size() != 8)
                return false;
            if (const qint32 x = intero(dati, 0); x > 0)
                m_dpm.x = x;
            if (const qint32 y = intero(dati, 1); y > 0)
                m_dpm.y = y;
            return true;
        case pr::kQuadro:
            if (aperto() || dati.size() != qsizetype{4} * pr::kCampiQuadro)
                return false;
            return inizia({intero(dati, 0), intero(dati, 1), intero(dati, 2), intero(dati, 3),
                           intero(dati, 4), intero(dati, 5)});
        case pr::kDati:
            return aperto() && aggiungi(dati);
        case pr::kFineQuadro:
            if (!aperto())
                return false;
            if (m_ignorato)
                m_ignorato = false;
            else
                m_quadri.back().finito = true;
            return true;
        default:
            return false;
        }
    }

    // After the helper's complete answer: the picture under its name, or why there is none.
    Result concludi(QString* errore) {
        const auto fine = [&](Result r, const QString& testo) {
            if (errore)
                *errore = testo;
            return r;
        };
        const QString incompleta = QStringLiteral("L'immagine ricevuta è incompleta");
        const QString nessuna = QStringLiteral("La periferica non ha inviato un'immagine.");
        if (m_quadri.empty())
            return fine(Result::Failed, nessuna);
        if (aperto())
            return fine(Result::Failed, incompleta + QChar('.'));
        const Quadro* canali[3] = {};
        for (const Quadro& q : m_quadri) {
            if (q.p.righe > 0 && q.righe < q.p.righe)
                return fine(Result::Failed,
                            incompleta +
                                QStringLiteral(": %1 righe su %2.").arg(q.righe).arg(q.p.righe));
            if (!q.riga.isEmpty())
                return fine(Result::Failed,
                            incompleta + QStringLiteral(": l'ultima riga è interrotta."));
            if (q.unPassaggio())
                canali[0] = canali[1] = canali[2] = &q;
            else
                canali[q.p.formato - pr::kRosso] = &q;
        }
        if (!canali[0] || !canali[1] || !canali[2])
            return fine(Result::Failed,
                        incompleta + QStringLiteral(": mancano dei colori dell'immagine."));
        if (std::any_of(std::begin(canali), std::end(canali),
                        [](const Quadro* q) { return q->righe == 0; }))
            return fine(Result::Failed, nessuna);
        if (!m_diretto) {
            const Result r = componi(canali);
            if (r == Result::Cancelled)
                return fine(r, QStringLiteral("Operazione annullata su richiesta."));
            if (r != Result::Complete)
                return fine(r, nonScrivibile(m_path));
        }
        if (!m_file.commit())
            return fine(Result::Failed, nonScrivibile(m_path));
        return fine(Result::Complete, {});
    }

private:
    bool aperto() const { return m_ignorato || (!m_quadri.empty() && !m_quadri.back().finito); }

    bool rifiuta(const QString& testo) {
        m_aiutante.rifiuta(testo);
        return false;
    }

    static QString consiglio() {
        return QStringLiteral(" Ridurre la risoluzione o l'area da acquisire.");
    }

    // A picture past the bitmap's size, of `righe` rows stated (note) or received so far.
    QString troppoGrande(qint64 righe, bool note) const {
        const QString limite = megabyte(kMaxBitmapBytes);
        if (note)
            return QStringLiteral("L'immagine da acquisire è troppo grande: %1 x %2 pixel "
                                  "richiedono una bitmap di %3 MB, oltre il limite di %4 MB.")
                       .arg(m_larghezza)
                       .arg(righe)
                       .arg(megabyte(dimensioneBitmap(m_larghezza, righe)), limite) +
                   consiglio();
        return QStringLiteral("L'immagine da acquisire è troppo grande: oltre %1 righe di %2 "
                              "pixel supera il limite di %3 MB di una bitmap.")
                   .arg(righe - 1)
                   .arg(m_larghezza)
                   .arg(limite) +
               consiglio();
    }

    // Whether a frame of this many rows stays within the bitmap's size and this program's
    // bounds (its device bytes are kept in a file until the end).
    bool entro(const Quadro& q, qint64 righe) const {
        return dimensioneBitmap(m_larghezza, righe) <= kMaxBitmapBytes &&
               qint64(q.p.byteRiga) * righe <= 2 * kMaxBitmapBytes;
    }

    bool inizia(const pr::Parametri& p) {
        // After a one-pass frame the picture is complete; a frame after it is no part of it.
        if (!m_quadri.empty() && m_quadri.front().unPassaggio()) {
            m_ignorato = true;
            return true;
        }
        Quadro q;
        q.p = p;
        const bool formatoNoto = p.formato >= pr::kGrigio && p.formato <= pr::kBlu &&
                                 (p.profondita == 1 || p.profondita == 8 || p.profondita == 16);
        const QString nonLeggibile =
            QStringLiteral("La periferica ha inviato l'immagine in un formato che il programma "
                           "non sa leggere (formato %1, %2 bit per campione).")
                .arg(p.formato)
                .arg(p.profondita);
        if (!formatoNoto)
            return rifiuta(nonLeggibile);
        if (m_quadri.empty())
            m_larghezza = p.pixelRiga;
        else if (q.unPassaggio())
            return rifiuta(nonLeggibile); // one pass after the first of three
        if (m_larghezza <= 0 || p.pixelRiga < m_larghezza || p.righe == 0 || p.righe < -1 ||
            p.byteRiga <= 0 || q.byteLetti(m_larghezza) > p.byteRiga)
            return rifiuta(nonLeggibile);
        if (p.byteRiga > kMassimoRiga || rigaBitmap(m_larghezza) > kMassimoRiga)
            return rifiuta(QStringLiteral("L'immagine da acquisire è troppo grande: righe di %1 "
                                          "pixel superano il limite di %2 MB per riga.")
                               .arg(m_larghezza)
                               .arg(megabyte(kMassimoRiga)) +
                           consiglio());
        if (p.righe > 0 && !entro(q, p.righe))
            return rifiuta(troppoGrande(p.righe, true));
        q.riga.reserve(p.byteRiga);
        // A one-pass picture of known height goes straight into its place in the bitmap.
        m_diretto = m_quadri.empty() && q.unPassaggio() && p.righe > 0;
        if (m_diretto) {
            m_bgr.resize(rigaBitmap(m_larghezza));
            if (!m_file.open(QIODevice::WriteOnly) ||
                m_file.write(testaBitmap(m_larghezza, p.righe, m_dpm)) != kTestaBitmap)
                return rifiuta(nonScrivibile(m_path));
        } else {
            q.righeSalvate = std::make_unique<QTemporaryFile>(
                QFileInfo(m_path).absolutePath() + QStringLiteral("/velmora-scan-XXXXXX"));
            if (!q.righeSalvate->open())
                return rifiuta(nonScrivibile(m_path));
        }
        m_quadri.push_back(std::move(q));
        m_aiutante.avanzamento(0, p.righe > 0 ? qint64(p.righe) * p.byteRiga : -1);
        return true;
    }

    bool aggiungi(const QByteArray& dati) {
        if (m_ignorato)
            return true;
        Quadro& q = m_quadri.back();
        for (qsizetype pos = 0; pos < dati.size();) {
            const qsizetype parte =
                std::min<qsizetype>(dati.size() - pos, q.p.byteRiga - q.riga.size());
            q.riga.append(dati.constData() + pos, parte);
            pos += parte;
            if (q.riga.size() < q.p.byteRiga)
                break;
            // More rows than the frame stated: not the helper's stream.
            if (q.p.righe > 0 && q.righe >= q.p.righe)
                return false;
            if (q.p.righe < 0 && !entro(q, q.righe + 1))
                return rifiuta(troppoGrande(q.righe + 1, false));
            if (!scriviRiga(q))
                return rifiuta(nonScrivibile(m_path));
            ++q.righe;
            q.riga.clear();
        }
        const qint64 fatto = q.righe * q.p.byteRiga + q.riga.size();
        m_aiutante.avanzamento(fatto, q.p.righe > 0 ? qint64(q.p.righe) * q.p.byteRiga : -1);
        return true;
    }

    bool scriviRiga(const Quadro& q) {
        if (!m_diretto)
            return q.righeSalvate->write(q.riga) == q.riga.size();
        Canale c[3];
        q.canali(reinterpret_cast<const uchar*>(q.riga.constData()), c);
        componiRiga(c, m_larghezza, reinterpret_cast<uchar*>(m_bgr.data()));
        // Bitmap rows go bottom-up.
        const qint64 posto = kTestaBitmap + (q.p.righe - 1 - q.righe) * m_bgr.size();
        return m_file.seek(posto) && m_file.write(m_bgr) == m_bgr.size();
    }

    // The bitmap from the rows kept in files, bottom row first, with the caller's events
    // running.
    Result componi(const Quadro* const (&canali)[3]) {
        qint64 altezza = canali[0]->righe;
        for (const Quadro* q : canali)
            altezza = std::min(altezza, q->righe);
        if (altezza <= 0)
            return Result::Failed;
        m_bgr.resize(rigaBitmap(m_larghezza));
        if (!m_file.open(QIODevice::WriteOnly) ||
            m_file.write(testaBitmap(m_larghezza, int(altezza), m_dpm)) != kTestaBitmap)
            return Result::Failed;
        QByteArray righe[3];
        QElapsedTimer passo;
        passo.start();
        for (qint64 y = altezza - 1; y >= 0; --y) {
            Canale c[3];
            for (int k = 0; k < 3; ++k) {
                const Quadro& q = *canali[k];
                if (k == 0 || canali[k] != canali[k - 1]) {
                    righe[k].resize(q.p.byteRiga);
                    if (!q.righeSalvate->seek(y * q.p.byteRiga) ||
                        q.righeSalvate->read(righe[k].data(), q.p.byteRiga) != q.p.byteRiga)
                        return Result::Failed;
                } else {
                    righe[k] = righe[k - 1];
                }
                Canale tutti[3];
                q.canali(reinterpret_cast<const uchar*>(righe[k].constData()), tutti);
                c[k] = tutti[k];
            }
            componiRiga(c, m_larghezza, reinterpret_cast<uchar*>(m_bgr.data()));
            if (m_file.write(m_bgr) != m_bgr.size())
                return Result::Failed;
            if (m_wait.progress && passo.elapsed() >= kPasso) {
                passo.restart();
                if (!m_wait.progress((altezza - y) * m_bgr.size(), altezza * m_bgr.size()))
                    return Result::Cancelled;
            }
        }
        return Result::Complete;
    }

    const QString m_path;
    QSaveFile m_file;
    Aiutante& m_aiutante;
    const Wait& m_wait;
    Risoluzione m_dpm;
    std::vector<Quadro> m_quadri;
    int m_larghezza = 0;
    bool m_diretto = false;  // the rows go straight into the bitmap
    bool m_ignorato = false; // a frame after the picture is open: no part of it
    QByteArray m_bgr;        // one bitmap row
};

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
    Aiutante aiutante(wait, kLimiteAcquisizione);
    Acquisizione acquisizione(path, aiutante, wait);
    QString parole;
    const Result esito = aiutante.esegui(
        {QString::fromLatin1(pr::kAcquisisci), device},
        [&](char tipo, const QByteArray& dati) { return acquisizione.ricevi(tipo, dati); },
        &parole);
    if (esito != Result::Complete) {
        if (error)
            *error = parole;
        return esito;
    }
    return acquisizione.concludi(error);
}

} // namespace scanner
