#pragma once
// The application object of every program: an error that escapes an event handler is shown
// in a message box instead of leaving the event loop and ending the program.

#include <QApplication>

class Applicazione : public QApplication {
public:
    Applicazione(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* ricevente, QEvent* evento) override;
};

// Delivers an event as QApplication does, reporting an error that escapes its handler
// (false then: the event counts as not handled).
bool ConsegnaProtetta(QApplication& app, QObject* ricevente, QEvent* evento);
