#include "platform/secrets.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

// Secrets go to the desktop's secret store (the Secret Service, or the desktop's wallet)
// through QtKeychain. Nothing falls back to a file: where no store answers, nothing is kept
// and callers ask the user for the secret when they need it.
namespace secrets {

namespace {

// Runs a keychain job to its end with the program's events running (the store may show
// its own unlock prompt meanwhile).
bool esegui(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop attesa;
    bool finito = false;
    QObject::connect(&job, &QKeychain::Job::finished, &attesa, [&] {
        finito = true;
        attesa.quit();
    });
    job.start();
    if (!finito)
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

} // namespace

bool Store(const QString& service, const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(secret);
    return esegui(job);
}

std::optional<QString> Read(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    if (!esegui(job))
        return std::nullopt;
    return job.textData();
}

bool Remove(const QString& service, const QString& key) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    return esegui(job) || job.error() == QKeychain::EntryNotFound;
}

} // namespace secrets
