#pragma once
// The layout designer: a collection's form built as the record window builds it, whose
// controls the user selects, drags, aligns and resizes with the mouse, the menu and the
// keypad, and whose positions and sizes are then saved into the collection's fields.

#include "plus/ui/finestracampi.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;

// The designer's client area: the built controls, the selection marks drawn on it since
// its last repaint, and the outline of a control being dragged.
class AreaAnteprima : public FinestraCampi {
    Q_OBJECT
public:
    explicit AreaAnteprima(QWidget* parent = nullptr);

    static constexpr int RaggioSegno = 5;
    // Centres of the circles drawn since the last repaint.
    const std::vector<QPoint>& Segni() const { return m_segni; }
    void DisegnaSegni(const QRect& controllo);
    // Repaints the area: every mark is gone.
    void Refresh();
    // Where a dragged control would land (an empty rectangle: no drag going on).
    void MostraSagoma(const QRect& dove);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    std::vector<QPoint> m_segni;
    QRect m_sagoma;
};

class frmAnteprima : public QDialog {
    Q_OBJECT
public:
    explicit frmAnteprima(QWidget* parent = nullptr);

    // The collection being laid out; set by the opener.
    qint32 currentTab = -1;
    // The client area the form builder fills.
    AreaAnteprima* Area;

    void SelezionaControllo(QWidget* controllo);
    void EliminaTutteSelezioni();
    bool isControlloSelezionato(const QString& chiave) const;
    // Puts the control's caption label 20 pixels above it.
    void SpostaEtichettaControllo(QWidget* controllo);
    // Writes every control's position and size into its field, all or nothing.
    void SalvaDisposizione();
    // Takes the size its controls ask for, within the screen: what does not fit scrolls.
    // The opener calls it before placing the window; the first show does when nobody did.
    void DimensionaPerControlli();

    const QStringList& Selezione() const { return m_selezione; }
    bool DisposizioneSalvata() const { return m_salvata; }

    void mnuAllineaDestra_Click();
    void mnuAllineaSinistra_Click();
    void mnuAllineaBasso_Click();
    void mnuAllineaAlto_Click();
    void mnuUgualeAltezza_Click();
    void mnuUgualeLarghezza_Click();
    void mnuUgualeEntrambe_Click();
    // Width or height changed by the amount; never below 1 pixel.
    void CambiaLarghezza(int quanto);
    void CambiaAltezza(int quanto);
    void mnuSalva_Click();
    void mnuEsci_Click();

    QMenuBar* BarraMenu;
    QMenu* mnuControlli;
    QMenu* mnuAllinea;
    QAction* mnuAllineaDestra;
    QAction* mnuAllineaSinistra;
    QAction* mnuAllineaBasso;
    QAction* mnuAllineaAlto;
    QMenu* mnuUguale;
    QAction* mnuUgualeAltezza;
    QAction* mnuUgualeLarghezza;
    QAction* mnuUgualeEntrambe;
    QMenu* mnudimensioni;
    QMenu* mnularghezza;
    QAction* mnuAumentaLarghezza10;
    QAction* mnuAumentaLarghezza50;
    QAction* mnuDiminuisciLarghezza10;
    QAction* mnuDiminuisciLarghezza50;
    QMenu* mnualtezza;
    QAction* mnuAUmentaAltezza10;
    QAction* mnuAUmentaAltezza50;
    QAction* mnuDiminuisciAltezza10;
    QAction* mnuDiminuisciAltezza50;
    QAction* mnuSalva;
    QAction* mnuEsci;

public slots:
    // Closing asks first whether an unsaved layout is to be saved.
    void reject() override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    // The built control that owns a widget (itself, or the viewport of a list or memo).
    QWidget* controlloDi(QObject* oggetto) const;
    std::vector<QWidget*> selezionati() const;
    // One align or same-size command: the reference is the smallest (or largest) measure
    // of the selected controls, which each of them then gets.
    void allinea(const std::function<int(const QRect&)>& misura, bool minimo,
                 const std::function<QRect(const QRect&, int)>& applica);
    void ridimensiona(int larghezza, int altezza);
    void collegaControlli();
    bool mouse(QWidget* controllo, QWidget* sorgente, QEvent* evento);
    bool tasto(QEvent* evento);
    void rilascia(QWidget* controllo, const QPointF& dove);
    void comboAttivata(QWidget* combo);
    // The surface reaches past its farthest control, so that scrolling reaches them all.
    void adattaArea();

    QStringList m_selezione;
    bool m_salvata = true;
    QPointer<QWidget> m_trascinato;
    bool m_dimensionata = false;
    QScrollArea* m_scorre;
};
