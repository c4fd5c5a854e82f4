#pragma once
// The one handler every user command runs under (menu, toolbar, shortcut, button, any event
// of a window): an error that reaches it is shown in a message box and the program goes on.

#include <exception>
#include <functional>
#include <utility>

void EseguiComando(const std::function<void()>& comando);

// Runs one step whose failure its caller passes over: an error of the given kind (by default
// any the program raises) ends that step alone, in silence, and the caller goes on.
template <typename Errore = std::exception, typename Passo> void PassaOltre(Passo&& passo) {
    try {
        std::forward<Passo>(passo)();
    } catch (const Errore&) {
    }
}
