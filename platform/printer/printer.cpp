/*
 * Prints a job on a QPrinter from requests given in millimetres. The Superficie methods keep the
 * print position and turn a request into a disegna call, which Stampante scales to printer pixels
 * and paints. Drawing has an effect between a successful Inizia and EndDoc or Annulla; outside
 * that span paginaPronta turns it away. A PDF job is written under a temporary name and gets its
 * final one when EndDoc succeeds. A page that fails is remembered in the shared Stato, so later
 * drawings are skipped and EndDoc reports the error.
 */
#include "platform/printer/printer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <filesystem>

namespace printer {

void Superficie::setFont(const Carattere& carattere) {
    m_font = carattere;
    caratereCambiato();
}

void Superficie::Print(const QString& testo, bool fineRiga) {
    // An empty text draws nothing, so a page asked for by NewPage stays pending; the position
    // still moves down when the line ends.
    if (!testo.isEmpty())
        disegnaTesto(CurrentX, CurrentY, testo);
    CurrentX += TextWidth(testo);
    if (fineRiga) {
        CurrentX = 0;
        CurrentY += TextHeight();
    }
}

void Superficie::Tab(int colonna) {
    // Columns count from 1: with an average width of 2.5 mm, column 5 starts at (5 - 1) * 2.5 = 10
    // mm.
    const double x = (colonna - 1) * LarghezzaMediaCarattere();
    // The small tolerance keeps rounding in the summed widths from sending text that ends right at
    // the column to the next line.
    if (CurrentX > x + 1e-9)
        CurrentY += TextHeight();
    CurrentX = x;
}

void Superficie::Riquadro(double x1, double y1, double x2, double y2) {
    // normalized() accepts the corners in either order, while the print position still follows the
    // second one as given.
    disegnaRiquadro(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), DrawWidth);
    CurrentX = x2;
    CurrentY = y2;
}

void Superficie::PaintPicture(const QImage& immagine, double x, double y) {
    disegnaImmagine(immagine, QRectF(QPointF(x, y), DimensioneMm(immagine)));
}

QSizeF DimensioneMm(const QImage& immagine) {
    // Without a stated resolution, 96 / 0.0254 is about 3780 dots per metre, so 960 pixels come
    // out 254 mm wide.
    const double dpmX = immagine.dotsPerMeterX() > 0 ? immagine.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = immagine.dotsPerMeterY() > 0 ? immagine.dotsPerMeterY() : 96 / 0.0254;
    return {immagine.width() * 1000.0 / dpmX, immagine.height() * 1000.0 / dpmY};
}

bool StampanteDisponibile() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

struct Stampante::Stato {
    explicit Stato(QPrinter& p) : printer(p) {}
    // The caller's printer, held by reference: it has to outlive the Stampante.
    QPrinter& printer;
    QPainter painter;
    QFont font;
    QString pdfFinale;   // the name the caller chose
    QString pdfParziale; // where the job is written until it ends
    double pxPerMm = 1;
    bool attivo = false;
    bool nuovaPagina = false;
    // Set when a new page fails and not cleared afterwards, so the whole job counts as failed.
    bool errore = false;

    QFontMetricsF metriche() const { return QFontMetricsF(font, &printer); }
    void rimettiNome() {
        if (!pdfFinale.isEmpty())
            printer.setOutputFileName(pdfFinale);
    }
};

Stampante::Stampante(QPrinter& stampante) : d(std::make_unique<Stato>(stampante)) {
    // Prepares the default font, so that texts can be measured without a call to setFont.
    caratereCambiato();
}

Stampante::~Stampante() {
    if (d->attivo)
        Annulla();
}

Esito Stampante::Inizia() {
    QPrinter& p = d->printer;
    if (p.outputFormat() == QPrinter::PdfFormat) {
        d->pdfFinale = p.outputFileName();
        if (d->pdfFinale.isEmpty())
            return Esito::NessunaStampante;
        const QFileInfo fi(d->pdfFinale);
        // The temporary file lies in the same folder, so the final rename stays within one file
        // system: "a.pdf" is written as ".a.pdf.part".
        d->pdfParziale =
            fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
        p.setOutputFileName(d->pdfParziale);
    } else if (!StampanteDisponibile()) {
        return Esito::NessunaStampante;
    }
    if (!d->painter.begin(&p)) {
        if (!d->pdfParziale.isEmpty())
            QFile::remove(d->pdfParziale);
        d->rimettiNome();
        return Esito::ErroreStampante;
    }
    d->attivo = true;
    d->pxPerMm = p.resolution() / 25.4;
    // A font chosen before the job was only stored; now that the painter is active, it is handed
    // over.
    caratereCambiato();
    return Esito::Ok;
}

