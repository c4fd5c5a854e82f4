#pragma once
// The print preview of a collection: the first record (or the whole table) drawn as it
// will print, the layout and its options, the printer setup and the print command.

#include <QDialog>
#include <QImage>
#include <QPrinter>

#include <memory>

class QCheckBox;
class QPushButton;
class SuperficieDisegno;

// The preview area: a sheet in pixels that keeps its drawing until it is cleared.
class FoglioAnteprima : public QWidget {
    Q_OBJECT
public:
    explicit FoglioAnteprima(QWidget* parent = nullptr);
    // Clears the sheet (made the area's size); the next drawing starts at its top left.
    void Cls();
    // A surface drawing on the sheet in its current font; the sheet shows what it drew.
    std::unique_ptr<SuperficieDisegno> Superficie();
    const QImage& Immagine() const { return m_foglio; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QImage m_foglio;
};

class frmPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmPreview(QWidget* parent = nullptr);
    ~frmPreview() override;

    // The collection to print; set by the opener.
    qint32 CurrTabella = -1;

    FoglioAnteprima* Pic1;
    QCheckBox* Tabulare;
    QCheckBox* Immagini;
    QCheckBox* NumeroRecord;
    QPushButton* cmdStampa;
    QPushButton* cmdAnnulla;
    QPushButton* cmdImpostaStampante;

    // Draws the chosen layout of CurrTabella on a cleared preview area.
    void Ridisegna();
    void Tabulare_Click();
    void cmdStampa_Click();
    void cmdImpostaStampante_Click();
    // The printer "STAMPA" prints on, as the setup left it.
    QPrinter& Stampante() { return m_stampante; }

private:
    QPrinter m_stampante;
};
