#include "plus/ui/avvioplus.h"

#include "platform/dao.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/backup.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"

#include <QListWidget>

#include <exception>

namespace {

void erroreAvvio(const QString& descrizione) {
    dialogs::MsgBox(descrizione, dialogs::vbOKOnly, QStringLiteral("Errore..."));
}

} // namespace

std::unique_ptr<frmMAIN> Main(bool altraCopiaInEsecuzione) {
    if (altraCopiaInEsecuzione)
        return nullptr;
    try {
        RecuperaRipristinoCollezioni();
        InizializzaAmbiente();
        auto principale = std::make_unique<frmMAIN>();
        principale->MDIForm_Load();
        Form1* manager = principale->Manager();
        CaricaListaCollezioni(manager->List1);
        principale->show();
        if (manager->List1->count() == 0)
            manager->mnuNewCollection_Click();
        return principale;
    } catch (const dao::DaoError& e) {
        erroreAvvio(e.Description());
    } catch (const std::exception& e) {
        erroreAvvio(QString::fromUtf8(e.what()));
    }
    if (DatabaseCollezioni.IsOpen())
        ChiudiDatabase();
    return nullptr;
}
