#pragma once
// The picture import dialog: a drive, a folder, whether subfolders count and a file type;
// its status bar and progress bar follow the search and the insertion.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;

class frmImportaImmagini : public QDialog {
    Q_OBJECT
public:
    explicit frmImportaImmagini(QWidget* parent = nullptr);
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void cmdOK_Click();
    void cmdCancel_Click();
    // Esc and the title bar close as "Annulla" does.
    void reject() override { cmdCancel_Click(); }

    // The folder chosen in Dir1 (no trailing "/" except the root).
    QString Cartella() const { return m_cartella; }
    void setCartella(const QString& cartella);

    // "no" after "Annulla", "" after "IMPORTA".
    QString Tag;

    QComboBox* Drive1;
    QTreeView* Dir1;
    QCheckBox* Check1;
    QComboBox* Combo1;
    QListWidget* List1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QStatusBar* StatusBar1;
    QProgressBar* PBar;

private:
    QFileSystemModel* m_cartelle;
    QString m_cartella;
};
