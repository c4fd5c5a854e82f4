/*
 * Gives window commands one place where database and standard exceptions become a message box, and
 * modal dialogs one replaceable way of being run.
 */
#include "plus/ui/comando.h"

#include "platform/dao.h"
#include "platform/dialogs.h"

#include <QDialog>
#include <QString>

#include <exception>

void EseguiComando(const std::function<void()>& comando) {
    try {
        comando();
    } catch (const dao::DaoError& e) {
        dialogs::MsgBox(e.Description(), dialogs::vbCritical, QStringLiteral("Errore..."));
    } catch (const std::exception& e) {
        dialogs::MsgBox(QString::fromUtf8(e.what()), dialogs::vbCritical,
                        QStringLiteral("Errore..."));
    }
}

namespace {
EsecutoreModale& esecutore() {
    static EsecutoreModale e;
    return e;
}
} // namespace

int MostraModale(QDialog& dialogo) {
    // An empty std::function tests false, and calling it would throw, so the real loop runs then.
    if (esecutore())
        return esecutore()(dialogo);
    return dialogo.exec();
}

void ImpostaEsecutoreModale(EsecutoreModale e) {
    esecutore() = std::move(e);
}
