#pragma once
// Keeping a window above all others (the "PrimoPiano" option), without moving or resizing it.

class QWidget;

void ImpostaPrimoPiano(QWidget* finestra, bool sopra);
bool InPrimoPiano(const QWidget* finestra);
