#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/widgets/applicazione.h"
#include "plus/ambiente.h"
#include "plus/ui/avvioplus.h"
#include "plus/ui/frmmain.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A second copy ends at once, without a message, before it opens any window.
    instance::SingleInstance unico(QStringLiteral("VelmoraPlus"));
    if (unico.AnotherRunning())
        return 0;

    Applicazione app(argc, argv);
    QApplication::setApplicationName("VelmoraPlus");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle(TitoloPlus);

    const std::unique_ptr<frmMAIN> principale = Main(false);
    if (!principale)
        return 1;
    return QApplication::exec();
}
