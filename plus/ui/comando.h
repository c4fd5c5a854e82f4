#pragma once
// Runs a window command so that a failure inside it is told in a box and the program goes on.

#include <functional>

void EseguiComando(const std::function<void()>& comando);
