#pragma once
// The tag editor: shows the ID3 tags and stream values of one MP3 file, saves the fields the
// user changed, and steps through the MP3 files of a folder or the rows of the related-records
// list. Started with a file, a folder or "OPEN" the program is this window alone.

#include "core/ui/ctooltip.h"
#include "music/mp3tag.h"
#include "platform/id3.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

class frmEditTAG : public QDialog {
    Q_OBJECT
public:
    explicit frmEditTAG(QWidget* parent = nullptr);

    // The entry window's opener: one file, the stepper disabled, shown modally.
    static void Mostra(const QString& file);
    // The related-records window's opener: its rows from 1, starting on `riga`.
    static void MostraDaLista(int riga);
    // Takes the place of the modal show (tests): gets the filled window.
    static inline std::function<void(frmEditTAG&)> MostraModale;

    // Reads the file named in txtFileName and fills every box.
    void VisualizzaTAG();
    // Writes the boxes the user changed into the file shown, in its ID3v1.1 block and its
    // ID3v2 frames; a failure is reported with the file's name, and a field saved only cut or
    // a track refused is said.
    void SalvaTAG();

    void txtFileName_Change();
    void cmdBrowse_Click();
    void VScroll_Change();

    // Folder mode: File1 enabled and holding the folder's MP3 files.
    void ImpostaCartella(const QString& cartella);
    QString CartellaFile1() const { return m_cartella; }

    cTooltip Tooltip;
    id3::TagMp3 EzyID3Pro1;

    QLineEdit* txtTitolo = nullptr;
    QLineEdit* txtArtista = nullptr;
    QLineEdit* txtAlbum = nullptr;
    QLineEdit* txtAnno = nullptr;
    QLineEdit* txtTraccia = nullptr;
    QLineEdit* txtCommento = nullptr;
    QComboBox* cboGenre = nullptr;
    QPushButton* cmdSalva = nullptr;
    QPushButton* cmdExit = nullptr;
    QLineEdit* txtFileName = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QScrollBar* VScroll = nullptr;
    QLineEdit* txtCodificatore = nullptr;
    QLineEdit* txtCopyright = nullptr;
    QLineEdit* txtArtistaOrig = nullptr;
    QLineEdit* txtDurata = nullptr;
    QLineEdit* txtOriginale = nullptr;
    QListWidget* File1 = nullptr;

private:
    // What the boxes show of the file, after a read or a save: a box that differs is an edit.
    void ricordaMostrato();

    QString m_cartella;
    VistaTag m_mostrato;
    bool m_genereScelto = false;
};

// Opens the editor as the program's only window on a file, on the MP3 files of a folder, or
// after "OPEN" on a folder the user picks; nullptr when nothing opens (no such file or
// folder, the browser cancelled, or a folder without MP3 files, which is said in a box).
// The window deletes itself when closed.
frmEditTAG* ApriEditorTagDaRigaComando(QString percorso);
