#pragma once
// Secrets (the FTP password) live in the desktop's secret store, never in the settings.

#include <QString>

#include <optional>

namespace secrets {

// False when no secret service answered: the secret is then not kept anywhere.
bool Store(const QString& service, const QString& key, const QString& secret);
// nullopt when nothing is stored or the service is unavailable.
std::optional<QString> Read(const QString& service, const QString& key);
bool Remove(const QString& service, const QString& key);

} // namespace secrets
