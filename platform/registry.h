#pragma once
// A registry of our own: hives of keys with case-insensitive names (the first spelling is
// kept), holding string, 32-bit and binary values. Each hive is a .reg text file under
// $XDG_CONFIG_HOME/velmora/, written atomically under a lock because both programs share it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace registry {

enum class Hive { CurrentUser, ClassesRoot, LocalMachine };

// Types other than these three are kept as raw bytes (as an import brings them in) and
// written back unchanged.
enum ValueType : int {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7
};

struct Value {
    int Type = REG_SZ;
    QString Text;       // REG_SZ, without a terminating NUL
    quint32 Number = 0; // REG_DWORD
    QByteArray Bytes;   // REG_BINARY and any other type

    bool operator==(const Value&) const = default;
};

// Size a value occupies in the store: a string counts its characters plus the terminating
// NUL, a number 4 bytes, raw data its bytes.
int StoredSize(const Value& value);

// Result codes as the callers test them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_WRITE_FAULT = 29;       // the hive file could not be locked or written
constexpr long ERROR_INVALID_PARAMETER = 87; // a name holding a line break or NUL

// Key paths use "\" between levels. An empty value name is the key's default value.
bool KeyExists(Hive hive, const QString& key);
long CreateKey(Hive hive, const QString& key); // creates missing parents too
long DeleteKey(Hive hive, const QString& key); // refuses a key that still has subkeys
std::optional<Value> GetValue(Hive hive, const QString& key, const QString& name);
long SetValue(Hive hive, const QString& key, const QString& name,
              const Value& value); // the key must exist
long DeleteValue(Hive hive, const QString& key, const QString& name);
QStringList SubKeys(Hive hive, const QString& key); // stored spelling, stored order
QStringList ValueNames(Hive hive, const QString& key);

// Export of a key and everything below it in .reg text, and import of such a file
// (what regedit /e and regedit /s did). The exported key keeps the caller's spelling, the
// keys below it their stored one; values named in omitValues (any case) are left out.
// Import matches key and value names without regard to case; it reads UTF-8, UTF-16 with
// a byte-order mark and Windows-1252 files with either header line.
bool ExportKey(Hive hive, const QString& key, const QString& filePath,
               const QStringList& omitValues = {});
bool ImportFile(const QString& filePath);
// Import limited to one key and its subtree: sections elsewhere in the file are skipped,
// so a file from outside cannot reach other parts of the registry.
bool ImportFile(const QString& filePath, Hive hive, const QString& underKey);

// Full name as written in .reg text, e.g. "HKEY_CURRENT_USER".
QString HiveName(Hive hive);

// Folder that holds the hive files (follows XDG_CONFIG_HOME at every call).
QString StoreFolder();
// The hive's file in StoreFolder().
QString HiveFilePath(Hive hive);

// How many times a hive file has been parsed by this process: reads of an unchanged file
// must come from memory, since settings are read at every keystroke.
quint64 HiveFileLoads();

// Per-user settings store with the GetSetting/SaveSetting semantics, kept in
// HKEY_CURRENT_USER\Software\<app>\<section>.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// False when the store could not be written.
bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
// Several keys of one section in one write of the store, where a SaveSetting per key would
// write the whole store once for each. False, with nothing saved, when a name is not valid.
bool SaveSettings(const QString& app, const QString& section,
                  const std::vector<std::pair<QString, QString>>& values);
QString SettingsKey(const QString& app, const QString& section = {});

} // namespace registry
