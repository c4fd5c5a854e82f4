#pragma once
// The search window: picks a collection table, takes a search text per column, runs the
// query and shows the rows in a sortable grid, from which a row's picture is previewed
// and its record opened in the entry window. The last result outlives the window.

#include "search/elaborasql.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeView;
class ModelloRisultati;

constexpr int vbKeyF5 = 116;

class frmFind : public QWidget {
    Q_OBJECT
public:
    explicit frmFind(QWidget* parent = nullptr);
    ~frmFind() override;

    // The loaded window or nullptr.
    static frmFind* Caricato();
    // Loads the window when needed (as a child of the area when one is given) and brings it
    // to the front. `ospita` puts the entry window in the main window, `disponi` arranges
    // the main window's children (2: side by side); either may be empty.
    static frmFind* Mostra(QMdiArea* area = nullptr,
                           std::function<QMdiSubWindow*(QWidget*)> ospita = {},
                           std::function<void(int)> disponi = {});
    // The window's inner size while it shows its results (the frame adds its borders).
    static QSize DimensioneAperta();

    // The collection number of the last search that found rows ("" for none).
    QString Tag() const { return m_tag; }

    // Public procedures.
    void Status(const QString& testo);
    void caricaTabelle();
    void ScaricaTxtFind();
    void CaricaTxtFind(int n);
    void VisualizzatxtFind(int i);
    void AggiornaTAG();
    void RStoListView();
    // Sets the sort picture of one column (descending or ascending), or removes it.
    void ShowHeaderIcon(int colonna, bool discendente, bool mostra);
    // The query the controls describe, on the named table.
    SqlParametrico ElaboraSql(const QString& tabella) const;

    // Event handlers.
    void Form_KeyUp(int KeyCode, int Shift);
    void ListTabelle_Click();
    void ListCampi_Click();
    void Check1_Click();
    void cmdTrova_Click();
    void CmdAggiorna_Click();
    void cmdPulisci_Click();
    void Command1_Click();
    void ListView1_ColumnClick(int colonna);
    void ListView1_DblClick();
    void ListView1_MouseMove();
    void ListView1_MouseUp(Qt::MouseButton pulsante);

    // The query of the last search command and its table.
    SqlParametrico SqlRicerca;
    QString TabellaRicerca;
    bool OrdineColonna = false;

    QLabel* Label1;
    QListWidget* ListTabelle;
    QLabel* Label2;
    QListWidget* ListCampi;
    QLabel* lblCampo;
    std::vector<QLineEdit*> txtFind;
    QGroupBox* Frame1;
    QRadioButton* OptionUp;
    QRadioButton* OptionDown;
    QLabel* Label3;
    QComboBox* ComboOrdina;
    QGroupBox* Frame2;
    QCheckBox* Check1;
    QLabel* Label4;
    QComboBox* Combo1;
    QLabel* Label5;
    QPushButton* Command1;
    QPushButton* cmdPulisci;
    QPushButton* CmdAggiorna;
    QPushButton* cmdTrova;
    QTreeView* ListView1;
    QLineEdit* txtStatus;
    // Work surfaces of the export and print of search results.
    QTextEdit* Rich1;
    QLabel* Pic1;

    ModelloRisultati* Modello() const { return m_modello; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void Form_Unload();
    void costruisci();
    void collega();
    // Window height in twips, as the window's outer height.
    void ImpostaAltezza(int twips);
    void SpostaStato();

    QString m_tag;
    int m_colonnaOrdine = -1;
    ModelloRisultati* m_modello = nullptr;
    // Holds the controls, at their fixed places; it scrolls when the window is smaller.
    QWidget* m_pannello = nullptr;
    std::function<QMdiSubWindow*(QWidget*)> m_ospita;
    std::function<void(int)> m_disponi;
};
