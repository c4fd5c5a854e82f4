/*
 * Lets the user choose where prints go, a printer or a PDF file, and runs print jobs on that
 * choice. One QPrinter is kept for the object's whole life, so the device, file name and copy
 * count of one setup carry over to later jobs and to the next dialog. ImpostaStampa fills it and,
 * once confirmed, reloads quality and fonts from the settings; Stampa then turns that state into a
 * surface and a number of copies for the function it is given.
 */
#include "printing/ui/impostastampa.h"

#include "core/impostazioni.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

bool dialogoQt(QPrinter& stampante, QWidget* padre) {
    QPrintDialog dialogo(&stampante, padre);
    dialogo.setWindowTitle(QStringLiteral("Imposta pagina"));
    // The prints always print every record they are given, on paper or to a PDF.
    dialogo.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialogo.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialogo.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialogo.exec() == QDialog::Accepted;
}

// Without a printer the job goes to a PDF file the user names.
bool sceltaPdf(QPrinter& stampante) {
    dialogs::MsgBox(QStringLiteral("Nessuna stampante installata: la stampa sarà salvata in un "
                                   "file PDF."),
                    dialogs::vbInformation);
    dialogs::FileRequest richiesta;
    richiesta.Save = true;
    richiesta.Title = QStringLiteral("Imposta pagina");
    richiesta.Filters = {{QStringLiteral("File PDF"), QStringLiteral("*.pdf")}};
    richiesta.DefaultExtension = QStringLiteral("pdf");
    // The printer still holds the name of the last file written, so a second setup opens in the
    // same folder.
    richiesta.InitialFolder = CartellaPdf(stampante.outputFileName());
    const QString file = dialogs::FileDialog(richiesta).trimmed();
    // An empty or blank name counts as a cancel and leaves the printer as it was.
    if (file.isEmpty())
        return false;
    // Set explicitly, so the output is a PDF even when the typed name has another extension.
    stampante.setOutputFormat(QPrinter::PdfFormat);
    stampante.setOutputFileName(file);
    // A count left by an earlier printer dialog would make Stampa write every record that many
    // times into the file.
    stampante.setCopyCount(1);
    return true;
}

int risoluzione(int qualita) {
    return qualita == printer::vbPRPQHigh ? 1200 : qualita == printer::vbPRPQMedium ? 600 : 300;
}

} // namespace

QString CartellaPdf(const QString& ultimoFile) {
    if (!ultimoFile.isEmpty()) {
        QString cartella = QFileInfo(ultimoFile).absolutePath();
        // The folder may have been removed since the last print; the user's documents are tried
        // next.
        if (QFileInfo(cartella).isDir())
            return cartella;
    }
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documenti.isEmpty() && QFileInfo(documenti).isDir() ? documenti : QDir::homePath();
}

ImpostazioneStampa::ImpostazioneStampa()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

ImpostazioneStampa::~ImpostazioneStampa() = default;

bool ImpostazioneStampa::ImpostaStampa(QWidget* padre) {
    const bool installata =
        StampanteInstallata ? StampanteInstallata() : printer::StampanteDisponibile();
    bool confermato = false;
    // A replaced dialog wins over both other ways, whether or not a printer is installed.
    if (DialogoStampante)
        confermato = DialogoStampante(*m_printer, padre);
    else if (installata)
        confermato = dialogoQt(*m_printer, padre);
    else
        confermato = sceltaPdf(*m_printer);
    if (!confermato)
        return false;
    // Read only after confirmation, so a cancel keeps the quality and fonts of the previous setup.
    PrintQuality = QualitaDaImpostazione(LeggiImpostazione(ChiaveStampaQualita));
    ApplicaTestoCarattere(LeggiImpostazione(ChiaveFontCampi), CarattereCampiPredefinito(),
                          Caratteri.Campi);
    ApplicaTestoCarattere(LeggiImpostazione(ChiaveFontValori), CarattereValoriPredefinito(),
                          Caratteri.Valori);
    return true;
}

RisultatoStampa ImpostazioneStampa::Stampa(
    const std::function<RisultatoStampa(printer::Superficie&, int copie)>& stampa) {
    // The prints make the copies themselves, so the printer must not repeat them.
    const int copie = std::max(1, m_printer->copyCount());
    // With 3 copies chosen, the function gets 3 and the printer 1; leaving 3 here would give 9.
    m_printer->setCopyCount(1);
    // Must come before painting starts, because a QPrinter ignores a new resolution after that.
    m_printer->setResolution(risoluzione(PrintQuality));
    printer::Stampante superficie(*m_printer);
    RisultatoStampa r = stampa(superficie, copie);
    // Puts the user's count back, so the next job or dialog starts from it and not from 1.
    m_printer->setCopyCount(copie);
    return r;
}
