#pragma once
// The application object of every program: an error that escapes an event handler is shown
// in a message box instead of leaving the event loop and ending the program; what Qt itself
// draws (standard buttons, file, print, font and colour dialogs) speaks Italian.

#include <QApplication>

class QFileDialog;

class Applicazione : public QApplication {
public:
    Applicazione(int& argc, char** argv);
    bool notify(QObject* ricevente, QEvent* evento) override;
};

// Delivers an event as QApplication does, reporting an error that escapes its handler
// (false then: the event counts as not handled).
bool ConsegnaProtetta(QApplication& app, QObject* ricevente, QEvent* evento);

// Installs Qt's own Italian texts (qtbase_it from Qt's translations folder) once per
// process; false when the file cannot be loaded, and Qt's texts then stay in English.
bool CaricaTraduzioniQt();

// Readies Qt's own file dialog before it is shown: folders, drives and links in its type
// column read in Italian (Qt asks for those words under a name the Italian catalogue does
// not use yet, while it has them under the dialog's own), and every column title of its
// detail view shows whole. A native dialog of the desktop is left as it is.
void PreparaDialogoFile(QFileDialog& dialogo);
