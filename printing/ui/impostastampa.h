#pragma once
// The print setup of the main window: the printer with its dialog, the print quality and
// the fonts of field names and values, kept for the window's whole life.

#include "printing/stampe.h"

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Where the PDF file chooser opens: the folder of the last PDF written, else the user's
// documents folder (else home), never the folder the program was started from.
QString CartellaPdf(const QString& ultimoFile);

class ImpostazioneStampa {
public:
    ImpostazioneStampa();
    ~ImpostazioneStampa();

    // Shows the printer dialog ("Imposta pagina"); on confirmation applies the user's quality
    // and fonts. False when cancelled. Without any printer installed the user is told so
    // and asked for a PDF file instead.
    bool ImpostaStampa(QWidget* padre);

    // Runs a print on the chosen printer with the copies of the dialog.
    RisultatoStampa
    Stampa(const std::function<RisultatoStampa(printer::Superficie&, int copie)>& stampa);

    QPrinter& Printer() { return *m_printer; }
    int PrintQuality = printer::vbPRPQHigh;
    CaratteriStampa Caratteri; // CarattereCampi and CarattereValori

    // The printer dialog; tests replace it. False for cancel.
    static inline std::function<bool(QPrinter& stampante, QWidget* padre)> DialogoStampante;
    // Whether a printer is installed; tests replace it.
    static inline std::function<bool()> StampanteInstallata;

private:
    std::unique_ptr<QPrinter> m_printer;
};
