#pragma once
// The record window of a collection: built from the collection's fields, it shows one
// record at a time, read-only until the user adds or edits.

#include "plus/ui/finestracampi.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QAction;
class QPrinter;
class QMenu;

class frmRecord : public FinestraCampi {
    Q_OBJECT
public:
    explicit frmRecord(QWidget* parent = nullptr);
    qint32 CurrRecord = 0;
    qint32 CurrTabella = -1;

    // Builds the window for the collection and shows the record on it.
    void Carica(qint32 idCollezione, qint32 numeroRecord);
    // Builds the window again from the collection's fields as they are now (after another
    // build of the same collection, or a change of its fields), writing nothing. Every
    // control starts from the stored record (cleared while adding); what the user changed in
    // this window goes back on its field's control when that still holds the value the same
    // way (a text stays a text), and the mode goes on.
    void Ricostruisci();

    // The toolbar's commands by key ("first", "prev", "next", "last", "new", "del", "edit",
    // "ok", "no"); the key is compared in lower case and any other does nothing.
    void Toolbar1_ButtonClick(const QString& chiave);
    void ImpostaStatoBottoni();
    void ImpostaStatoControlli();
    bool ModalitaNuovo() const { return m_nuovo; }
    bool ModalitaModifica() const { return m_modifica; }
    // The toolbar button of a key.
    QAction* Bottone(const QString& chiave) const { return m_bottoni.value(chiave); }

    // The fields are placed without a layout, so the frame's tilings learn from these what
    // the window needs: all its fields and its toolbar, and at least the toolbar with every
    // button of either mode and the first row of fields with their captions.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void mnuTrova_Click();
    void mnuClipBoard_Click();
    // Prints the current record as text on the default printer.
    void mnuStampa_Click();
    // Tests point the record print at a PDF file.
    static inline std::function<void(QPrinter&)> StampaPdf;
    void mnuEsci_Click();
    // A click on a picture field (only while editing): a picture chosen from a file.
    void Image1_Click(QWidget* immagine);
    // The collection's stored look, applied whenever the window becomes active.
    void ApplicaAspetto();
    void mnuColore_Click(const QString& chiave);
    void mnuScegliImmagine_Click();
    void mnuRimuovi_Click();
    // The background picture on show (null for none).
    const QPixmap& ImmagineSfondo() const { return m_sfondo; }

    QMenu* mnuFile;
    QAction* mnuTrova;
    QAction* mnuClipBoard;
    QAction* mnuStampa;
    QAction* mnuEsci;
    QMenu* mnuOpzioni;
    QMenu* mnuColori;
    QAction* mnuColoreTestoEtichette;
    QAction* mnuColoreSfondoEtichette;
    QAction* mnuColoreSfondo;
    QAction* mnuColoreTestoControlli;
    QMenu* mnuImmagineSfondo;
    QAction* mnuScegliImmagine;
    QAction* mnuRimuovi;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void mostra();
    int larghezzaBarra() const;
    bool m_nuovo = false;
    bool m_modifica = false;
    QHash<QString, QAction*> m_bottoni;
    QPixmap m_sfondo;
};

// The record window now loaded, if any (there is at most one).
frmRecord* FinestraRecordCaricata();
// The collection's fields changed or were built again elsewhere: its record window, when
// open, is built again, and its search window lists the fields as they are now.
void AggiornaFinestreCollezione(qint32 idCollezione);
// The collection is gone: its record and search windows close.
void ChiudiFinestreCollezione(qint32 idCollezione);
// Builds the one record window for the collection on record n and shows it as a child of
// the frame that holds the opener (a window of its own when there is none).
frmRecord* ApriFinestraRecord(QWidget* apertoDa, qint32 idCollezione, qint32 numeroRecord);
// Shows a child window in the frame that holds the opener (on its own without one).
void MostraFiglia(QWidget* apertoDa, QWidget* figlia);
// Unloads a child window with its frame in the main window.
void ScaricaFiglia(QWidget* figlia);

// The colour the user picks, invalid when the dialog is cancelled.
QColor ScegliColore(QWidget* proprietario);
