#pragma once
// The one handler every user command runs under (menu, toolbar, shortcut, button, any event
// of a window): an error that reaches it is shown in a message box and the program goes on.

#include <functional>

void EseguiComando(const std::function<void()>& comando);
