#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"

#include <QApplication>

int main(int argc, char** argv) {
    Applicazione app(argc, argv);
    QApplication::setApplicationName("VelmoraPlus");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle("PLUS for Velmora");
    return 0;
}
