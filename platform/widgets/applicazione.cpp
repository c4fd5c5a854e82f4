#include "platform/widgets/applicazione.h"

#include "platform/comandi.h"

bool ConsegnaProtetta(QApplication& app, QObject* ricevente, QEvent* evento) {
    bool gestito = false;
    EseguiComando([&] { gestito = app.QApplication::notify(ricevente, evento); });
    return gestito;
}

bool Applicazione::notify(QObject* ricevente, QEvent* evento) {
    return ConsegnaProtetta(*this, ricevente, evento);
}
