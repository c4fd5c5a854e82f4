#pragma once
// Scanners and cameras through SANE: the devices that can be chosen, and the acquisition of
// one picture into a Windows bitmap file. SANE's backends run in a helper program
// (velmora-scan) started for each call, never in this process: a backend that hangs or
// breaks its process costs one call, which ends it and says so. A call returns when the
// helper is done, was stopped, or went silent for too long; whatever the helper started ends
// with it.

#include <QString>

#include <functional>
#include <vector>

namespace scanner {

enum class Result {
    Complete,  // the list or the picture is complete
    Cancelled, // the device cancelled the scan, or the caller stopped the call
    Failed,    // no such device, a device error, a helper that failed, hung or is missing,
               // or a file that could not be written
};

struct Device {
    QString name; // what Acquire takes, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
    // "vendor model (name)", for lists shown to the user.
    QString label() const;
};

// How a call waits for its helper.
struct Wait {
    // Called every few hundredths of a second while the helper works, with the bytes of the
    // current frame received and expected (-1: not known); this is where a window runs its
    // events. Returning false stops the helper, and the call returns Cancelled.
    std::function<bool(qint64 done, qint64 total)> progress;
    // Milliseconds the helper may go without sending anything before it is ended as hung
    // (0: the call's own limit, generous enough for a lamp that warms up).
    int silenceLimit = 0;
};

// The devices the configured backends find now (local and network ones); empty when the
// listing failed or was stopped (result, when given, says which). error, when given, gets
// what went wrong.
std::vector<Device> Devices(const Wait& wait = {}, Result* result = nullptr,
                            QString* error = nullptr);

// The largest bitmap a scan writes: its header states sizes in 32 bits, which readers take
// as signed. A larger picture is refused before its first row.
inline constexpr qint64 kMaxBitmapBytes = (qint64{1} << 31) - 1;

// Scans one picture with the device's current settings and writes it at path as a 24-bit
// bitmap stating the resolution scanned at, row by row as the device sends them (an existing
// file there is replaced; on any other result path is left as it was). A picture that came
// incomplete, in a form this program cannot read or past kMaxBitmapBytes is a failure.
// error, when given, gets what went wrong, in Italian for the user (a device's failure quotes
// SANE's own words).
Result AcquireToBitmap(const QString& device, const QString& path, QString* error = nullptr,
                       const Wait& wait = {});

// The helper program: "velmora-scan" in the running program's folder unless set otherwise
// (tests run from another folder).
QString HelperPath();
void SetHelperPath(const QString& path);

} // namespace scanner
