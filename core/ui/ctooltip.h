#pragma once
// Tooltips of a window's controls with their own look: texts wrapped at a maximum width,
// chosen colours and margins, and adjustable show/stay delays.

#include <QColor>
#include <QElapsedTimer>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

// The tip window itself: it holds the tools (control and text) and shows the tip of the
// control under the mouse.
class FinestraTooltip : public QWidget {
    Q_OBJECT
public:
    struct Strumento {
        QObject* Id = nullptr; // identity of the control, also once it is gone
        QPointer<QWidget> Controllo;
        QString Testo;
    };

    // Delay kinds: 0 sets all three from one value, 1 reshow, 2 stay up, 3 initial.
    enum : int {
        RitardoAutomatico = 0,
        RitardoRiapertura = 1,
        RitardoScomparsa = 2,
        RitardoIniziale = 3
    };

    explicit FinestraTooltip(QWidget* proprietaria);
    ~FinestraTooltip() override;

    bool AggiungiStrumento(QWidget* controllo, const QString& testo);
    bool RimuoviStrumento(const QWidget* controllo);
    int NumeroStrumenti() const { return static_cast<int>(m_strumenti.size()); }
    // The tool at a position from 0, nullptr beyond the last.
    const Strumento* EnumeraStrumento(int posizione) const;
    void AggiornaTesto(const QWidget* controllo, const QString& testo);

    QColor ColoreSfondo() const { return m_sfondo; }
    void ImpostaColoreSfondo(const QColor& colore);
    QColor ColoreTesto() const { return m_testo; }
    void ImpostaColoreTesto(const QColor& colore);
    // Milliseconds; kind 0 reads as the initial delay. A negative time restores the default.
    int Ritardo(int quale) const;
    void ImpostaRitardo(int quale, int millisecondi);
    // Width at which texts wrap, in pixels; -1 for none.
    qint32 LarghezzaMassima() const { return m_larghezzaMassima; }
    void ImpostaLarghezzaMassima(qint32 pixel) { m_larghezzaMassima = pixel; }
    QMargins Margini() const { return m_margini; }
    void ImpostaMargini(const QMargins& margini) { m_margini = margini; }

    // The control whose tip is up (nullptr when hidden) and the text shown.
    QWidget* ControlloMostrato() const { return isVisible() ? m_mostrato.data() : nullptr; }
    QString TestoMostrato() const { return m_testoMostrato; }
    // The rectangle that a text occupies inside the tip.
    QRect RettangoloTesto(const QString& testo) const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void Programma(QWidget* controllo);
    void Mostra();
    void Nascondi();
    const Strumento* Trova(const QObject* controllo) const;
    int TestoFlags() const;

    std::vector<Strumento> m_strumenti;
    QColor m_sfondo, m_testo;
    QMargins m_margini;
    qint32 m_larghezzaMassima = -1;
    int m_iniziale, m_riapertura, m_scomparsa;
    QTimer m_timerMostra, m_timerScomparsa;
    QPointer<QWidget> m_inAttesa, m_mostrato;
    QString m_testoMostrato;
    QElapsedTimer m_ultimaChiusura;
};

// The tooltip object one window holds: Create once with the window, then AddTool per
// control. Until Create every member does nothing and the readers give 0, an invalid
// colour or the empty text.
class cTooltip {
public:
    cTooltip() = default;
    ~cTooltip();
    cTooltip(const cTooltip&) = delete;
    cTooltip& operator=(const cTooltip&) = delete;

    // Makes the tip window owned by the window (only the first time); true when one exists.
    bool Create(QWidget* finestra);
    // Attaches a control with its text ("Tool" and the tool's number when empty); false when
    // the control is attached already.
    bool AddTool(QWidget* controllo, const QString& testo = {});
    bool RemoveTool(QWidget* controllo);
    QColor BackColor() const;
    void BackColor(const QColor& colore);
    // The delay "which & 3": 0 all from one value, 1 reshow, 2 stay up, 3 initial.
    int DelayTime(int quale) const;
    void DelayTime(int quale, int millisecondi);
    QColor ForeColor() const;
    void ForeColor(const QColor& colore);
    // The tip window, nullptr before Create.
    FinestraTooltip* hWnd() const { return m_hWnd.data(); }
    // Side 0 left, 1 top, 2 right, 3 bottom, in pixels; other sides read 0, write nothing.
    int Margin(int lato) const;
    void Margin(int lato, int pixel);
    // -1 when texts do not wrap; writing a value below 1 removes the limit.
    qint16 MaxTipWidth() const;
    void MaxTipWidth(qint16 pixel);
    int ToolCount() const;
    QString ToolText(QWidget* controllo) const;
    void ToolText(QWidget* controllo, const QString& testo);

private:
    bool FindToolByHwnd(const QWidget* controllo, FinestraTooltip::Strumento& strumento,
                        bool conTesto) const;

    QPointer<FinestraTooltip> m_hWnd;
};
