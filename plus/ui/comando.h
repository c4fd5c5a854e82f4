#pragma once
// Runs a window command so that a failure inside it is told in a box and the program goes on.

#include <functional>

class QDialog;

void EseguiComando(const std::function<void()>& comando);

// Shows a modal dialog of the add-on and gives its result. Tests install their own way of
// answering it, so no test waits on a real modal window.
int MostraModale(QDialog& dialogo);
using EsecutoreModale = std::function<int(QDialog&)>;
// An empty executor brings back the real modal loop.
void ImpostaEsecutoreModale(EsecutoreModale esecutore);
