// The main window's scanning and publishing commands.
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/avanzamento.h"
#include "core/ui/commdlgs.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "entry/ui/frminserimento.h"
#include "exchange/pubblicazione.h"
#include "exchange/sitohtml.h"
#include "exchange/ui/formftp.h"
#include "mainwin/acquisizione.h"
#include "mainwin/ui/frm1.h"
#include "mainwin/ui/sceltasorgente.h"
#include "platform/dialogs.h"
#include "platform/scanner.h"
#include "search/risultatiricerca.h"

#include <QFileInfo>
#include <QLineEdit>

using namespace dialogs;

// Finds the devices, lets the user pick one and stores its name. Sorgente and SorgenteSelezionata
// change only in the last two lines, so each early return leaves an earlier choice in force.
// ACQUISISCI() also calls this and then reads SorgenteSelezionata to learn how it ended.
void frm1::mnuAcquisisciImmaginiSRC_Click() {
    std::vector<scanner::Device> dispositivi;
    scanner::Result esito = scanner::Result::Complete;
    {
        // A network backend may look for devices for a while; the user may stop it.
        Avanzamento attesa(this, QStringLiteral("Ricerca delle periferiche di acquisizione..."));
        // The inner block limits the wait object to the search, so it is destroyed before the
        // choice opens.
        dispositivi = scanner::Devices({std::ref(attesa)}, &esito);
    }
    // Only a cancelled search ends here. With any other outcome the list goes on to the choice as
    // it is, even when empty.
    if (esito == scanner::Result::Cancelled)
        return; // a stopped search keeps the earlier choice
    // ScegliSorgente, when set, answers in place of the dialog. It must keep the same contract: an
    // index into dispositivi, or a value out of range for a cancel.
    const int scelta =
        ScegliSorgente ? ScegliSorgente(dispositivi) : SceltaSorgente::Scegli(dispositivi, this);
    // Both ends are checked before indexing: with two devices 0 and 1 pass, while -1 and 2 return.
    // With an empty list no index can pass.
    if (scelta < 0 || scelta >= static_cast<int>(dispositivi.size()))
        return; // a cancelled choice keeps the earlier one
    // The name is kept and not the index, because an index means something only in the list of
    // this one search.
    Sorgente = dispositivi[static_cast<size_t>(scelta)].name;
    SorgenteSelezionata = true;
}

// Scans into a temporary file, then moves it to the name the user gives. A path means the picture
// was saved; an empty result with annullato true means the user stopped, and an empty result with
// annullato false is a failure for the caller to report.
QString frm1::ACQUISISCI(bool& annullato, QString* errore) {
    annullato = false;
    // errore may be null. Clearing it here keeps a text from an earlier call out of this one's
    // message.
    if (errore)
        errore->clear();
    // The first scan without a device asks for one. The command returns nothing and may end
    // without a choice, so the flag has to be tested again after it.
    if (!SorgenteSelezionata)
        mnuAcquisisciImmaginiSRC_Click();
    if (!SorgenteSelezionata) {
        annullato = true;
        return {};
    }
    // The scan goes to a temporary file first, so the user is asked for a name only once there is
    // a picture to save.
    const QString temporaneo = FileScansioneTemporaneo();
    scanner::Result esito = scanner::Result::Failed;
    {
        Avanzamento attesa(this, QStringLiteral("Acquisizione dell'immagine in corso..."));
        // Both tests are needed: a Cancelled result that did not come from the box falls through
        // to the failure return below with annullato still false, so the caller reports it.
        esito = scanner::AcquireToBitmap(Sorgente, temporaneo, errore, {std::ref(attesa)});
        // Stopped by the user in the box: a cancelled dialog, which says nothing.
        if (esito == scanner::Result::Cancelled && attesa.Annullato()) {
            annullato = true;
            return {};
        }
    }
    if (esito != scanner::Result::Complete)
        return {};
    // The filter is a label and a pattern, each closed by a null character, which is appended as
    // QChar(0).
    const QString filtro = QStringLiteral("Bitmap per Windows (*.bmp)") + QChar(0) +
                           QStringLiteral("*.bmp") + QChar(0);
    const QString nome =
        DialogoFile(this, 2, QStringLiteral("Salva l'immagine acquisita con nome..."), {}, filtro,
                    PercorsoProgramma, QStringLiteral("bmp"));
    // An empty name is the user backing out of the save dialog. It has to count as a cancel, or
    // the caller would show an error for a scan that worked.
    if (nome.isEmpty()) {
        annullato = true;
        return {};
    }
    // The path goes back only when the picture is really there.
    return SpostaScansione(temporaneo, nome) ? nome : QString();
}

