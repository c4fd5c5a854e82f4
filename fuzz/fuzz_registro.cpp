// The settings store's .reg reader: the same bytes as a hive file read at start-up and as
// a file imported by the user.

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// The static local makes one directory on the first call and keeps it for the whole process, so
// successive inputs reuse the same paths; its destructor removes it at normal exit.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Truncating matters because paths are reused: a 3-byte input after a 10-byte one must not keep
// the old 7-byte tail.
void write(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Set before any registry call, so that a store path taken from this variable falls inside the
    // temporary directory.
    qputenv("XDG_CONFIG_HOME", folder().path().toUtf8());
    QDir().mkpath(registry::StoreFolder());
    write(registry::HiveFilePath(registry::Hive::CurrentUser), data, size);
    // Results are dropped here and below: no value is checked, so only a crash or a sanitizer
    // report fails the run.
    registry::SubKeys(registry::Hive::CurrentUser, QStringLiteral("Software"));
    registry::GetSetting(QStringLiteral("Velmora"), QStringLiteral("Settings"),
                         QStringLiteral("x"));

    const QString import = folder().path() + QStringLiteral("/import.reg");
    write(import, data, size);
    registry::ImportFile(import);
    registry::ImportFile(import, registry::Hive::CurrentUser, QStringLiteral("Software\\Velmora"));
    // Exporting last runs the writer after both imports have been tried.
    registry::ExportKey(registry::Hive::CurrentUser, QStringLiteral("Software"),
                        folder().path() + QStringLiteral("/export.reg"));
    return 0;
}
