#pragma once
// The template chooser: the templates of the "modelli" folder, with their descriptions,
// templates copied in from elsewhere and templates deleted.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class frmModelli : public QDialog {
    Q_OBJECT
public:
    explicit frmModelli(QWidget* parent = nullptr);
    // The chosen template's path; empty for none.
    QString FileModelloDaImportare;

    void Lv1_Click();
    void Lv1_DblClick();
    void Lv1_KeyUp(int tasto);
    void cmdImporta_Click();

    QListWidget* Lv1;
    QLabel* lblDescrizione;
    QPushButton* cmdImporta;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void aggiungi(const QString& percorso);
};
