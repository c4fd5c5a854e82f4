#pragma once
// The folder browser and the open/save file dialog shared by both programs. Both go through
// platform/dialogs, so tests answer them with a script.

#include <QString>

class QWidget;

// Asks for a folder; its path without a trailing "/" (except the root "/"), or "" when the
// user cancels. The owner may be nullptr.
QString SfogliaCartella(QWidget* finestraProprietaria, const QString& titolo);

// Open dialog for mode 1, save dialog for any other mode; returns the chosen full path or ""
// when cancelled. The filter is description/pattern pairs, each part followed by a NUL
// ("Playlist File (*.pls)\0*.pls\0"); the first pair is preselected. The default extension
// (without the dot) is appended to a name chosen without one; saving over an existing file
// is confirmed first. The owner may be nullptr.
QString DialogoFile(QWidget* finestraProprietaria, qint16 modo, const QString& titolo,
                    const QString& nomeFile, const QString& filtro, const QString& cartellaIniziale,
                    const QString& estensionePredefinita);
