/*
 * Draws text, rules and pictures with one QPainter on an image or a printer, turning the caller's
 * units into device pixels through a single scale factor. The image's painter opens in the
 * constructor, while the printer's is opened by pronta(), which the drawing methods call first, so
 * a job or a new page starts only when something is about to be drawn. NewPage therefore just
 * notes that a page is due. The first failure stays in m_errore: from then on nothing is drawn,
 * and NewPage and EndDoc keep returning it.
 */
#include "plus/ui/stampasuperficie.h"

#include "platform/dialogs.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPrinter>

namespace {

constexpr double TwipPerPollice = 1440;

// A printer's font when nobody chose one: the desktop's, at ten points.
QFont CarattereStampante() {
    QFont f = QGuiApplication::font();
    f.setPointSizeF(10);
    return f;
}

} // namespace

SuperficieDisegno::SuperficieDisegno(QImage& foglio, const QFont& font)
    : m_dispositivo(&foglio), m_font(font), m_unitaPerPollice(foglio.logicalDpiX()), m_scala(1) {
    m_iniziata = m_painter.begin(&foglio);
    m_painter.setFont(m_font);
}

// At 720 dots an inch the scale is 720 / 1440 = 0.5 pixels per twip, so 2880 twips (two inches)
// cover 1440 pixels. The painter is not begun here.
SuperficieDisegno::SuperficieDisegno(QPrinter& stampante)
    : m_dispositivo(&stampante), m_stampante(&stampante), m_font(CarattereStampante()),
      m_unitaPerPollice(TwipPerPollice), m_scala(stampante.resolution() / TwipPerPollice) {}

SuperficieDisegno::~SuperficieDisegno() {
    // A job left without its end (a failure while printing) is dropped, not half sent.
    if (m_stampante && m_painter.isActive())
        m_stampante->abort();
    if (m_painter.isActive())
        m_painter.end();
}

double SuperficieDisegno::ScaleWidth() const {
    return m_dispositivo->width() / m_scala;
}

double SuperficieDisegno::ScaleHeight() const {
    return m_dispositivo->height() / m_scala;
}

// The metrics are those of the target device, not of the screen, so the width agrees with what
// disegnaTesto draws there; dividing by the scale gives it in the caller's units.
double SuperficieDisegno::TextWidth(const QString& testo) const {
    return QFontMetricsF(m_font, m_dispositivo).horizontalAdvance(testo) / m_scala;
}

double SuperficieDisegno::TextHeight() const {
    return QFontMetricsF(m_font, m_dispositivo).lineSpacing() / m_scala;
}

double SuperficieDisegno::LarghezzaColonna() const {
    return QFontMetricsF(m_font, m_dispositivo).averageCharWidth() / m_scala;
}

bool SuperficieDisegno::pronta() {
    if (m_errore != EsitoStampa::Ok)
        return false;
    if (!m_stampante)
        return m_iniziata;
    if (!m_iniziata) {
        // Neither a printer nor a file: Qt falls back to PDF without a file name.
        const bool pdf = m_stampante->outputFormat() == QPrinter::PdfFormat;
        if (pdf ? m_stampante->outputFileName().isEmpty() : m_stampante->printerName().isEmpty()) {
            m_errore = EsitoStampa::NessunaStampante;
            return false;
        }
        if (!m_painter.begin(m_stampante)) {
            m_errore = EsitoStampa::ErroreStampante;
            return false;
        }
        // begin() resets the painter to its defaults, so the font has to be set after it.
        m_painter.setFont(m_font);
        m_iniziata = true;
    } else if (m_paginaInSospeso) {
        if (!m_stampante->newPage()) {
            m_errore = EsitoStampa::ErroreStampante;
            return false;
        }
    }
    m_paginaInSospeso = false;
    return true;
}

void SuperficieDisegno::disegnaTesto(double x, double y, const QString& testo) {
    if (!pronta())
        return;
    const QFontMetricsF m(m_font, m_dispositivo);
    m_painter.setPen(Qt::black);
    // drawText places the baseline while y is the top of the line, hence the ascent; it is already
    // in device pixels and must not be scaled.
    m_painter.drawText(QPointF(x * m_scala, y * m_scala + m.ascent()), testo);
}

void SuperficieDisegno::disegnaLinea(double x, double y, double x2) {
    if (!pronta())
        return;
    // A pen of width 0 is cosmetic: one device pixel wide at whatever resolution.
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.drawLine(QPointF(x * m_scala, y * m_scala), QPointF(x2 * m_scala, y * m_scala));
}

std::optional<double> SuperficieDisegno::Immagine(const QString& percorso) {
    if (!QFileInfo(percorso).isFile())
        return std::nullopt;
    QImageReader lettore(percorso);
    // Has to precede read(), which then applies the orientation stored in the file; width and
    // height below are those of the turned picture.
    lettore.setAutoTransform(true);
    const QImage immagine = lettore.read();
    if (immagine.isNull())
        return std::nullopt;
    // Its own size: its pixels at the resolution it states (96 dots an inch when none).
    auto pollici = [](int pixel, int puntiPerMetro) {
        // For example 10000 dots per metre are 254 an inch, so 508 pixels make 2 inches, or 2880
        // twips on a printer.
        const double dpi = puntiPerMetro > 0 ? puntiPerMetro * 0.0254 : 96.0;
        return pixel / dpi;
    };
    const double larghezza =
        pollici(immagine.width(), immagine.dotsPerMeterX()) * m_unitaPerPollice;
    const double altezza = pollici(immagine.height(), immagine.dotsPerMeterY()) * m_unitaPerPollice;
    if (pronta())
        m_painter.drawImage(
            QRectF(CurrentX * m_scala, CurrentY * m_scala, larghezza * m_scala, altezza * m_scala),
            immagine);
    return altezza;
}

// Two calls with nothing drawn between them give one new page, and a call just before EndDoc adds
// no blank sheet.
EsitoStampa SuperficieDisegno::NewPage() {
    if (m_stampante && m_iniziata)
        m_paginaInSospeso = true;
    CurrentX = 0;
    CurrentY = 0;
    return m_errore;
}

EsitoStampa SuperficieDisegno::EndDoc() {
    // A failure to close the job is reported only when no earlier error was recorded, so the first
    // cause is kept.
    if (m_stampante && m_painter.isActive() && !m_painter.end() && m_errore == EsitoStampa::Ok)
        m_errore = EsitoStampa::ErroreStampante;
    m_iniziata = false;
    m_paginaInSospeso = false;
    return m_errore;
}

void SegnalaEsitoStampa(EsitoStampa esito) {
    if (esito == EsitoStampa::NessunaStampante)
        dialogs::MsgBox(QStringLiteral("Nessuna stampante disponibile: scegliere con \"Imposta "
                                       "Stampante\" una stampante o un file PDF."),
                        dialogs::vbExclamation, QStringLiteral("Attenzione..."));
    else if (esito == EsitoStampa::ErroreStampante)
        dialogs::MsgBox(QStringLiteral("La stampa non è riuscita: la stampante o il file di "
                                       "destinazione non ha accettato il documento."),
                        dialogs::vbCritical, QStringLiteral("Errore..."));
}
