#pragma once
// The related-records window: the records that share a value with the entry window's one,
// a row copied to the clipboard on a double click and, for songs, a frame of buttons that
// write the listed songs as a ".pls" playlist, play it or open the tag editor.

#include "entry/simili.h"

#include <QDialog>

#include <functional>
#include <vector>

class QGroupBox;
class QPushButton;
class QTreeWidget;

class FormMP3Playlist : public QDialog {
    Q_OBJECT
public:
    explicit FormMP3Playlist(QWidget* parent = nullptr);
    ~FormMP3Playlist() override;

    // The loaded window, or nullptr.
    static FormMP3Playlist* Caricato();

    // One lookup of the entry window: a freshly loaded window gets the columns and rows,
    // shows the frame asked for (and grows by its height), is shown modally without owner
    // and is unloaded when closed.
    static void MostraDatiSimili(const DatiSimili& dati);
    // Takes the place of the modal show (tests): gets the filled window, unloaded on return.
    static inline std::function<void(FormMP3Playlist&)> MostraModale;
    // Opens the tag editor on row `riga` (from 1) of the list, modally; the editor steps
    // through the rows from there. cmdTagID3 stays disabled while it is unset.
    static inline std::function<void(FormMP3Playlist&, int riga)> ApriEditorTag;

    // Writes the listed rows as a ".pls" playlist; false when the file cannot be written.
    bool GeneraPLS(const QString& file);
    // The rows of LV1, each with its cells by column.
    std::vector<QStringList> Righe() const;
    QStringList Intestazioni() const;

    void cmgGeneraPLS_Click();
    void cmdAscoltaPLS_Click();
    void cmdTagID3_Click();
    void LV1_DblClick();

    // Size as designed, in pixels, and what the song frame adds to the height (500 twips).
    static constexpr int LarghezzaProgetto = 9135 / 15;
    static constexpr int AltezzaProgetto = 4500 / 15;
    static constexpr int AltezzaFrame = 500 / 15;

    QTreeWidget* LV1 = nullptr;
    std::vector<QGroupBox*> Frame;
    QPushButton* cmdTagID3 = nullptr;
    QPushButton* cmgGeneraPLS = nullptr;
    QPushButton* cmdAscoltaPLS = nullptr;

private:
    // Asks for the playlist's name and writes it there; the name, or "" when nothing was
    // written.
    QString salvaPlaylist();
};
