#pragma once
// The CD lookup window: the user picks a CD drive and presses "IMPORTA"; the window asks a
// CDDB server for the disc's entry and imports it into the songs collection.

#include "music/cddb.h"

#include <QWidget>

class ClientCDDB;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class frmCDDB : public QWidget {
    Q_OBJECT
public:
    explicit frmCDDB(QWidget* parent = nullptr);
    ~frmCDDB() override;

    // The main window's menu command: loads the window (one at a time) and brings it up.
    static frmCDDB* Mostra();
    // The loaded window, or nullptr.
    static frmCDDB* Caricato();
    // The server's port (tests point it at their own server).
    static inline qint32 PortaCDDB = CddbPorta;

    void Form_Load();
    void CheckCDDB_Click();
    void Command1_Click();
    void Command2_Click();
    void ImportaCDDB(const QString& risposta, const QString& id, const QString& drive);
    // Closes the connection and unloads the window; mostraSchede shows the entry window on
    // its songs page when a lookup took place.
    void Scarica(bool mostraSchede = true);

    QLabel* Label1;
    QComboBox* ComboDrive;
    QPushButton* Command2;
    QPushButton* Command1;
    QListWidget* List1;
    QCheckBox* CheckCDDB;
    ClientCDDB* WS1;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Unload(bool mostraSchede);
    void aggiungiStato(const QString& riga);
    bool confermaInterruzione(const QString& testo);

    int m_inCorso = 0; // lookups running (a restart runs inside the first one's waits)
    bool m_scaricato = false;
};
