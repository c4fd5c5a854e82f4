#pragma once
// The FTP settings window: server, account and remote folder for publishing, and the files
// of the folder about to go up. "Pubblica su Internet!!!" stores the settings and hides the
// window (it stays loaded with its fields); "Esci" unloads it without storing anything.

#include "exchange/pubblicazione.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class FormFTP : public QDialog {
    Q_OBJECT
public:
    explicit FormFTP(QWidget* parent = nullptr);
    ~FormFTP() override;

    // The loaded window, or nullptr; Carica() loads it (reading the settings) when it is not.
    static FormFTP* Caricato();
    static FormFTP& Carica();
    static void Scarica();

    // Shows the window modally; returns when it is hidden or unloaded. Tests replace the
    // display with a script that drives the controls.
    void MostraModale();
    static inline std::function<void(FormFTP&)> MostraModaleScript;

    void caricaDati();
    // False when the password could not be kept in the secret store.
    bool salvaDati();
    void cmdOK_Click();
    void cmdEsci_Click();
    void txtDirLocal_Change();
    // Lists the files of the folder being published.
    void MostraCartella(const QString& cartella);
    ImpostazioniFTP Parametri() const;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* txtServer;
    QLineEdit* txtUser;
    QLineEdit* txtPass;
    QLineEdit* txtDirLocal;
    QLineEdit* txtDirRemote;
    QListWidget* File1;
    QPushButton* cmdOK;
    QPushButton* cmdEsci;

public slots:
    void reject() override;
};
