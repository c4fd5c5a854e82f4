#pragma once
// Scanners and cameras through SANE: the devices that can be chosen, and the acquisition of
// one picture into a Windows bitmap file. Calls block until the device is done.

#include <QString>

#include <vector>

namespace scanner {

enum class Result {
    Complete,  // the picture was written
    Cancelled, // the device or its user cancelled the scan
    Failed,    // no such device, a device error, or a file that could not be written
};

struct Device {
    QString name; // what Acquire takes, e.g. "test:0"
    QString vendor;
    QString model;
    QString type;
    // "vendor model (name)", for lists shown to the user.
    QString label() const;
};

// The devices the configured backends find now (local and network ones).
std::vector<Device> Devices();

// Scans one picture with the device's current settings and writes it at path as a 24-bit
// bitmap stating the resolution scanned at (an existing file there is replaced). error,
// when given, gets SANE's own words.
Result AcquireToBitmap(const QString& device, const QString& path, QString* error = nullptr);

} // namespace scanner
