#pragma once
// The drawing surface of the collection prints over QPainter: the preview's sheet, in its
// pixels, or a printer (a real one or a PDF file), in twips of its printable area. Both
// write text in the font they were given and draw pictures at their own size.

#include "plus/stampa.h"

#include <QFont>
#include <QPainter>

class QImage;
class QPrinter;

// Says how a print to a printer or a file failed; nothing for one that succeeded.
void SegnalaEsitoStampa(EsitoStampa esito);

class SuperficieDisegno : public SuperficieStampa {
public:
    // The preview: draws on the sheet, in its pixels; text past its end is cut off.
    SuperficieDisegno(QImage& foglio, const QFont& font);
    // A printer job: nothing reaches the printer until something is drawn, and a job that
    // ends with nothing drawn prints nothing.
    explicit SuperficieDisegno(QPrinter& stampante);
    ~SuperficieDisegno() override;
    SuperficieDisegno(const SuperficieDisegno&) = delete;
    SuperficieDisegno& operator=(const SuperficieDisegno&) = delete;

    bool Stampante() const override { return m_stampante != nullptr; }
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const QString& testo) const override;
    double TextHeight() const override;
    double LarghezzaColonna() const override;
    std::optional<double> Immagine(const QString& percorso) override;
    EsitoStampa NewPage() override;
    EsitoStampa EndDoc() override;

protected:
    void disegnaTesto(double x, double y, const QString& testo) override;
    void disegnaLinea(double x, double y, double x2) override;

private:
    // Starts the job, or the page that the last NewPage left pending; false after a failure.
    bool pronta();
    QPaintDevice* m_dispositivo;
    QPrinter* m_stampante = nullptr;
    QPainter m_painter;
    QFont m_font;
    double m_unitaPerPollice; // the surface's units in an inch
    double m_scala;           // device pixels per unit
    bool m_iniziata = false;
    bool m_paginaInSospeso = false;
};
