#pragma once
// The import entry of the manager and its dialogs: the kind of source, the table of a
// main-program profile, the separator of a text file, and the profile's password.

#include <QDialog>

class Form1;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmTipoFileDaImportare : public QDialog {
    Q_OBJECT
public:
    explicit frmTipoFileDaImportare(QWidget* parent = nullptr);
    QString TipoFile; // "dat", "txt", or empty when cancelled
    QRadioButton* OptFile;
    QRadioButton* OptVelmora;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

class frmScegliTabellaVelmora : public QDialog {
    Q_OBJECT
public:
    explicit frmScegliTabellaVelmora(const QStringList& tabelle, QWidget* parent = nullptr);
    QString CollezioneDaImportare; // a table, "tutte", or empty when cancelled
    QComboBox* Combo1;
    QRadioButton* optOnlyOne;
    QRadioButton* OptTutte;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

class frmImportaExt1 : public QDialog {
    Q_OBJECT
public:
    explicit frmImportaExt1(QWidget* parent = nullptr);
    QString Separatore; // ";", ",", tab, or empty when cancelled
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QLabel* Label1;
};

// Asks a profile's password with the typed characters hidden.
class frmPasswordImportazione : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswordImportazione(QWidget* parent = nullptr);
    QLineEdit* txtPassword;
};

// A text in the main window's status bar (nothing without a main window).
void MostraStato(const QWidget* finestra, const QString& testo);

void ImportaStrutturaEDati(Form1& manager);
void ImportaDaDatabaseVelmora(Form1& manager, const QString& percorso);
void ImportaFileTesto(Form1& manager, const QString& percorso);
