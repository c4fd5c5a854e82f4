#include "calculator/ui/calculator.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/widgets/applicazione.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A second copy ends at once, without a message, before it opens any window.
    instance::SingleInstance unico(QStringLiteral("calculator"));
    if (unico.AnotherRunning())
        return 0;

    Applicazione app(argc, argv);
    QApplication::setApplicationName("calculator");
    dialogs::setProvider(dialogs::makeQtProvider());
    dialogs::setApplicationTitle("Calculator");

    calculator finestra;
    QObject::connect(&finestra, &calculator::FineProgramma, &app,
                     [] { QCoreApplication::exit(0); });
    finestra.show();
    return app.exec();
}
