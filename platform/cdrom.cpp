/*
 * Reads a disc's table of contents through libcdio and derives track counts, offsets, durations
 * and a serial number from it. Each query that takes a drive calls LeggiToc anew, so nothing is
 * cached between calls, and a failed read turns into false, zero or an empty string. Positions are
 * frame counts; ImpaccaMSF packs them into minutes, seconds and frames, and the small accessors at
 * the end take them apart again.
 */
#include "platform/cdrom.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace cdrom {

namespace {

// libcdio reports every probe that does not match (an image driver trying a device, a
// missing file) on stderr; the callers get the outcome from the result instead.
void silenzioso(cdio_log_level_t, const char*) {}

// Lets the unique_ptr in LeggiToc release the libcdio handle on every return path.
struct ChiudiCdio {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};

} // namespace

Result LeggiToc(const QString& drive, Toc& toc) {
    static std::once_flag log;
    // The log handler is global to libcdio, so setting it once per process is enough.
    std::call_once(log, [] { cdio_log_set_handler(silenzioso); });
    toc = Toc{};
    // An empty source would make libcdio pick a default device of its own.
    if (drive.trimmed().isEmpty())
        return Result::NoDisc;
    const QByteArray sorgente = drive.toLocal8Bit();
    std::unique_ptr<CdIo_t, ChiudiCdio> cd(cdio_open(sorgente.constData(), DRIVER_UNKNOWN));
    if (!cd)
        return Result::NoDisc;
    const track_t prima = cdio_get_first_track_num(cd.get());
    const track_t tracce = cdio_get_num_tracks(cd.get());
    if (prima == CDIO_INVALID_TRACK || tracce == CDIO_INVALID_TRACK || tracce == 0 || tracce > 99)
        return Result::NoToc;
    Toc letto;
    // The first track's number need not be 1, so tracks are asked for from prima onwards while
    // Inizi is filled from index 0. Starts must rise strictly, or the whole table is refused.
    for (int i = 0; i < tracce; ++i) {
        const lba_t lba = cdio_get_track_lba(cd.get(), static_cast<track_t>(prima + i));
        if (lba == CDIO_INVALID_LBA || (!letto.Inizi.empty() && lba <= letto.Inizi.back()))
            return Result::NoToc;
        letto.Inizi.push_back(lba);
    }
    letto.LeadOut = cdio_get_track_lba(cd.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (letto.LeadOut == CDIO_INVALID_LBA || letto.LeadOut <= letto.Inizi.back())
        return Result::NoToc;
    // The caller's toc is filled only here, so any failure leaves it empty. Success guarantees at
    // least one track and a lead-out beyond the last start, which the front() and back() calls in
    // the other functions rely on.
    toc = std::move(letto);
    return Result::Ok;
}

QStringList CaricaDriveCD() {
    QStringList out;
    char** elenco = cdio_get_devices(DRIVER_DEVICE);
    for (char** d = elenco; d && *d; ++d)
        out << QString::fromLocal8Bit(*d);
    cdio_free_device_list(elenco);
    return out;
}

bool DriveCDPronto(const QString& drive) {
    Toc toc;
    return LeggiToc(drive, toc) == Result::Ok;
}

qint32 NumeroSerieVolume(const QString& drive) {
    Toc toc;
    if (LeggiToc(drive, toc) != Result::Ok)
        return 0;
    // Unsigned, so that the sum wraps on overflow. Each start adds minutes, seconds and frames as
    // one number: at 75 frames a second, a start of 150 is 0:02:00 and adds 2 << 8, or 512.
    quint32 serie = 0;
    for (qint32 inizio : toc.Inizi) {
        const qint32 msf = ImpaccaMSF(inizio);
        serie += (static_cast<quint32>(MinutiMSF(msf)) << 16) |
                 (static_cast<quint32>(SecondiMSF(msf)) << 8) | FrameMSF(msf);
    }
    // A disc with one or two tracks also adds the frame part of its first start and the distance
    // in frames from there to the lead-out.
    if (toc.Inizi.size() < 3)
        serie += FrameMSF(ImpaccaMSF(toc.Inizi.front())) +
                 static_cast<quint32>(toc.LeadOut - toc.Inizi.front());
    return static_cast<qint32>(serie);
}

qint16 NumeroTracce(const QString& drive) {
    Toc toc;
    return LeggiToc(drive, toc) == Result::Ok ? static_cast<qint16>(toc.Inizi.size()) : qint16{0};
}

QString OffsetTracce(const QString& drive) {
    Toc toc;
    if (LeggiToc(drive, toc) != Result::Ok)
        return {};
    QStringList parti;
    for (qint32 inizio : toc.Inizi)
        parti << QString::number(inizio);
    return parti.join(' ');
}

qint32 DurataDiscoCDDB(const QString& drive) {
    Toc toc;
    if (LeggiToc(drive, toc) != Result::Ok)
        return 0;
    const int n = static_cast<int>(toc.Inizi.size());
    // The last track's length stops one frame short of the lead-out and FrameLeadOut adds that
    // frame back. With a last start of 150 and a lead-out of 900, 150 + 749 + 1 gives 900, or 12
    // seconds at 75 frames a second.
    return FrameLeadOut(toc.Inizi.back(), LunghezzaTracciaFrame(toc, n)) / FrameSecondo;
}

qint32 DurataTraccia(const QString& drive, qint16 traccia) {
    Toc toc;
    if (LeggiToc(drive, toc) != Result::Ok || traccia < 1 ||
        traccia > static_cast<int>(toc.Inizi.size()))
        return 0;
    // Widened to 64 bits before multiplying by 1000. Both divisions round down: 749 frames at 75 a
    // second give 9986 ms, then 9 seconds.
    const qint64 millisecondi =
        static_cast<qint64>(LunghezzaTracciaFrame(toc, traccia)) * 1000 / FrameSecondo;
    return static_cast<qint32>(millisecondi / 1000);
}

qint16 DurataDisco(const QString& drive) {
    Toc toc;
    if (LeggiToc(drive, toc) != Result::Ok)
        return 0;
    // Measured from the first track's start, whereas DurataDiscoCDDB counts from frame zero.
    const qint32 msf = ImpaccaMSF(toc.LeadOut - toc.Inizi.front());
    const qint32 secondi = SecondiArrotondati(MinutiMSF(msf), SecondiMSF(msf), FrameMSF(msf));
    // A duration too large for the 16-bit result is returned as 0.
    return secondi > 32767 ? qint16{0} : static_cast<qint16>(secondi);
}

qint32 LunghezzaTracciaFrame(const Toc& toc, int traccia) {
    const int n = static_cast<int>(toc.Inizi.size());
    if (traccia < 1 || traccia > n)
        return 0;
    // Tracks count from 1, so Inizi[traccia] is already the start of the next one. The last track
    // has no successor and ends one frame before the lead-out.
    const qint32 fine = traccia < n ? toc.Inizi[traccia] : toc.LeadOut - 1;
    return fine - toc.Inizi[traccia - 1];
}

qint32 FrameLeadOut(qint32 inizioUltima, qint32 lunghezzaUltima) {
    return inizioUltima + lunghezzaUltima + 1;
}

qint32 SecondiArrotondati(int minuti, int secondi, int frame) {
    // The threshold is 50 frames: 3 minutes, 20 seconds and 49 frames give 200, one frame more
    // gives 201.
    return minuti * 60 + secondi + (frame >= 50 ? 1 : 0);
}

qint32 ImpaccaMSF(qint32 frame) {
    const qint32 minuti = frame / FrameMinuto;
    const qint32 secondi = frame / FrameSecondo % 60;
    const qint32 resto = frame % FrameSecondo;
    // Minutes take the low byte, seconds the next, frames the upper word. At 75 frames a second,
    // 15000 frames are 3:20:00, packed as 3 + 20 * 256 = 5123. The mask keeps minutes above 255
    // from spilling into the seconds.
    return (minuti & 0xFF) | (secondi << 8) | (resto << 16);
}

quint8 MinutiMSF(qint32 msf) {
    return ByteBasso(msf);
}

quint8 SecondiMSF(qint32 msf) {
    return ByteAlto(msf);
}

quint8 FrameMSF(qint32 msf) {
    const qint16 alta = ParolaAlta(msf);
    // Frames packed from a non-negative position lie below FrameSecondo; this refuses other values
    // that do not fit a byte instead of cutting them off.
    if (alta < 0 || alta > 255)
        throw std::overflow_error("valore MSF fuori misura");
    return static_cast<quint8>(alta);
}

qint16 ParolaAlta(qint32 valore) {
    // The shift is done unsigned, so the sign comes only from bit 31 of the value: 0xFFFF0000
    // gives -1.
    return static_cast<qint16>(static_cast<quint32>(valore) >> 16);
}

quint8 ByteBasso(qint32 valore) {
    return static_cast<quint8>(static_cast<quint32>(valore) & 0xFF);
}

quint8 ByteAlto(qint32 valore) {
    return static_cast<quint8>((static_cast<quint32>(valore) >> 8) & 0xFF);
}

} // namespace cdrom
