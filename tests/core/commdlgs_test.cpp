/*
 * Checks DialogoFile and SfogliaCartella by what they ask of the dialog layer and what they make
 * of its answers. With a ScriptGuard the answers are queued first, the calls take them in order,
 * and the dialogs are recorded in shown for the checks that follow. The last test installs the Qt
 * provider instead and lets a timer operate the real dialog. Files are written under the test root
 * where an existing name should change the outcome.
 */
#include "core/ui/commdlgs.h"
#include "platform/dialogs.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Ends each part with a NUL, so {"A", "*.a"} becomes A NUL *.a NUL. With nulFinale false the last
// NUL is cut off.
QString Filtro(std::initializer_list<const char*> parti, bool nulFinale = true) {
    QString t;
    for (const char* p : parti)
        t += QString::fromUtf8(p) + QChar(0);
    if (!nulFinale)
        t.chop(1);
    return t;
}

} // namespace

TEST(Commdlgs, FilterTextBecomesDescriptionPatternPairs) {
    struct Caso {
        QString filtro;
        QList<QPair<QString, QString>> attesi;
    };
    // A pattern of *.* is expected back as *, because a literal dot would hide names without an
    // extension.
    const Caso casi[] = {
        {Filtro({"Playlist File (*.pls)", "*.pls"}), {{"Playlist File (*.pls)", "*.pls"}}},
        {Filtro({"Playlist File (*.pls)", "*.pls"}, false), {{"Playlist File (*.pls)", "*.pls"}}},
        {Filtro({"Immagini Supportate", "*.bmp;*.gif;*.jpg;*.wmf", "Tutti i files", "*.*"}),
         {{"Immagini Supportate", "*.bmp;*.gif;*.jpg;*.wmf"}, {"Tutti i files", "*"}}},
        {Filtro({"A", "*.a", "", "B", "*.b"}), {{"A", "*.a"}}}, // two NULs end the list
        {Filtro({"A", "*.a", "B"}, false), {{"A", "*.a"}}},     // a description alone
        {"", {}},
    };
    for (const auto& c : casi) {
        dialogs::ScriptGuard script;
        DialogoFile(nullptr, 1, "Apri file...", "", c.filtro, "/tmp", "");
        const auto* mostrato = script->last("file");
        ASSERT_NE(mostrato, nullptr);
        ASSERT_EQ(mostrato->File.Filters.size(), c.attesi.size()) << c.filtro.toStdString();
        for (qsizetype i = 0; i < c.attesi.size(); ++i) {
            EXPECT_EQ(mostrato->File.Filters[i].Description, c.attesi[i].first);
            EXPECT_EQ(mostrato->File.Filters[i].Pattern, c.attesi[i].second);
        }
    }
}

TEST(Commdlgs, DialogoFilePassesItsSettingsAndModeChoosesTheDialog) {
    dialogs::ScriptGuard script;
    script->fileAnswers = {"/x/a.txt", "/x/b.txt", "/x/c.txt"};
    EXPECT_EQ(DialogoFile(nullptr, 1, "Apri file...", "nome.mp3", Filtro({"MP3 File", "*.mp3"}),
                          "/iniziale", "mp3"),
              "/x/a.txt");
    // Use r only before the next DialogoFile call: that call adds an element to shown, which may
    // move the ones already there.
    const auto& r = script->shown[0].File;
    EXPECT_FALSE(r.Save);
    EXPECT_EQ(r.Title, "Apri file...");
    EXPECT_EQ(r.FileName, "nome.mp3");
    EXPECT_EQ(r.InitialFolder, "/iniziale");
    EXPECT_EQ(r.DefaultExtension, "mp3");
    EXPECT_EQ(r.Owner, nullptr);
    QWidget proprietaria;
    DialogoFile(&proprietaria, 2, "Salva", "", "", "", "");
    EXPECT_EQ(script->shown[1].File.Owner, &proprietaria); // not whatever window is active
    DialogoFile(nullptr, 0, "Salva", "", "", "", ".txt");
    EXPECT_TRUE(script->shown[1].File.Save);
    EXPECT_TRUE(script->shown[2].File.Save); // any mode but 1 saves
    EXPECT_EQ(script->shown[2].File.DefaultExtension, "txt");
}

