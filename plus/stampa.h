#pragma once
// Printing a whole collection, one record per page or as a table, on a drawing surface:
// the printer, or the preview window's area (which shows the first page only). The
// surface keeps a print position that text moves along, as a printed line does.

#include <QString>

#include <optional>
#include <vector>

// How a print ended.
enum class EsitoStampa {
    Ok,
    NessunaStampante, // neither a printer nor a file to print to
    ErroreStampante   // the printer (or the file) refused the job or a page
};

class SuperficieStampa {
public:
    virtual ~SuperficieStampa() = default;

    // Print position, in the surface's own units.
    double CurrentX = 0;
    double CurrentY = 0;

    // A printer prints every record on pages of its own; any other surface (the preview)
    // shows the first record only.
    virtual bool Stampante() const = 0;
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    virtual double TextWidth(const QString& testo) const = 0;
    virtual double TextHeight() const = 0;
    // The width of a print column: the current font's average character width.
    virtual double LarghezzaColonna() const = 0;

    // Writes at the print position and moves it after the text; ending the line moves it to
    // the left edge of the next line. On a printer a line past the page's end starts a page.
    void Print(const QString& testo, bool fineRiga = true);
    // Writes a value at the print position: each of its lines on a line of its own, and a
    // line too long for the page wrapped (at a blank where there is one); every line after
    // the first starts where the first did. The position is left after the last piece.
    void PrintValore(const QString& testo);
    // Moves to print column n (column 1 is the left edge); a position already beyond it goes
    // to that column of the next line.
    void Tab(int colonna);
    // A black line from x to x2 at the current height.
    void Linea(double x, double x2);
    // The picture in the file at its own size with its top left corner at the print
    // position; its height, or nothing (and nothing drawn) when the file cannot be read.
    virtual std::optional<double> Immagine(const QString& percorso) = 0;

    // Ends the page: the next drawing starts a new one; ending the job right after it adds
    // no empty page.
    virtual EsitoStampa NewPage() = 0;
    // Ends the job: what was drawn goes to the printer. A job with nothing drawn prints
    // nothing at all.
    virtual EsitoStampa EndDoc() = 0;

protected:
    virtual void disegnaTesto(double x, double y, const QString& testo) = 0; // y: line top
    virtual void disegnaLinea(double x, double y, double x2) = 0;
    // The first failure the surface met while drawing (Ok when none).
    EsitoStampa m_errore = EsitoStampa::Ok;
};

// One value row of a record as it is printed.
struct RigaStampa {
    QString nome;
    QString etichetta;
    QString tipo;
    QString valore; // empty when the row holds none
};

// The collection's record count (its largest record number, 0 with none).
qint32 NumeroRecordStampa(qint32 idCollezione);
// Record i's value rows, in the order of their fields' names.
std::vector<RigaStampa> RigheRecord(qint32 idCollezione, qint32 numeroRecord);
// A row's caption: its label, or the field's name when the label is empty.
QString EtichettaStampa(const RigaStampa& riga);

// A black line from x to the right edge at the print position's height.
void StampaLineaOrizzontale(SuperficieStampa& target, double x);
// Places the print position so that the text written next ends at the right edge.
void AllineaTestoADestra(SuperficieStampa& target, const QString& testo);

// Each record on a page of its own, one "label: value" line per field, with its pictures
// and its number when asked; on a surface other than a printer only the first record. A
// picture that cannot be read prints its path instead.
EsitoStampa StampaCollezioneSchede(SuperficieStampa& target, qint32 idCollezione, bool immagini,
                                   bool numeroRecord);
// A header of field captions and one line per record, in columns 25 print positions apart.
EsitoStampa StampaCollezioneTabulare(SuperficieStampa& target, qint32 idCollezione);

// The record window's print: an empty line, then the record's text line by line, as one job;
// an empty text prints nothing.
EsitoStampa StampaTestoRecord(SuperficieStampa& target, const QString& testo);
