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

// A database an interrupted restore had set aside is kept, never deleted: the user hears
// where it is and how to bring it back.
void avvisaConservati(const QStringList& conservati) {
    if (conservati.isEmpty())
        return;
    dialogs::MsgBox(QStringLiteral("Un ripristino interrotto aveva lasciato da parte un database "
                                   "delle collezioni, che è stato conservato come:\r\n") +
                        conservati.join(QStringLiteral("\r\n")) +
                        QStringLiteral("\r\nPer riaverlo, scegliere Restore nel menu Collezione "
                                       "e aprire quel file (tipo \"Tutti i files\")."),
                    dialogs::vbInformation | dialogs::vbOKOnly, TitoloPlus);
}

} // namespace

std::unique_ptr<frmMAIN> Main(bool altraCopiaInEsecuzione) {
    if (altraCopiaInEsecuzione)
        return nullptr;
    try {
        // Told before anything else can fail: the next start would not find it to tell.
        avvisaConservati(RecuperaRipristinoCollezioni());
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