TEST(Commdlgs, DefaultExtensionCancelAndOverwrite) {
    const QString cartella = testenv::root();
    const QString filtro = Filtro({"Playlist File (*.pls)", "*.pls"});
    auto salva = [&] {
        return DialogoFile(nullptr, 2, "Salva Playlist con nome...", "", filtro, cartella, "pls");
    };
    {
        dialogs::ScriptGuard script;
        // list gains .pls, while list.txt keeps the extension it was typed with. list.pls is
        // written only after this block, so no question is due here.
        script->fileAnswers = {cartella + "/list", cartella + "/list.txt", cartella + "/v1.0/list",
                               ""};
        EXPECT_EQ(salva(), cartella + "/list.pls");
        EXPECT_EQ(salva(), cartella + "/list.txt");
        EXPECT_EQ(salva(), cartella + "/v1.0/list.pls"); // a dot in the folder is no extension
        EXPECT_EQ(salva(), "");                          // cancelled
        EXPECT_EQ(script->count("msgbox"), 0);
    }
    testenv::writeFile("list.pls", "[playlist]");
    {
        // Replacing is confirmed; "No" shows the dialog again on that name.
        dialogs::ScriptGuard script;
        // The first call uses two names and both message answers, so shown holds file, question,
        // file, question at 0 to 3. The empty name is left for the second call.
        script->fileAnswers = {cartella + "/list", cartella + "/list", ""};
        script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
        EXPECT_EQ(salva(), cartella + "/list.pls");
        ASSERT_EQ(script->count("file"), 2);
        EXPECT_EQ(script->count("msgbox"), 2);
        EXPECT_EQ(script->shown[1].Title, "Salva Playlist con nome...");
        // The question names list.pls though list was typed: the extension is added before looking
        // for an existing file.
        EXPECT_TRUE(script->shown[1].Prompt.startsWith(cartella + "/list.pls"));
        EXPECT_EQ(script->shown[2].File.FileName, "list.pls");
        EXPECT_EQ(salva(), ""); // cancelled after the question
    }
    {
        // Opening takes the name with the extension when only that file exists.
        dialogs::ScriptGuard script;
        // For list only list.pls is on disk, so that path comes back. Neither altro nor altro.pls
        // exists, so the typed path is returned unchanged.
        script->fileAnswers = {cartella + "/list", cartella + "/altro"};
        EXPECT_EQ(DialogoFile(nullptr, 1, "Apri", "", filtro, cartella, "pls"),
                  cartella + "/list.pls");
        EXPECT_EQ(DialogoFile(nullptr, 1, "Apri", "", filtro, cartella, "pls"),
                  cartella + "/altro");
        EXPECT_EQ(script->count("msgbox"), 0);
    }
}

TEST(Commdlgs, SfogliaCartella) {
    dialogs::ScriptGuard script;
    // The closing slash is removed except from /, which would become empty and read as a cancel.
    // The fourth call finds no answer left.
    script->folderAnswers = {"/home/utente/Musica/", "/", "/home/utente"};
    EXPECT_EQ(SfogliaCartella(nullptr, "Scegli la cartella..."), "/home/utente/Musica");
    EXPECT_EQ(SfogliaCartella(nullptr, "x"), "/");
    QWidget proprietaria;
    EXPECT_EQ(SfogliaCartella(&proprietaria, "x"), "/home/utente");
    EXPECT_EQ(SfogliaCartella(nullptr, "x"), ""); // cancelled
    EXPECT_EQ(script->shown[0].Title, "Scegli la cartella...");
    EXPECT_EQ(script->shown[2].File.Owner, &proprietaria);
}

// The real Qt dialog, driven by a timer: the typed name gets the default extension and
// replacing an existing file is asked inside the dialog.
TEST(Commdlgs, QtSaveDialogAppendsExtensionAndAsksBeforeReplacing) {
    struct QtDialogs {
        QtDialogs() { dialogs::setProvider(dialogs::makeQtProvider()); }
        ~QtDialogs() { dialogs::setProvider(nullptr); }
    } qtDialogs;
    const QString cartella = testenv::root();
    testenv::writeFile("esiste.pls", "x");
    struct Esito {
        bool domandaVista = false;
    };
    // DialogoFile does not return until the dialog is closed, so the timer must be started before
    // the call and ticks inside the dialog's own event loop. The caller deletes the timer before
    // esito goes out of scope, since the callback writes through that reference.
    auto pilota = [](const QString& nome, Esito& esito) {
        auto* timer = new QTimer;
        const QDeadlineTimer limite(testenv::kAttesa);
        bool scritto = false;
        QObject::connect(timer, &QTimer::timeout, timer, [=, &esito]() mutable {
            QWidget* modale = QApplication::activeModalWidget();
            // One window is closed per tick: an open question first, the file dialog under it on a
            // later tick. DialogoFile can then return and the test fails on its result.
            if (limite.hasExpired()) { // never hang: give up by closing whatever is open
                if (modale)
                    static_cast<QDialog*>(modale)->reject();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modale)) {
                esito.domandaVista = true;
                box->button(QMessageBox::Yes)->click();
            } else if (auto* dlg = qobject_cast<QFileDialog*>(modale); dlg && !scritto) {
                // Ticks may still find the dialog open after this one; the flag keeps the name
                // from being accepted twice.
                scritto = true;
                dlg->findChild<QLineEdit*>("fileNameEdit")->setText(nome);
                // Queued so that this callback returns first: accept may open the replace question
                // in a nested event loop, and a timer is not fired again while its own timeout is
                // still being handled, which would leave the question unanswered. Called by name
                // because QFileDialog makes accept protected.
                QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
            }
        });
        timer->start(10);
        return timer;
    };
    const QString filtro = Filtro({"Playlist File (*.pls)", "*.pls"});
    {
        Esito esito;
        QTimer* t = pilota("nuova", esito);
        EXPECT_EQ(DialogoFile(nullptr, 2, "Salva", "", filtro, cartella, "pls"),
                  cartella + "/nuova.pls");
        delete t;
        EXPECT_FALSE(esito.domandaVista);
    }
    {
        Esito esito;
        QTimer* t = pilota("esiste", esito);
        EXPECT_EQ(DialogoFile(nullptr, 2, "Salva", "", filtro, cartella, "pls"),
                  cartella + "/esiste.pls");
        delete t;
        EXPECT_TRUE(esito.domandaVista);
    }
}
