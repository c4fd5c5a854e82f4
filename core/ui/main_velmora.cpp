/*
 * Starts the program: it prepares the application object and the dialogs, then hands Main two
 * callbacks, one that builds the login window and one that opens the tag editor for a command
 * line. What the callbacks leave in the shared locals decides whether an event loop is entered.
 */
#include "core/ui/avvio.h"
#include "core/ui/frmutenti.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/finestremusica.h"
#include "music/ui/frmedittag.h"
#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int main(int argc, char** argv) {
    Applicazione app(argc, argv);
    QApplication::setApplicationName("Velmora");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle("Velmora");
    InstallaFinestreMusica();

    // Declared after app, so the windows are destroyed while the application object still exists,
    // as Qt widgets need.
    std::unique_ptr<frm1> principale;
    frmUtenti::MostraFinestraPrincipale = [&] {
        principale = std::make_unique<frm1>();
        principale->MDIForm_Load();
        principale->show();
    };
    std::unique_ptr<frmUtenti> login;
    bool fine = false;
    QPointer<frmEditTAG> editorTag;
    Main(RigaComando(QApplication::arguments()),
         {[&] {
              login = std::make_unique<frmUtenti>();
              QObject::connect(login.get(), &frmUtenti::FineProgramma, &app, [&] {
                  // exit has no effect before the event loop runs, so the flag carries an end
                  // requested during Form_Load to the check below.
                  fine = true;
                  QApplication::exit(0);
              });
              if (!login->Form_Load()) {
                  fine = true; // another copy is running: end without a word
                  return;
              }
              login->show();
          },
          [&](const QString& riga) { editorTag = ApriEditorTagDaRigaComando(riga); }});
    // Started as a tag editor, the program runs while the editor is open.
    if (editorTag)
        return QApplication::exec();
    if (fine || QApplication::topLevelWidgets().isEmpty() || !login || !login->isVisible())
        return 0;
    return QApplication::exec();
}
