#pragma once
// The add-on's main window: the frame inside which the collections manager and the record
// windows open, with the file, window and help menus and a status bar.

#include "core/ui/frmabout.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class Form1;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;

namespace instance {
class WindowBeacon;
}

// The about box's texts for the add-on: its title, version, mail subject and description.
frmAbout::Profilo ProfiloAboutPlus();

class frmMAIN : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMAIN(QWidget* parent = nullptr);
    ~frmMAIN() override;

    // "PLUS for Velmora - versione 1.0.1 BETA".
    static QString Didascalia();

    void MDIForm_Load();
    void MDIForm_Unload();
    void mnuApriGestioneCollezioni_Click();
    void mnuTileV_Click();
    void mnuTileH_Click();
    void mnuHelp_Click();
    void mnuAbout_Click();
    void mnuEsci_Click();
    // Brings the frame to the front, as the main program asks when its command finds us.
    void Attiva();

    // The manager, loaded at start-up (nullptr once unloaded).
    Form1* Manager() const;
    QMdiArea* Mdi() const { return m_mdi; }
    QMdiSubWindow* Ospita(QWidget* figlia);

    QMenu* mnuFIle;
    QAction* mnuApriGestioneCollezioni;
    QAction* mnuEsci;
    QMenu* mnuWindow;
    QAction* mnuTileV;
    QAction* mnuTileH;
    QMenu* mnuH;
    QAction* mnuHelp;
    QAction* mnuAbout;
    QStatusBar* Sbar1;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void mostraMenuFiglia();
    void aggiornaElencoFinestre();
    QMdiArea* m_mdi;
    QPointer<Form1> m_form1;
    QList<QAction*> m_voceFinestre;
    QList<QPointer<QMenu>> m_menuFiglia;
    std::unique_ptr<instance::WindowBeacon> m_faro;
    bool m_scaricata = false;
};
