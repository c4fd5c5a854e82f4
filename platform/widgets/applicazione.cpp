#include "platform/widgets/applicazione.h"

#include "platform/comandi.h"

#include <QLibraryInfo>
#include <QTranslator>

Applicazione::Applicazione(int& argc, char** argv) : QApplication(argc, argv) {
    CaricaTraduzioniQt();
}

bool ConsegnaProtetta(QApplication& app, QObject* ricevente, QEvent* evento) {
    bool gestito = false;
    EseguiComando([&] { gestito = app.QApplication::notify(ricevente, evento); });
    return gestito;
}

bool Applicazione::notify(QObject* ricevente, QEvent* evento) {
    return ConsegnaProtetta(*this, ricevente, evento);
}

bool CaricaTraduzioniQt() {
    static QTranslator* caricata = nullptr;
    if (caricata)
        return true;
    auto* traduzione = new QTranslator(QCoreApplication::instance());
    if (!traduzione->load(QStringLiteral("qtbase_it"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traduzione;
        return false;
    }
    QCoreApplication::installTranslator(traduzione);
    caricata = traduzione;
    return true;
}
