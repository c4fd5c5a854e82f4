#pragma once
// Single keys and values of the registry outside the settings store: the Explorer verbs of
// the tag editor are created, read back and removed through these procedures. None of them
// shows a message or throws; the two with a result return the registry's result code.

#include "platform/registry.h"

#include <QString>
#include <QVariant>

#include <optional>

// An open key: a hive and a path inside it (empty for the hive's root).
struct ChiaveRegistro {
    registry::Hive Radice = registry::Hive::CurrentUser;
    QString Percorso;
};

inline const ChiaveRegistro HKEY_CLASSES_ROOT{registry::Hive::ClassesRoot, {}};
inline const ChiaveRegistro HKEY_LOCAL_MACHINE{registry::Hive::LocalMachine, {}};
inline const ChiaveRegistro HKEY_CURRENT_USER{registry::Hive::CurrentUser, {}};

// Value types the callers pass.
constexpr long REG_SZ = registry::REG_SZ;
constexpr long REG_BINARY = registry::REG_BINARY;
constexpr long REG_DWORD = registry::REG_DWORD;

// Reading met a type it does not handle.
constexpr long ERRORE_TIPO_NON_GESTITO = -1;

// The existing key nomeChiave below radice; nullopt when it does not exist.
std::optional<ChiaveRegistro> ApriChiaveRegistro(const ChiaveRegistro& radice,
                                                 const QString& nomeChiave);

// Type 1 writes the value as text (stored with its terminating NUL), types 3 and 4 write it
// as a 32-bit number (4 bytes, little-endian); any other type writes nothing and gives 0.
long ScriviValoreRegistro(const ChiaveRegistro& chiave, const QString& nomeValore, long tipo,
                          const QVariant& valore);
// Strings come back without their NUL, numbers as signed 32-bit integers; any other type
// gives -1 and leaves valore as it was, as does a missing value (with its error code).
long LeggiValoreRegistro(const ChiaveRegistro& chiave, const QString& nomeValore, QVariant& valore);

void CreaChiaveRegistro(const QString& nomeChiave, const ChiaveRegistro& radice);
// Writes only into a key that exists.
void ImpostaValoreChiave(const ChiaveRegistro& radice, const QString& nomeChiave,
                         const QString& nomeValore, const QVariant& valore, long tipo);
// An invalid QVariant when the key or value is missing or of another type.
QVariant LeggiValoreChiave(const ChiaveRegistro& radice, const QString& nomeChiave,
                           const QString& nomeValore);
// A key that still has subkeys stays; callers delete the deepest key first.
void EliminaChiaveRegistro(const ChiaveRegistro& radice, const QString& nomeChiave);
