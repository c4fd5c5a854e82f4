#include "platform/widgets/applicazione.h"

#include "platform/comandi.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

namespace {

// Qt 6 asks for a folder's type text under a context the Italian catalogue does not have;
// the catalogue holds the same words under the file dialog's own context.
class IconeFile : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        QString tipo = QFileIconProvider::type(info);
        for (const char* parola : {"Folder", "Drive", "Shortcut", "Unknown"})
            if (tipo == QLatin1String(parola))
                return QCoreApplication::translate("QFileDialog", parola);
        return tipo;
    }
};

} // namespace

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

void PreparaDialogoFile(QFileDialog& dialogo) {
    // One for every dialog: a dialog keeps a pointer to it, never the ownership.
    static IconeFile icone;
    dialogo.setIconProvider(&icone);
    if (auto* vista = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* titoli = vista->header();
        for (int i = 0; i < titoli->count(); ++i)
            titoli->resizeSection(i, std::max(titoli->sectionSize(i), titoli->sectionSizeHint(i)));
    }
}
