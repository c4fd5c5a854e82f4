#pragma once
// The three steps of the delimited-file import: the separator, the target collection and
// the pairs of file column and collection column. Each window answers by hiding itself;
// closing it from its title bar (or with Esc) counts as its cancel button.

#include "exchange/importadelimitato.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// Shows an import window modally; tests replace it to answer the window in place.
inline std::function<void(QDialog&)> MostraFinestraImport;
void MostraModale(QDialog& finestra);

class frmImporta1 : public QDialog {
    Q_OBJECT
public:
    explicit frmImporta1(QWidget* parent = nullptr);
    void Form_Load();
    void OKButton_Click();
    void CancelButton_Click();
    void reject() override { CancelButton_Click(); }
    // ";", "," or the tab as the options say; a null character when none is chosen.
    QChar Separatore() const;

    QLabel* Label3;
    QLabel* Label1;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

class frmImporta2 : public QDialog {
    Q_OBJECT
public:
    explicit frmImporta2(QWidget* parent = nullptr);
    void Form_Load();
    void OKButton_Click();
    void CancelButton_Click();
    void reject() override { CancelButton_Click(); }

    QLabel* Label3;
    QLabel* Label1;
    QComboBox* Combo1;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

class frmImporta3 : public QDialog {
    Q_OBJECT
public:
    explicit frmImporta3(QWidget* parent = nullptr);
    // Offers the file's columns (with their positions) and the collection's columns.
    void Riempi(const QStringList& colonneFile, const QStringList& campi);
    void aggiungiLVItem(const QString& sorgente, const QString& campo, qint16 indice);
    void cmdAdd_Click();
    void cmdRemove1_Click();
    void cmdRemoveAll_Click();
    void Command4_Click();
    void Command2_Click();
    void reject() override { Command2_Click(); }
    // The pairs in the order they were made.
    std::vector<CoppiaImport> Coppie() const;

    QLabel* Label3;
    QLabel* Label1;
    QLabel* lbl1;
    QLabel* Label2;
    QListWidget* List1;
    QComboBox* Combo1;
    QTreeWidget* LV1;
    QPushButton* cmdAdd;
    QPushButton* cmdRemove1;
    QPushButton* cmdRemoveAll;
    QPushButton* Command4;
    QPushButton* Command2;

private:
    void aggiungiSorgente(const QString& nome, qint16 indice);
};
