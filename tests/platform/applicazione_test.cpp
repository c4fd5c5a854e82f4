/*
 * Tests how the program delivers events and how it readies Qt's own dialogs. The first test sends
 * events through ConsegnaProtetta to a widget whose handler throws on demand, then reads the
 * message boxes recorded by a ScriptGuard. The other two load the Italian catalogue before they
 * build a dialog, because the texts they compare depend on it, and then show real windows, so they
 * need a platform where a window can become exposed.
 */
#include "platform/comandi.h"
#include "platform/dao.h"
#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"
#include "support/vista_prova.h"

#include <QColorDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A window whose event handler fails the way a command can.
class Difettosa : public QWidget {
public:
    // Must hold a callable before a User event is sent: an empty std::function would throw
    // std::bad_function_call instead.
    std::function<void()> errore;

protected:
    // Only User events run the callable, so the events Qt sends to the widget by itself do not
    // fail. When errore throws, the base handler is not reached; when it returns, the event goes
    // on to QWidget.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            errore();
        return QWidget::event(e);
    }
};

} // namespace

TEST(Applicazione, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    const struct {
        const char* nome;
        std::function<void()> errore;
        const char* messaggio;
    } casi[] = {
        {"engine error", [] { throw dao::DaoError(3260, "Impossibile aggiornare; bloccato."); },
         "Errore 3260:\r\nImpossibile aggiornare; bloccato."},
        {"standard error", [] { throw std::runtime_error("guasto"); }, "guasto"},
        {"anything else", [] { throw 42; }, "Errore inatteso."},
    };
    dialogs::ScriptGuard script;
    Difettosa w;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        w.errore = c.errore;
        QEvent e(QEvent::User);
        EXPECT_FALSE(ConsegnaProtetta(*qApp, &w, &e));
        // The checks below dereference the pointer, so a missing box has to end the test here.
        ASSERT_NE(script->last("msgbox"), nullptr);
        EXPECT_EQ(script->last("msgbox")->Prompt, c.messaggio);
        EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
        EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbCritical);
    }
    // A handler that succeeds is delivered as usual.
    w.errore = [] {};
    QEvent e(QEvent::User);
    // The failing cases have already left boxes in the script, so success shows as a count that
    // does not change.
    const int mostrati = script->count("msgbox");
    ConsegnaProtetta(*qApp, &w, &e);
    EXPECT_EQ(script->count("msgbox"), mostrati);
}

TEST(Applicazione, QtsOwnButtonsAndDialogsSpeakItalian) {
    ASSERT_TRUE(CaricaTraduzioniQt());
    // Button texts can carry an ampersand before the shortcut letter: "&Annulla" becomes
    // "Annulla". The argument is taken by value because remove changes the string in place.
    const auto senzaTasto = [](QString t) { return t.remove('&'); };
    const struct {
        const char* nome;
        QMessageBox::StandardButton pulsante;
        const char* testo;
    } pulsanti[] = {
        {"yes", QMessageBox::Yes, "Sì"},
        {"no", QMessageBox::No, "No"},
        {"cancel", QMessageBox::Cancel, "Annulla"},
        {"save", QMessageBox::Save, "Salva"},
        {"open", QMessageBox::Open, "Apri"},
        {"close", QMessageBox::Close, "Chiudi"},
    };
    QMessageBox box;
    for (const auto& p : pulsanti)
        box.addButton(p.pulsante);
    for (const auto& p : pulsanti) {
        SCOPED_TRACE(p.nome);
        ASSERT_NE(box.button(p.pulsante), nullptr);
        EXPECT_EQ(senzaTasto(box.button(p.pulsante)->text()), QString::fromUtf8(p.testo));
    }
    // The dialogs Qt draws itself read in Italian too.
    QFileDialog file(nullptr, QString(), QDir::tempPath());
    // A native dialog would not offer Qt's child widgets, and the label looked up next could not
    // be found.
    file.setOption(QFileDialog::DontUseNativeDialog);
    const auto* nomeFile = file.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(nomeFile, nullptr);
    // Only the English source text is ruled out, so the catalogue may word the label as it likes.
    EXPECT_NE(nomeFile->text(), QStringLiteral("File &name:"));
    box.show();
    file.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box, 60000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&file, 60000));
    vistaprova::Schermata(QStringLiteral("finestre di Qt"));
    // translate gives back the source text when no entry is found, so a gap in the catalogue shows
    // here as English.
    EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Select Color"),
              QStringLiteral("Seleziona colore"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Salva come"));
}

// Qt's file dialog as the program readies it: a folder's type reads "Cartella" (the word
// the Italian catalogue holds for it) and the column titles of the detail view, "Dimensione"
// among them, show whole.
TEST(Applicazione, TheFileDialogNamesFoldersInItalianAndShowsItsColumnTitlesWhole) {
    ASSERT_TRUE(CaricaTraduzioniQt());
    QTemporaryDir cartella;
    ASSERT_TRUE(QDir(cartella.path()).mkdir(QStringLiteral("dischi")));
    QFileDialog dialogo(nullptr, QString(), cartella.path());
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setViewMode(QFileDialog::Detail);
    PreparaDialogoFile(dialogo);
    const auto* modello = dialogo.findChild<QFileSystemModel*>();
    ASSERT_NE(modello, nullptr);
    ASSERT_NE(modello->iconProvider(), nullptr);
    const QFileInfo dischi(cartella.path() + QStringLiteral("/dischi"));
    EXPECT_EQ(modello->iconProvider()->type(dischi), QStringLiteral("Cartella"));
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo, 60000));
    const auto* vista = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(vista, nullptr);
    const QHeaderView* titoli = vista->header();
    EXPECT_EQ(modello->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dimensione"));
    for (int i = 0; i < titoli->count(); ++i) {
        SCOPED_TRACE(modello->headerData(i, Qt::Horizontal).toString().toStdString());
        // The hint is the width a section needs for its title; a narrower section would cut it
        // short.
        EXPECT_GE(titoli->sectionSize(i), titoli->sectionSizeHint(i));
    }
}
