#include "platform/secrets.h"

// No secret service is wired in yet: nothing is kept, so nothing can leak. Callers ask the
// user for the secret when Read gives nothing.
namespace secrets {

bool Store(const QString&, const QString&, const QString&) {
    return false;
}
std::optional<QString> Read(const QString&, const QString&) {
    return std::nullopt;
}
bool Remove(const QString&, const QString&) {
    return true;
}

} // namespace secrets
