#include "platform/widgets/applicazione.h"

#include "platform/comandi.h"

bool Applicazione::notify(QObject* ricevente, QEvent* evento) {
    bool gestito = false;
    EseguiComando([&] { gestito = QApplication::notify(ricevente, evento); });
    return gestito;
}
