#pragma once
// The two steps of a new field: the kind chooser with a sample of each kind, and the
// property dialog with each property's default and help text.

#include "plus/proprieta.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

class FrmScegliCampi : public QDialog {
    Q_OBJECT
public:
    explicit FrmScegliCampi(QWidget* parent = nullptr);
    // The chosen kind; empty when cancelled.
    QString TIPOControllo;
    // The kind of the first option that is on; with none on, the kind stays.
    void SetTipo();
    // Shows only the given frame.
    void Seleziona(QFrame* cornice);
    void cmdSCEGLI_Click();
    void cmdAnnulla_Click();

    QRadioButton* Option[7];
    QFrame* Shape1[7];
    QLineEdit* Text1;
    QComboBox* Combo1;
    QCheckBox* Check1;
    QSlider* Slider1;
    QPlainTextEdit* Text2;
    QListWidget* List1;
    QLabel* Image1;
    QPushButton* cmdSCEGLI;
    QPushButton* cmdAnnulla;
};

class frmProprietaControllo : public QDialog {
    Q_OBJECT
public:
    // The rows of the kind (none for an empty kind); names already used come from the
    // manager's field list.
    frmProprietaControllo(const QString& tipo, const QStringList& nomiEsistenti,
                          QWidget* parent = nullptr);
    bool EseguiInserimentoCampo = false;
    // The grid as rows, values as typed.
    std::vector<RigaNuovoCampo> Righe() const;
    // The end of an in-place edit: a new name fills every empty caption with name + ":".
    void Lv1_AfterLabelEdit(QTreeWidgetItem* riga);
    void cmdSCEGLI_Click();
    void cmdAnnulla_Click();
    // False (after saying why, with the row selected) when a row is refused.
    bool ValidaProprietaControllo();

    QTreeWidget* Lv1;
    QPlainTextEdit* Text1;
    QPushButton* cmdSCEGLI;
    QPushButton* cmdAnnulla;

private:
    QStringList m_nomi;
};