void frm1::mnuAcquisisciImmagini_Click() {
    bool annullato = false;
    QString errore;
    // ACQUISISCI() stands on the left of && because it sets annullato: read before the call, the
    // flag would still be false and a cancel would raise the error box.
    if (ACQUISISCI(annullato, &errore).isEmpty() && !annullato)
        MsgBox(frmInserimento::TestoScansioneFallitaPer(errore), vbOKOnly | vbCritical,
               QStringLiteral("Attenzione..."));
}

// Runs from the choice of the folder to the report of what stayed behind. cartella works both
// ways: a filled one is used as it is, while an empty one is asked for and the answer is left in
// the caller's variable.
void frm1::PubblicaCollezioneSuFTP(QString& cartella) {
    // Tested before any dialog opens, so the user does not fill in the form for an upload that
    // cannot start.
    if (PubblicazioneInCorso()) {
        MsgBox(QStringLiteral("Pubblicazione già in corso: attendere la fine dell'invio."),
               vbOKOnly | vbExclamation, QStringLiteral("Attenzione..."));
        return;
    }
    if (cartella.isEmpty())
        cartella =
            SfogliaCartella(this, QStringLiteral("Seleziona la cartella da pubblicare sul WEB:"));
    // Still empty after the question means that the folder choice was cancelled.
    if (cartella.isEmpty())
        return;
    // Only what a site export wrote goes up: a folder without one has nothing to send,
    // whatever else it holds.
    if (!FileDaPubblicareIn(cartella)) {
        MsgBox(QStringLiteral("Nella cartella ") + cartella +
                   QStringLiteral(" non c'è un sito esportato da Velmora: niente da pubblicare.\r"
                                  "Esporta prima la collezione come sito (Esporta Collezione, "
                                  "File HTML) in quella cartella, poi pubblicala."),
               vbOKOnly | vbExclamation, QStringLiteral("Attenzione..."));
        return;
    }
    FormFTP& finestra = FormFTP::Carica();
    finestra.txtDirLocal->setText(cartella);
    finestra.MostraCartella(cartella);
    // Set before the form is shown, so that an Accepted result from an earlier showing cannot be
    // taken for consent to this upload.
    finestra.setResult(QDialog::Rejected);
    finestra.MostraModale();
    // The order matters: the form may have been unloaded while it was open, and then finestra
    // refers to an object that is gone. Comparing the loaded form's address first keeps result()
    // from being called on it.
    if (FormFTP::Caricato() != &finestra || finestra.result() != QDialog::Accepted)
        return; // "Esci" or the window closed: nothing is sent
    // The settings are copied out, so the upload works on its own values and not on the form's
    // fields.
    const ImpostazioniFTP parametri = finestra.Parametri();
    // The command stays disabled while Pubblica() runs and is enabled again before its outcome is
    // looked at, so the early return below cannot leave it off.
    mnuUploadFTP->setEnabled(false);
    FileDelSito sito;
    const EsitoPubblicazione esito = Pubblica(
        parametri, cartella, [this](const QString& testo) { SBAR(1, testo); }, &sito);
    mnuUploadFTP->setEnabled(true);
    // These two outcomes end without a report. Any other one, a failed upload included, goes on to
    // the lists below.
    if (esito == EsitoPubblicazione::GiaInCorso || esito == EsitoPubblicazione::NessunSito)
        return;
    // Files of the site that did not go up are named: private ones never leave, nor does
    // what is no longer the file the export wrote; ones moved, deleted or made unreadable
    // since could not.
    QStringList parti;
    // Each non-empty list becomes one paragraph holding its count and its names: three private
    // files put 3 in place of %1. An empty list adds nothing.
    if (!sito.Privati.isEmpty())
        parti << ElencoOmessi(QStringLiteral("File privati non pubblicati (profili, backup, "
                                             "impostazioni o database), %1:")
                                  .arg(sito.Privati.size()),
                              sito.Privati, QStringLiteral("altri"));
    if (!sito.Mancanti.isEmpty())
        parti << ElencoOmessi(QStringLiteral("File del sito non trovati (spostati o cancellati "
                                             "dopo l'esportazione), %1:")
                                  .arg(sito.Mancanti.size()),
                              sito.Mancanti, QStringLiteral("altri"));
    if (!sito.Esterni.isEmpty())
        parti << ElencoOmessi(QStringLiteral("File non pubblicati perché non sono file regolari "
                                             "della cartella del sito (collegamenti a file di "
                                             "altre cartelle, dispositivi, cartelle), %1:")
                                  .arg(sito.Esterni.size()),
                              sito.Esterni, QStringLiteral("altri"));
    if (!sito.Cambiati.isEmpty())
        parti << ElencoOmessi(QStringLiteral("File non pubblicati perché modificati dopo "
                                             "l'esportazione del sito (esportarlo di nuovo per "
                                             "pubblicarli), %1:")
                                  .arg(sito.Cambiati.size()),
                              sito.Cambiati, QStringLiteral("altri"));
    if (!sito.NonLeggibili.isEmpty())
        parti << ElencoOmessi(QStringLiteral("File del sito non pubblicati perché non è stato "
                                             "possibile leggerli, %1:")
                                  .arg(sito.NonLeggibili.size()),
                              sito.NonLeggibili, QStringLiteral("altri"));
    // The paragraphs share one box, parted by a blank line. With no file left out there is no box
    // at all.
    if (!parti.isEmpty())
        MsgBox(parti.join(QStringLiteral("\r\r")), vbOKOnly | vbInformation,
               QStringLiteral("Informazione..."));
}

