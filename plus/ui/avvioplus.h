#pragma once
// Start of the add-on: environment and database, main window with the manager, and the
// first collection asked for when there is none.

#include <memory>

class frmMAIN;

// The shown main window, or nullptr when the program is to end: another copy runs (no
// word said) or the start failed (told in an "Errore..." box).
std::unique_ptr<frmMAIN> Main(bool altraCopiaInEsecuzione);
