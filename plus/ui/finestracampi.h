#pragma once
// A window whose data controls are built at run time from a collection's fields: the
// record window and the layout designer. Each kind has its array of controls; element 0
// is the hidden template whose settings new elements take.

#include "plus/campi.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSlider;
class QToolBar;

// One row of the formula table: the control's key, the formula, the field id.
struct RigaFormula {
    QString chiave;
    QString formula;
    QString idCampo;
};

class FinestraCampi : public QWidget {
    Q_OBJECT
public:
    // The window's name tells the builder which window it builds ("frmRecord" counts its
    // fields' tops from the toolbar and shows their tooltips).
    explicit FinestraCampi(const QString& nome, QWidget* parent = nullptr);

    std::vector<QPointer<QLineEdit>> Text1;
    std::vector<QPointer<QPlainTextEdit>> Memo1;
    std::vector<QPointer<QComboBox>> Combo1;
    std::vector<QPointer<QListWidget>> List1;
    std::vector<QPointer<QCheckBox>> Check1;
    std::vector<QPointer<QSlider>> Slider1;
    std::vector<QPointer<QLabel>> Image1;
    std::vector<QPointer<QLabel>> Label1;
    QToolBar* Toolbar1 = nullptr;

    // Rows 1..n describe the formula fields of the record on show; row 0 stays empty.
    std::vector<RigaFormula> TabellaFormule{RigaFormula{}};

    // The data controls built so far, in the order they were made (the window's order).
    const std::vector<QWidget*>& ControlliDati() const { return m_controlli; }
    // Property holding a picture's path, and a caption label's control key.
    static constexpr const char* ProprietaTag = "tag";
    // A built control's key ("Text1(2)"), empty for any other widget.
    static QString Chiave(const QWidget* controllo);
    // The field a built control was made for, 0 for any other widget. It stays with the
    // control for its whole life, whatever later builds write into the shared control map.
    static qint32 IdCampo(const QWidget* controllo);
    // The order in which Tab visits the built controls.
    const std::vector<QWidget*>& OrdineTab() const { return m_ordineTab; }
    // The box the built controls and their caption labels cover, in the window's
    // coordinates (empty before a build): what the window must show of its fields.
    QRect EstensioneControlli() const;

    // Removes every element built earlier, so the next build starts again from index 1.
    void Scarica();
    // New elements start read-only (texts) or disabled (the other kinds), as browsing wants.
    bool ModoConsultazione = false;

private:
    friend QWidget* CreaControlloDaCampo(FinestraCampi& w, const DefinizioneCampo& r);
    friend void CaricaControlliCollezione(FinestraCampi& w, qint32 idCollezione);
    void registra(QWidget* controllo, const QString& chiave);
    void inserisciInTab(QWidget* controllo, qint32 posizione);
    // Links the built controls in Tab's order, each after the one before it.
    void concatenaTab();
    std::vector<QWidget*> m_controlli;
    std::vector<QWidget*> m_ordineTab;
    // While a whole collection is built, its control map and its Tab chain wait for the
    // last control: written once per control, each would cost as much as the window built
    // so far, and a window of many fields would take minutes to open.
    bool m_costruzione = false;
    std::vector<std::pair<QString, qint32>> m_mappaInAttesa;
};

// Rebuilds the window for the collection: its control map is rewritten and one control
// (with its caption label) is made per field.
void CaricaControlliCollezione(FinestraCampi& w, qint32 idCollezione);
// Makes, places and maps one field's control; nullptr for a kind that has none.
QWidget* CreaControlloDaCampo(FinestraCampi& w, const DefinizioneCampo& r);
// Adds the "|"-separated items to a list box or a drop-down list.
void CaricaElementiLista(const QString& testo, QWidget* lista);