namespace {

// Pictures the user kept in the folder in place of the records' ones are named: the pages
// show them, but they are no part of the site and never go up with it. So are pictures
// whose file changed while it was copied.
void segnalaImmaginiNonDelSito(const QStringList& nomi, const QStringList& cambiate) {
    QStringList parti;
    if (!nomi.isEmpty())
        parti << ElencoOmessi(QStringLiteral("Immagini lasciate com'erano nella cartella, %1: le "
                                             "pagine le mostrano, ma non sono state scritte "
                                             "dall'esportazione e non verranno pubblicate.")
                                  .arg(nomi.size()),
                              nomi);
    if (!cambiate.isEmpty())
        parti << ElencoOmessi(QStringLiteral("Immagini modificate mentre venivano copiate nel "
                                             "sito (il file è cresciuto o è stato accorciato), "
                                             "%1: non fanno parte del sito e non verranno "
                                             "pubblicate.")
                                  .arg(cambiate.size()),
                              cambiate);
    if (parti.isEmpty())
        return;
    // One changed picture is enough to turn the whole message into a warning, even when the kept
    // ones are listed with it.
    if (cambiate.isEmpty())
        MsgBox(parti.join(QStringLiteral("\r\r")), vbOKOnly | vbInformation,
               QStringLiteral("Informazione..."));
    else
        MsgBox(parti.join(QStringLiteral("\r\r")), vbOKOnly | vbExclamation,
               QStringLiteral("Attenzione..."));
}

// Fills in what both exports share: tab index, index file, buttons setting and the two overwrite
// questions. Ambito, and NomeCollezione for a collection, are left for the caller to set before
// EsportaSitoHtml().
SitoHtml sitoConDomande(int indice, const QString& file) {
    SitoHtml sito;
    sito.Indice = indice;
    sito.FileIndice = file;
    // The setting is stored as text and read as a number: zero turns the option off and any other
    // value turns it on.
    sito.Pulsanti = ValoreNumerico(LeggiImpostazione(ChiaveEsportaHtmlPulsanti)) != 0;
    // Asked for a page that already exists. Only a Yes returns true and lets it be overwritten.
    sito.SovrascriviPagina = [](const QString& pagina) {
        return MsgBox(QStringLiteral("Impossibile generare File ") + pagina +
                          QStringLiteral("\r\nFile già esistente.\r\nProvare a sovrascriverlo?"),
                      vbYesNo | vbQuestion, applicationTitle()) == vbYes;
    };
    // Here OK means overwrite and any other answer keeps the picture already in the folder.
    sito.SovrascriviImmagine = [](const QString& destinazione) {
        return MsgBox(QStringLiteral("File ") + destinazione +
                          QStringLiteral(" già esistente.\r\nScegli OK per sovrascrivere il file, "
                                         "CANCEL per mantenere il file originale."),
                      vbOKCancel | vbQuestion, applicationTitle()) == vbOK;
    };
    return sito;
}

} // namespace

