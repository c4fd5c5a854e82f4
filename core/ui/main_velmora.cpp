#include "platform/dialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle("Velmora");
    return 0;
}
