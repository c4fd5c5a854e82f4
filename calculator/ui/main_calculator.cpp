#include "platform/dialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("calculator");
    dialogs::setProvider(dialogs::makeQtProvider());
    return 0;
}
