#pragma once
// The search window: the records of a collection whose value in one field equals or holds
// a text, each opened in the record window by a double click.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class frmFind : public QWidget {
    Q_OBJECT
public:
    explicit frmFind(QWidget* parent = nullptr);
    qint32 CurrTabella = -1;

    // Lists the collection's fields as they are now, keeping the chosen one when it still
    // exists (renamed or not); otherwise the first is chosen.
    void AggiornaCampi();
    void cmdGO_Click();
    void Lv1_DblClick();

    QLabel* lbl1;
    QComboBox* Combo1;
    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* cmdGO;
    QCheckBox* Esatta;
    QTreeWidget* Lv1;
};

// The search window now loaded, if any.
frmFind* FinestraRicercaCaricata();
// Loads the search window afresh for the collection, its fields listed and the first chosen.
frmFind* ApriRicerca(QWidget* apertoDa, qint32 idCollezione);
