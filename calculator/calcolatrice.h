#pragma once
// The calculator's arithmetic without widgets: how the display is read and written, and what
// each key does to the display and the pending operation.

#include <QString>
#include <QStringView>

namespace calc {

// The number at the start of a display text, "." being the only decimal separator; a text
// that does not begin with a number is worth 0. A magnitude beyond the range of a double
// reads as an infinity of its sign.
double ValoreDisplay(QStringView testo);

// A double as the display shows it: up to 15 significant digits, "." whatever the locale,
// exponent form ("1E+16") for very large and very small magnitudes; zero is "0".
QString TestoNumero(double valore);

// What the display shows after a computation that has no result.
inline const QString TestoErrore = QStringLiteral("Errore");

// Display and pending operation of the calculator; every key is one member function.
class Calcolatrice {
public:
    QString Display = QStringLiteral("0");
    double PrimoOperando = 0;
    double SecondoOperando = 0;
    QString Operatore;       // "+", "-", "*", "/", "%" or empty; "=" repeats it
    bool NuovoNumero = true; // the next digit key starts a new number
    // An operator key waits for its second operand: the next operator key computes first.
    bool OperazioneInSospeso = false;
    // Nothing entered since the operator key: another operator key only replaces it.
    bool DopoOperatore = false;
    // "Errore" on show: no key computes from it; a digit, ".", BACK, C or CE start afresh.
    bool Errore = false;

    // The display as the keyboard left it before a key.
    void Digitato(const QString& testo);
    void Cifra(int cifra);
    void Punto();
    // "+", "-", "*", "/" or "%": computes the pending operation, whose result becomes the
    // first operand, left to right.
    void TastoOperatore(const QString& segno);
    void Uguale();
    void Radice();
    void Reciproco();
    void CambiaSegno();
    void Indietro();
    // "C": the display and the pending operation.
    void Azzera();
    // "CE": the number on show only.
    void AzzeraNumero();
    // Result of a conversion key: an empty text (a failed conversion) leaves the display.
    void MostraConversione(const QString& testo);

private:
    void MostraRisultato(double risultato);
    void MostraErrore();
};

} // namespace calc
