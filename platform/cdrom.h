#pragma once
// Audio CD drives and their table of contents over libcdio. A drive is named by its device
// path (/dev/sr0); the path of a CUE/BIN or other disc image works as a drive too. Every
// call opens the disc itself and closes it before returning: nothing is cached.

#include <QString>
#include <QStringList>

#include <vector>

namespace cdrom {

enum class Result {
    Ok,
    NoDisc, // nothing readable at that drive (no disc, no such device or image)
    NoToc,  // a disc, but no table of contents with tracks
};

// Frames: 75 to a second, 4500 to a minute. Track starts count from the disc's start, so
// they include the 150-frame lead-in before track 1.
inline constexpr int FrameSecondo = 75;
inline constexpr int FrameMinuto = 4500;

struct Toc {
    std::vector<qint32> Inizi; // start frame of every track, in track order
    qint32 LeadOut = 0;        // frame where the lead-out begins
};

Result LeggiToc(const QString& drive, Toc& toc);

// The CD-ROM devices of the machine, in the order the system lists them.
QStringList CaricaDriveCD();
// True when a disc with a readable table of contents is in the drive (false for an empty
// or unknown drive text).
bool DriveCDPronto(const QString& drive);
// The number the system gives an audio disc, computed from its table of contents (start
// positions summed as packed MSF values; discs of one or two tracks add their playing
// length); 0 when the disc cannot be read.
qint32 NumeroSerieVolume(const QString& drive);

// Number of tracks; 0 on failure.
qint16 NumeroTracce(const QString& drive);
// Start frame of every track separated by single spaces ("150 18933"); empty on failure,
// never a partial list.
QString OffsetTracce(const QString& drive);
// Position of the lead-out in whole seconds; 0 on failure.
qint32 DurataDiscoCDDB(const QString& drive);
// Length of one track (1-based) in whole seconds, fraction dropped; 0 on failure.
qint32 DurataTraccia(const QString& drive, qint16 traccia);
// Playing length of the disc in seconds, 50 frames or more counting as a whole second;
// 0 on failure.
qint16 DurataDisco(const QString& drive);

// Length of a track in frames as the drive reports it: up to the next track's start, the
// last track up to the frame before the lead-out (so start + length + 1 is the lead-out).
qint32 LunghezzaTracciaFrame(const Toc& toc, int traccia);
// The lead-out frame from the last track's start and its length.
qint32 FrameLeadOut(qint32 inizioUltima, qint32 lunghezzaUltima);
// Seconds of a length given as minutes, seconds and frames, with the 50-frame rule.
qint32 SecondiArrotondati(int minuti, int secondi, int frame);

// Packed MSF value: minutes in byte 0, seconds in byte 1, frames in byte 2.
qint32 ImpaccaMSF(qint32 frame);
quint8 MinutiMSF(qint32 msf);
quint8 SecondiMSF(qint32 msf);
// Throws std::overflow_error when the high word does not fit a byte (never for a valid
// MSF value).
quint8 FrameMSF(qint32 msf);
qint16 ParolaAlta(qint32 valore);
quint8 ByteBasso(qint32 valore);
quint8 ByteAlto(qint32 valore);

} // namespace cdrom
