#pragma once
// The printer the prints draw on: a page in millimetres from the top left corner of the
// printable area, with a print position that text moves along, fonts, frames, pictures,
// page ends and the end of the job. One drawing surface with two implementations: the
// real printer (QPrinter, which also writes PDF files without any printer installed) and
// the recording surface of the tests.

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

class QPrinter;

namespace printer {

enum class Esito {
    Ok,
    NessunaStampante, // no printer installed and no file to print to
    ErroreStampante,  // the printer refused the job or a page
    ImmagineNonValida // a picture file that cannot be read as a picture
};

// A font as the print settings describe it.
struct Carattere {
    QString Nome = QStringLiteral("courier");
    double Dimensione = 12; // points
    bool Grassetto = false;
    bool Corsivo = false;
    bool operator==(const Carattere&) const = default;
};

// Print quality levels given to the printer.
enum Qualita : int { vbPRPQLow = -2, vbPRPQMedium = -3, vbPRPQHigh = -4 };

class Superficie {
public:
    virtual ~Superficie() = default;

    // Print position in millimetres.
    double CurrentX = 0;
    double CurrentY = 0;
    // Frame line width in printer dots.
    int DrawWidth = 1;

    // Starts the job before the first drawing.
    virtual Esito Inizia() { return Esito::Ok; }

    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;

    void setFont(const Carattere& carattere);
    const Carattere& Font() const { return m_font; }
    // Width of a text and height of a line in the current font, in millimetres.
    virtual double TextWidth(const QString& testo) const = 0;
    virtual double TextHeight() const = 0;
    // Average character width of the current font: the unit of the print columns.
    virtual double LarghezzaMediaCarattere() const = 0;

    // Prints at the print position and moves it after the text; ending the line moves it
    // to the left edge of the next line.
    void Print(const QString& testo, bool fineRiga);
    // Moves to print column n (column 1 is the left edge); a position already beyond it
    // goes to that column of the next line.
    void Tab(int colonna);
    // Unfilled rectangle of DrawWidth dots; the print position ends at its second corner.
    void Riquadro(double x1, double y1, double x2, double y2);
    // A picture in its own size (its resolution, 96 dpi when it states none) with its top
    // left corner at (x, y).
    void PaintPicture(const QImage& immagine, double x, double y);

    // Ends the page: the next drawing starts a new one; ending the job right after adds
    // no empty page.
    virtual Esito NewPage() = 0;
    // Ends the job: the pages go to the printer (a PDF file appears complete).
    virtual Esito EndDoc() = 0;
    // Drops the job: nothing more is printed and no partial file stays.
    virtual void Annulla() = 0;

protected:
    virtual void disegnaTesto(double x, double y, const QString& testo) = 0; // y: line top
    virtual void disegnaRiquadro(const QRectF& mm, int spessore) = 0;
    virtual void disegnaImmagine(const QImage& immagine, const QRectF& mm) = 0;
    virtual void caratereCambiato() {}

private:
    Carattere m_font;
};

// Natural size of a picture in millimetres.
QSizeF DimensioneMm(const QImage& immagine);

// A job on a real printer (or a PDF file) set up by the caller: fonts and positions in
// millimetres on its printable area. A PDF is written beside its final name and moved there
// only by EndDoc.
class Stampante : public Superficie {
public:
    explicit Stampante(QPrinter& stampante);
    ~Stampante() override;

    // NessunaStampante when there is neither a printer nor a file to print to.
    Esito Inizia() override;

    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const QString& testo) const override;
    double TextHeight() const override;
    double LarghezzaMediaCarattere() const override;
    Esito NewPage() override;
    Esito EndDoc() override;
    void Annulla() override;

protected:
    void disegnaTesto(double x, double y, const QString& testo) override;
    void disegnaRiquadro(const QRectF& mm, int spessore) override;
    void disegnaImmagine(const QImage& immagine, const QRectF& mm) override;
    void caratereCambiato() override;

private:
    struct Stato;
    bool paginaPronta();
    std::unique_ptr<Stato> d;
};

// Whether the system has any printer installed.
bool StampanteDisponibile();

} // namespace printer
