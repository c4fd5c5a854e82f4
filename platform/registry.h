#pragma once
// A registry of our own: hives of keys with case-insensitive names (the first spelling is
// kept), holding string, 32-bit and binary values. Each hive is a .reg text file under
// $XDG_CONFIG_HOME/velmora/, written atomically under a lock because both programs share it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace registry {

enum class Hive { CurrentUser, ClassesRoot, LocalMachine };

enum ValueType : int { REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

struct Value {
    int Type = REG_SZ;
    QString Text;       // REG_SZ
    quint32 Number = 0; // REG_DWORD
    QByteArray Bytes;   // REG_BINARY
};

// Result codes as the callers test them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;

// Key paths use "\" between levels. An empty value name is the key's default value.
bool KeyExists(Hive hive, const QString& key);
long CreateKey(Hive hive, const QString& key); // creates missing parents too
long DeleteKey(Hive hive, const QString& key); // refuses a key that still has subkeys
std::optional<Value> GetValue(Hive hive, const QString& key, const QString& name);
long SetValue(Hive hive, const QString& key, const QString& name, const Value& value);
long DeleteValue(Hive hive, const QString& key, const QString& name);
QStringList SubKeys(Hive hive, const QString& key); // stored spelling, stored order
QStringList ValueNames(Hive hive, const QString& key);

// Export of a key and everything below it in .reg text, and import of such a file
// (what regedit /e and regedit /s did). Import matches key names without regard to case.
bool ExportKey(Hive hive, const QString& key, const QString& filePath);
bool ImportFile(const QString& filePath);

// Full name as written in .reg text, e.g. "HKEY_CURRENT_USER\Software\Velmora".
QString HiveName(Hive hive);

// Folder that holds the hive files (follows XDG_CONFIG_HOME at every call).
QString StoreFolder();

// Per-user settings store with the GetSetting/SaveSetting semantics, kept in
// HKEY_CURRENT_USER\Software\<app>\<section>.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
QString SettingsKey(const QString& app, const QString& section = {});

} // namespace registry
