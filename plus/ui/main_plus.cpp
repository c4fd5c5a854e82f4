#include "platform/dialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("VelmoraPlus");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle("PLUS for Velmora");
    return 0;
}
