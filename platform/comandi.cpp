/*
 * Runs a command and shows any exception that escapes it in a message box, catching DaoError
 * before its base std::exception so that the database error number reaches the text.
 */
#include "platform/comandi.h"

#include "platform/dao.h"
#include "platform/dialogs.h"

#include <QString>

#include <exception>

namespace {

void segnala(const QString& testo) {
    dialogs::MsgBox(testo, dialogs::vbCritical, QStringLiteral("Errore..."));
}

} // namespace

void EseguiComando(const std::function<void()>& comando) {
    try {
        comando();
    } catch (const dao::DaoError& e) {
        segnala(QStringLiteral("Errore %1:\r\n%2").arg(e.Number()).arg(e.Description()));
    } catch (const std::exception& e) {
        segnala(QString::fromUtf8(e.what()));
    } catch (...) {
        segnala(QStringLiteral("Errore inatteso."));
    }
}