void frm1::EsportaCollezioneHtmlPlus(int indice, const QString& file) {
    SBAR(1, QStringLiteral("Esportazione in corso..."));
    // Has to come before RecordsetCorrente(), which takes no tab index and so depends on the
    // current recordset having been set for this tab.
    GetCurrentRSbyTab(indice);
    dao::Recordset* rs = RecordsetCorrente();
    if (!rs) {
        segnalaEsportazione(EsitoEsportazione::NessunRecord, file);
        return;
    }
    SitoHtml sito = sitoConDomande(indice, file);
    sito.Ambito = AmbitoEsportazione::Collezione;
    sito.NomeCollezione = frmInserimento::Istanza().TabCaption(indice);
    QStringList nonDelSito, cambiate;
    // Anything but Ok is reported and ends the command, so publishing is never offered for an
    // export that did not finish.
    if (const EsitoEsportazione esito = EsportaSitoHtml(sito, *rs, &nonDelSito, &cambiate);
        esito != EsitoEsportazione::Ok) {
        segnalaEsportazione(esito, file);
        return;
    }
    SBAR(1, QStringLiteral("Esportazione Collezione Terminata"));
    segnalaImmaginiNonDelSito(nonDelSito, cambiate);
    const int risposta =
        MsgBox(QStringLiteral("Esportazione Collezione Terminata!\rDesideri pubblicarla su "
                              "Internet?\rSceglindi SI potrai impostare i parametri che ti "
                              "consentiranno di spedire la tua collezione\ral server FTP del tuo "
                              "internet provider."),
               vbYesNo | vbQuestion, QStringLiteral("Pubblicare Collezione sul WEB?"));
    if (risposta == vbYes) {
        QString cartella = QFileInfo(file).absolutePath();
        PubblicaCollezioneSuFTP(cartella);
    }
}

// Follows the same path as the collection export, but takes its records from the search results,
// sets no collection name and ends without offering to publish.
void frm1::EsportaRicercaHtmlPlus(int indice, const QString& file) {
    SBAR(1, QStringLiteral("Esportazione in corso..."));
    dao::Recordset* rs = RisultatiRicerca::Recordset();
    if (!rs) {
        segnalaEsportazione(EsitoEsportazione::NessunRecord, file);
        return;
    }
    SitoHtml sito = sitoConDomande(indice, file);
    sito.Ambito = AmbitoEsportazione::Ricerca;
    QStringList nonDelSito, cambiate;
    if (const EsitoEsportazione esito = EsportaSitoHtml(sito, *rs, &nonDelSito, &cambiate);
        esito != EsitoEsportazione::Ok) {
        segnalaEsportazione(esito, file);
        return;
    }
    SBAR(1, QStringLiteral("Esportazione Ricerca Terminata"));
    segnalaImmaginiNonDelSito(nonDelSito, cambiate);
}

void frm1::mnuUploadFTP_Click() {
    // Left empty on purpose: that is what makes PubblicaCollezioneSuFTP() ask for the folder.
    QString cartella;
    PubblicaCollezioneSuFTP(cartella);
}