double Stampante::ScaleWidth() const {
    return d->printer.pageRect(QPrinter::Millimeter).width();
}

double Stampante::ScaleHeight() const {
    return d->printer.pageRect(QPrinter::Millimeter).height();
}

double Stampante::TextWidth(const QString& testo) const {
    return d->metriche().horizontalAdvance(testo) / d->pxPerMm;
}

double Stampante::TextHeight() const {
    return d->metriche().height() / d->pxPerMm;
}

double Stampante::LarghezzaMediaCarattere() const {
    return d->metriche().averageCharWidth() / d->pxPerMm;
}

void Stampante::caratereCambiato() {
    const Carattere& c = Font();
    QFont f(c.Nome);
    f.setPointSizeF(c.Dimensione > 0 ? c.Dimensione : 12);
    f.setBold(c.Grassetto);
    f.setItalic(c.Corsivo);
    d->font = f;
    if (d->attivo)
        d->painter.setFont(f);
}

bool Stampante::paginaPronta() {
    if (!d->attivo)
        return false;
    // The page break happens at the first drawing after NewPage, so several NewPage calls in a row
    // give one new page.
    if (d->nuovaPagina) {
        d->nuovaPagina = false;
        if (!d->printer.newPage())
            d->errore = true;
    }
    return !d->errore;
}

void Stampante::disegnaTesto(double x, double y, const QString& testo) {
    if (!paginaPronta())
        return;
    const double k = d->pxPerMm;
    d->painter.setPen(Qt::black);
    // drawText wants the baseline, so the ascent, already in pixels, is added to the top of the
    // line.
    d->painter.drawText(QPointF(x * k, y * k + d->metriche().ascent()), testo);
}

void Stampante::disegnaRiquadro(const QRectF& mm, int spessore) {
    if (!paginaPronta())
        return;
    const double k = d->pxPerMm;
    d->painter.setPen(QPen(Qt::black, std::max(spessore, 1)));
    d->painter.setBrush(Qt::NoBrush);
    d->painter.drawRect(QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k));
}

void Stampante::disegnaImmagine(const QImage& immagine, const QRectF& mm) {
    if (!paginaPronta())
        return;
    const double k = d->pxPerMm;
    d->painter.drawImage(QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k), immagine);
}

Esito Stampante::NewPage() {
    if (!d->attivo || d->errore)
        return Esito::ErroreStampante;
    d->nuovaPagina = true;
    return Esito::Ok;
}

Esito Stampante::EndDoc() {
    if (!d->attivo)
        return Esito::ErroreStampante;
    d->attivo = false;
    d->nuovaPagina = false;
    // Ending the painter completes the file, so it comes before the rename.
    const bool chiuso = d->painter.end();
    if (!chiuso || d->errore || d->printer.printerState() == QPrinter::Error) {
        if (!d->pdfParziale.isEmpty())
            QFile::remove(d->pdfParziale);
        d->rimettiNome();
        return Esito::ErroreStampante;
    }
    if (!d->pdfParziale.isEmpty()) {
        std::error_code ec;
        // This rename replaces an existing file of the final name, which QFile::rename would
        // refuse to do.
        std::filesystem::rename(QFile::encodeName(d->pdfParziale).toStdString(),
                                QFile::encodeName(d->pdfFinale).toStdString(), ec);
        d->rimettiNome();
        if (ec) {
            QFile::remove(d->pdfParziale);
            return Esito::ErroreStampante;
        }
    }
    return Esito::Ok;
}

void Stampante::Annulla() {
    if (d->attivo) {
        d->attivo = false;
        d->printer.abort();
        if (d->painter.isActive())
            d->painter.end();
    }
    if (!d->pdfParziale.isEmpty())
        QFile::remove(d->pdfParziale);
    d->rimettiNome();
}

} // namespace printer
