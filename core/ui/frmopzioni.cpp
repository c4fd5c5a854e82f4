/*
 * Shows the program's settings in one tabbed window and writes them back on OK. Mostra keeps a
 * single window alive; its constructor builds the pages, connects the handlers and then lets
 * Form_Load fill the controls from the stored settings. cmdOK_Click is the reverse path and must
 * use the same texts that Form_Load recognises, while Annulla closes without writing. The Explorer
 * integration box stands apart, since its handler acts as soon as the box is toggled. Server and
 * time-out are checked when focus leaves them or when OK is pressed, with m_daValidare remembering
 * the box that still needs a check.
 */
#include "core/ui/frmopzioni.h"

#include "core/impostazioni.h"
#include "core/ui/primopiano.h"
#include "core/ui/utilitafinestre.h"
#include "core/valore.h"
#include "core/verbitag.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The QPointer turns null by itself when the window is destroyed, which is how Mostra knows that
// it has to build a new one.
QPointer<frmOpzioni>& istanza() {
    static QPointer<frmOpzioni> f;
    return f;
}

// Gives the "1" or "0" that caricaStato reads back; there, any non-zero number ticks the box.
QString stato(const QCheckBox* casella) {
    return casella->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void caricaStato(QCheckBox* casella, const ChiaveImpostazione& chiave) {
    casella->setChecked(ValoreNumerico(LeggiImpostazione(chiave)) != 0);
}

// The font as the print set-up reads it back: name, points, bold, italic.
QString testoCarattere(const QFont& f) {
    // Fixed English words, whatever the language of the window: a bold, upright Arial of 10.5
    // points gives "Arial|10.5|True|False".
    const auto vero = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    return f.family() + '|' + QString::number(f.pointSizeF()) + '|' + vero(f.bold()) + '|' +
           vero(f.italic());
}

} // namespace

// Held in a replaceable function, so the font can come from something other than the dialog. An
// empty optional means that nothing was chosen, and Command2_Click also copes with an empty
// function.
std::function<std::optional<QFont>(QWidget*)> frmOpzioni::ScegliCarattere =
    [](QWidget* proprietaria) -> std::optional<QFont> {
    bool ok = false;
    // On cancel getFont still returns a font, the initial one, so only ok tells a choice from a
    // cancel.
    const QFont f = QFontDialog::getFont(&ok, QFont(), proprietaria);
    return ok ? std::optional<QFont>(f) : std::nullopt;
};

// The controls are made first, then the signals are connected, and Form_Load runs last. That order
// matters: Form_Load sets the controls, and some of those changes are meant to run the connected
// handlers.
frmOpzioni::frmOpzioni(QWidget* finestraPrincipale, QWidget* parent)
    : QWidget(parent), m_principale(finestraPrincipale) {
    setWindowTitle(QStringLiteral("Opzioni..."));
    SSTab1 = new QTabWidget(this);

    // Esportazione
    auto* esportazione = new QWidget;
    Frame1[0] = new QGroupBox(QStringLiteral("HTML (Internet)"));
    OptionAllinOne = new QRadioButton(QStringLiteral("Unica Pagina"));
    OptionSinglePages = new QRadioButton(QStringLiteral("Una Pagina per Record"));
    Label1[0] = new QLabel(QStringLiteral("Separatore Record:"));
    txtSepHtml = new QLineEdit;
    CheckPulsanti = new QCheckBox(QStringLiteral("Pulsanti Navigazione"));
    CheckPulsanti->setToolTip(
        QStringLiteral("Consentono di navigare attraverso le Pagine Web esportate!!!"));
    // Laying out both radio buttons in this frame gives them the same parent, which makes them
    // exclude each other.
    auto* html = new QGridLayout(Frame1[0]);
    html->addWidget(OptionAllinOne, 0, 0);
    html->addWidget(Label1[0], 0, 1);
    html->addWidget(txtSepHtml, 0, 2);
    html->addWidget(OptionSinglePages, 1, 0);
    html->addWidget(CheckPulsanti, 1, 1, 1, 2);
    Frame1[1] = new QGroupBox(QStringLiteral("TXT ed RTF (Testo Ansi e Rich Text Format)"));
    Label1[1] = new QLabel(QStringLiteral("Separatore Record:"));
    TxtSeptxt = new QLineEdit;
    auto* txt = new QHBoxLayout(Frame1[1]);
    txt->addWidget(Label1[1]);
    txt->addWidget(TxtSeptxt, 1);
    auto* paginaEsportazione = new QVBoxLayout(esportazione);
    paginaEsportazione->addWidget(Frame1[0]);
    paginaEsportazione->addWidget(Frame1[1]);
    paginaEsportazione->addStretch();
    // The layouts have given the controls to the page's widgets and addTab gives the page to the
    // tab widget, so Qt's parent chain deletes them all with the window.
    SSTab1->addTab(esportazione, QStringLiteral("Esportazione"));

    // Stampa
    auto* stampa = new QWidget;
    Frame2 = new QGroupBox(QStringLiteral("Impostazioni"));
    CheckStampaImage = new QCheckBox(QStringLiteral("Stampa Immagini"));
    // The position in this array is the value stored for the quality: 0 high, 1 medium, 2 low.
    // Reordering the buttons would change the meaning of settings already saved.
    OptionQualità = {new QRadioButton(QStringLiteral("Qualità Alta")),
                     new QRadioButton(QStringLiteral("Qualità Media")),
                     new QRadioButton(QStringLiteral("Qualità Bassa"))};
    CheckStampaRecord = new QCheckBox(QStringLiteral("Stampa Numero di Record"));
    Command2 = {new QPushButton(QStringLiteral("Imposta Carattere Nome Campi")),
                new QPushButton(QStringLiteral("Imposta Carattere Valore Campi"))};
    lblFont = {new QLabel, new QLabel};
    auto* impostazioni = new QGridLayout(Frame2);
    impostazioni->addWidget(CheckStampaImage, 0, 0);
    impostazioni->addWidget(CheckStampaRecord, 1, 0);
    for (int i = 0; i < 3; ++i)
        impostazioni->addWidget(OptionQualità[size_t(i)], i, 1);
    for (int i = 0; i < 2; ++i) {
        // The label is also the storage for the chosen font: cmdOK_Click saves its text unchanged,
        // so it has to show the raw string and not interpret it as markup.
        lblFont[size_t(i)]->setTextFormat(Qt::PlainText);
        lblFont[size_t(i)]->setFrameShape(QFrame::StyledPanel);
        impostazioni->addWidget(Command2[size_t(i)], 3 + i, 0);
        impostazioni->addWidget(lblFont[size_t(i)], 3 + i, 1);
        // i is captured by value, since the loop variable is gone by the time a button is clicked.
        connect(Command2[size_t(i)], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    }
    auto* paginaStampa = new QVBoxLayout(stampa);
    paginaStampa->addWidget(Frame2);
    paginaStampa->addStretch();
    SSTab1->addTab(stampa, QStringLiteral("Stampa"));

    // Generali
    auto* generali = new QWidget;
    CheckShellMp3 = new QCheckBox(
        QStringLiteral("Integra il gestore dei Tag ID 3 di Velmora ad Esplora Risorse di Windows"));
    Frame4 = new QGroupBox(
        QStringLiteral("Combinazione Tasti per attivare la modalità Inserimento Facilitato"));
    // The array follows the order on screen, CTRL, SHIFT, ALT, which is not the order of the
    // stored values "2", "1" and "4". Form_Load and cmdOK_Click both translate between the two and
    // must be changed together.
    OptionKey = {new QRadioButton(QStringLiteral("Pulsante Sinistro del Mouse + Tasto CTRL")),
                 new QRadioButton(QStringLiteral("Pulsante Sinistro del Mouse + Tasto SHIFT")),
                 new QRadioButton(QStringLiteral("Pulsante Sinistro del Mouse + Tasto ALT"))};
    auto* tasti = new QVBoxLayout(Frame4);
    for (QRadioButton* b : OptionKey)
        tasti->addWidget(b);
    // A frame of its own keeps these two radio buttons exclusive among themselves; under the same
    // parent as the key choices, picking one would clear the other set.
    Frame3 = new QGroupBox(QStringLiteral("Salvataggio Record"));
    OptionSave = {
        new QRadioButton(QStringLiteral("Ad ogni modifica di ogni campo")),
        new QRadioButton(QStringLiteral("Ogni volta che si passa a visualizzare un altro record"))};
    OptionSave[0]->setToolTip(
        QStringLiteral("Ottimo quando di modifica campi di testo molto prolissi"));
    OptionSave[1]->setToolTip(QStringLiteral("Scelta Consigliata (migliori prestazioni)"));
    auto* salvataggio = new QVBoxLayout(Frame3);
    for (QRadioButton* b : OptionSave)
        salvataggio->addWidget(b);
    CheckTop = new QCheckBox(QStringLiteral("Sempre in Primo Piano"));
    CheckTop->setToolTip(QStringLiteral(
        "Visualizza la finestra del programma al di sopra delle altre finestre aperte"));
    auto* paginaGenerali = new QVBoxLayout(generali);
    paginaGenerali->addWidget(CheckShellMp3);
    paginaGenerali->addWidget(Frame4);
    paginaGenerali->addWidget(Frame3);
    paginaGenerali->addWidget(CheckTop);
    paginaGenerali->addStretch();
    SSTab1->addTab(generali, QStringLiteral("Generali"));

    // CDDB
    auto* cddb = new QWidget;
    Label2 = new QLabel(QStringLiteral("Server:"));
    txtServer = new QLineEdit;
    Label3 = new QLabel(QStringLiteral("Time-out (sec.)"));
    txtTimeOut = new QLineEdit;
    Label4 = new QLabel(QStringLiteral("Email:"));
    txtEmail = new QLineEdit;
    CheckCDPlayer = new QCheckBox(QStringLiteral("Memorizza in CDPlayer.ini"));
    auto* paginaCddb = new QFormLayout(cddb);
    paginaCddb->addRow(Label2, txtServer);
    paginaCddb->addRow(Label3, txtTimeOut);
    paginaCddb->addRow(Label4, txtEmail);
    paginaCddb->addRow(CheckCDPlayer);
    SSTab1->addTab(cddb, QStringLiteral("CDDB"));

    cmdOK = new QPushButton(QStringLiteral("OK"));
    Command1 = new QPushButton(QStringLiteral("Annulla"));
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdOK);
    pulsanti->addWidget(Command1);
    auto* tutto = new QVBoxLayout(PannelloScorrevole(this));
    tutto->addWidget(SSTab1);
    tutto->addLayout(pulsanti);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // A change of choice emits toggled from both buttons, once with false and once with true.
    // Testing on lets only the newly chosen one set the enabled states.
    connect(OptionAllinOne, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptionAllinOne_Click();
    });
    connect(OptionSinglePages, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptionSinglePages_Click();
    });
    // toggled also fires when code changes the box, unlike clicked, so setChecked in Form_Load
    // reaches the handler too.
    connect(CheckShellMp3, &QCheckBox::toggled, this, [this] { CheckShellMp3_Click(); });
    // Only these two boxes have a check; the mail address is accepted as typed.
    for (QLineEdit* casella : {txtServer, txtTimeOut})
        casella->installEventFilter(this);

    Form_Load();
}

// Reuses the open window if there is one, and then both the area and the main window passed in are
// ignored, except that the window is brought to the front. With a null area the form opens as a
// window of its own.
frmOpzioni* frmOpzioni::Mostra(QMdiArea* area, QWidget* finestraPrincipale) {
    frmOpzioni* f = istanza();
    if (!f) {
        f = new frmOpzioni(finestraPrincipale);
        f->setAttribute(Qt::WA_DeleteOnClose);
        istanza() = f;
        if (area) {
            QMdiSubWindow* sotto = area->addSubWindow(f);
            // With an area, Chiudi closes the sub window and not the form, so the sub window has
            // to delete itself as well. It takes the form along, which empties the pointer in
            // istanza().
            sotto->setAttribute(Qt::WA_DeleteOnClose);
            TieniInVista(sotto);
        }
    }
    PortaDavanti(f);
    return f;
}

void frmOpzioni::Form_Load() {
    // Has to precede the calls below, because a cTooltip without its tip window drops limits,
    // delays and texts.
    Tooltip.Create(this);
    Tooltip.MaxTipWidth(240);
    // Kind 2 is the stay-up time: 20000 ms leave 20 seconds to read the long texts below.
    Tooltip.DelayTime(2, 20000);
    Tooltip.AddTool(
        Frame4, "Questa modalità viene attivata quando si esegue la combinazione di tasti "
                "selezionata su una casella di testo appositamente predisposta." +
                    CrLf + CrLf +
                    "Se ad es. dovete inserire diverse canzoni di uno stesso album potrete "
                    "attivare questa funzione sulla casella di testo ALBUM nella collezione "
                    "CANZONI, così facendo vi eviterete di dover ridigitare ogni volta il titolo "
                    "dell'album in questione.");
    const QString segnaposti =
        "%R indica il numero del Record corrente" + CrLf + "%T indica il numero Totale di Record" +
        CrLf + "%D sta per la Data di inserimento" + CrLf + "%N inserisce una interruzione di riga";
    // Both separator boxes accept the same placeholders, hence one text for the two.
    Tooltip.AddTool(txtSepHtml, segnaposti);
    Tooltip.AddTool(TxtSeptxt, segnaposti);
    Tooltip.AddTool(CheckCDPlayer,
                    QStringLiteral("I risultati ottenuti saranno memorizzati anche nel file "
                                   "CDPlayer.ini; saranno così accessibili anche Off-Line"));
    Tooltip.AddTool(OptionSinglePages,
                    "Vuoi esportare su Internet la tua Collezione?" + CrLf +
                        "Se la risposta è SI ti consiglio di utilizzare questo metodo di "
                        "esportazione e di marcare anche la casella qui a lato denominata "
                        "PULSANTI Navigazione!");
    Tooltip.AddTool(
        CheckShellMp3,
        "Selezionando questa casella avrai la possibilità di editare molto velocemente tutti i "
        "file MP3 contenuti in una determinata cartella (directory) del tuo PC. Ti sarà "
        "sufficiente cliccare col tasto destro del mouse sopra la cartella contenente gli MP3 o "
        "sopra uno qualsiasi di questi ultimi e scegliere dal menù visualizzato la voce Modifica "
        "VelmoraTagID3!" +
            CrLf + CrLf +
            "E' consigliabile deselezionare questa Opzione qualora si intendesse disinstallare "
            "Velmora dal proprio Computer.");

    // Ticking the box from here runs its handler, which installs the verbs again.
    CheckShellMp3->setChecked(!LeggiImpostazione(ChiaveShellMp3).isEmpty());

    // Only "True", in any letter case, selects one page per record; an empty or unknown value
    // falls back to the single page.
    if (LeggiImpostazione(ChiaveEsportaHtml).compare("True", Qt::CaseInsensitive) == 0) {
        OptionSinglePages->setChecked(true);
        // Called directly as well, because setChecked emits nothing when the button is already in
        // that state. Running the handler twice does no harm: it only sets two enabled flags.
        OptionSinglePages_Click();
    } else {
        OptionAllinOne->setChecked(true);
        OptionAllinOne_Click();
    }
    // Only the exact text "no" selects saving on a change of record; a missing value counts as
    // saving at each field change.
    OptionSave[LeggiImpostazione(ChiaveSaveAlways) == "no" ? 1 : 0]->setChecked(true);

    caricaStato(CheckCDPlayer, ChiaveStoreCddbToCDPlayer);
    caricaStato(CheckPulsanti, ChiaveEsportaHtmlPulsanti);
    TxtSeptxt->setText(LeggiImpostazione(ChiaveEsportaTxtSeparatore));
    txtSepHtml->setText(LeggiImpostazione(ChiaveEsportaHtmlSeparatore));
    caricaStato(CheckTop, ChiavePrimoPiano);
    caricaStato(CheckStampaRecord, ChiaveStampaRecord);
    caricaStato(CheckStampaImage, ChiaveStampaImage);

    // A hand-edited quality outside 0..2 reads as low, as the print set-up takes it.
    const double qualità = ValoreNumerico(LeggiImpostazione(ChiaveStampaQualita));
    // The comparison is exact, so a reading of 1 gives index 1, while 7 or even 1.5 gives index 2.
    OptionQualità[qualità == 0 ? 0 : qualità == 1 ? 1 : 2]->setChecked(true);

    lblFont[0]->setText(LeggiImpostazione(ChiaveFontCampi));
    lblFont[1]->setText(LeggiImpostazione(ChiaveFontValori));

    const QString server = LeggiImpostazione(ChiaveCddbServer, QString());
    // An empty setting shows the default server, and cmdOK_Click puts the same default in place of
    // an emptied box.
    txtServer->setText(server.isEmpty() ? CddbServerPredefinito.toString() : server);
    txtEmail->setText(LeggiImpostazione(ChiaveCddbEmail));
    const QString attesa = LeggiImpostazione(ChiaveCddbTimeOut, QString());
    txtTimeOut->setText(attesa.isEmpty() ? CddbTimeOutFinestraOpzioni.toString() : attesa);

    const QString tasto = LeggiImpostazione(ChiaveModalitaFacilitata);
    // "2" ticks index 0 (CTRL), "1" ticks index 1 (SHIFT), and anything else, the "4" written by
    // OK included, ticks index 2 (ALT).
    OptionKey[tasto == "2" ? 0 : tasto == "1" ? 1 : 2]->setChecked(true);
}

// The check comes before the first write, so a refused box leaves the settings as they were and
// the window open. CheckShellMp3 is not written here, since its handler has already acted.
void frmOpzioni::cmdOK_Click() {
    // The box the user is in is checked before OK can act, as leaving it would be.
    if (m_daValidare && !Valida(m_daValidare))
        return;
    // Has to stay the word that Form_Load compares with, not the "1" and "0" of the check boxes.
    ScriviImpostazione(ChiaveEsportaHtml, OptionSinglePages->isChecked() ? "True" : "False");
    // Spaces at either end of a separator are dropped, so one made only of spaces is saved as
    // empty.
    ScriviImpostazione(ChiaveEsportaTxtSeparatore, TxtSeptxt->text().trimmed());
    ScriviImpostazione(ChiaveEsportaHtmlSeparatore, txtSepHtml->text().trimmed());
    ScriviImpostazione(ChiaveEsportaHtmlPulsanti, stato(CheckPulsanti));
    ScriviImpostazione(ChiavePrimoPiano, stato(CheckTop));
    ScriviImpostazione(ChiaveSaveAlways, OptionSave[0]->isChecked() ? "yes" : "no");
    ScriviImpostazione(ChiaveStampaRecord, stato(CheckStampaRecord));
    ScriviImpostazione(ChiaveStampaImage, stato(CheckStampaImage));
    // Saves the position of the ticked button: with the medium quality chosen the setting becomes
    // "1".
    for (size_t i = 0; i < OptionQualità.size(); ++i)
        if (OptionQualità[i]->isChecked())
            ScriviImpostazione(ChiaveStampaQualita, QString::number(i));
    ScriviImpostazione(ChiaveFontCampi, lblFont[0]->text());
    ScriviImpostazione(ChiaveFontValori, lblFont[1]->text());
    // Applies the choice to the main window at once, besides storing it above.
    ImpostaPrimoPiano(m_principale, CheckTop->isChecked());
    ScriviImpostazione(ChiaveCddbServer, txtServer->text().isEmpty()
                                             ? CddbServerPredefinito.toString()
                                             : txtServer->text());
    ScriviImpostazione(ChiaveStoreCddbToCDPlayer, stato(CheckCDPlayer));
    ScriviImpostazione(ChiaveCddbEmail, txtEmail->text().isEmpty() ? CddbEmailPredefinita.toString()
                                                                   : txtEmail->text());
    ScriviImpostazione(ChiaveCddbTimeOut,
                       txtTimeOut->text().isEmpty() ? QStringLiteral("30") : txtTimeOut->text());
    // The reverse of the choice in Form_Load: SHIFT gives "1", CTRL gives "2", and "4" is left for
    // ALT.
    ScriviImpostazione(ChiaveModalitaFacilitata, OptionKey[1]->isChecked()   ? "1"
                                                 : OptionKey[0]->isChecked() ? "2"
                                                                             : "4");
    Chiudi();
}

// Nothing is written, but verbs installed or removed through CheckShellMp3 while the window was
// open stay as they are.
void frmOpzioni::Command1_Click() {
    Chiudi();
}

// Puts the chosen font into the label only; it becomes a setting when OK saves the label's text.
// Index 0 is the font of the field names, 1 that of the values.
void frmOpzioni::Command2_Click(int index) {
    if (index < 0 || index >= int(lblFont.size()) || !ScegliCarattere)
        return;
    // A cancelled dialog leaves the label as it was.
    if (const std::optional<QFont> scelto = ScegliCarattere(this))
        lblFont[size_t(index)]->setText(testoCarattere(*scelto));
}

// The separator belongs to the single page and the navigation buttons to separate pages, so each
// choice greys out the other's control. A greyed control keeps its content, and OK still saves it.
void frmOpzioni::OptionAllinOne_Click() {
    CheckPulsanti->setEnabled(false);
    txtSepHtml->setEnabled(true);
}

void frmOpzioni::OptionSinglePages_Click() {
    CheckPulsanti->setEnabled(true);
    txtSepHtml->setEnabled(false);
}

// Acts on the state the box has just taken. If the request fails, the box goes back to its
// previous state and the reason filled into motivo is shown.
void frmOpzioni::CheckShellMp3_Click() {
    const bool installa = CheckShellMp3->isChecked();
    QString motivo;
    if (!ImpostaVerbiTag(installa, &motivo)) {
        // The verbs are not as asked: the box shows what is in place, and the user hears why.
        const QSignalBlocker blocco(CheckShellMp3);
        // With signals live this would emit toggled and run the handler again with the opposite
        // request.
        CheckShellMp3->setChecked(!installa);
        // The arg call with four strings fills the markers in one pass, so a "%1" that happens to
        // be in motivo stays plain text.
        dialogs::MsgBox(
            QStringLiteral("Impossibile %1 i comandi \"%2\" e \"%3\":\r\n%4")
                .arg(installa ? QStringLiteral("installare") : QStringLiteral("rimuovere"),
                     VerboTagMp3, VerboTagCartella, motivo),
            dialogs::vbExclamation, QStringLiteral("Attenzione..."));
    }
}

// Deals with the folder verb alone and returns no outcome, whereas the check box goes through
// ImpostaVerbiTag, which reports failure.
void frmOpzioni::ShellMp3Tag(bool installa) {
    if (installa)
        RegistraVerboCartella(PercorsoEseguibile());
    else
        RimuoviVerboCartella();
}

// Asks only for a dot somewhere in the name: "server" and an empty box are refused, "a.b" passes.
// cancel is only ever raised here, so the caller must start it at false.
void frmOpzioni::txtServer_Validate(bool& cancel) {
    if (!txtServer->text().contains('.')) {
        dialogs::MsgBox(QStringLiteral("Server non valido!"), dialogs::vbInformation,
                        QStringLiteral("Attenzione..."));
        cancel = true;
    }
}

void frmOpzioni::txtTimeOut_Validate(bool& cancel) {
    const double secondi = ValoreNumerico(txtTimeOut->text());
    // Both ends are allowed: 5 and 65 pass, 4 and 66 do not.
    if (secondi < 5 || secondi > 65) {
        dialogs::MsgBox(QStringLiteral("Ammessi valori compresi tra 5 e 65 secondi."),
                        dialogs::vbInformation, QStringLiteral("Attenzione..."));
        cancel = true;
    }
}

// Returns the code of an accepted key, or 0 for one to swallow. Digits and backspace (8) pass: '7'
// comes back as 55, 'a' as 0.
int frmOpzioni::txtTimeOut_KeyPress(int keyAscii) {
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 ? keyAscii : 0;
}

// Runs the check that belongs to the box and returns true when it passes; a box without a check
// passes too. After a refusal the focus goes back to the box, which stays pending, so OK will
// check it again.
bool frmOpzioni::Valida(QLineEdit* casella) {
    bool cancel = false;
    if (casella == txtServer)
        txtServer_Validate(cancel);
    else if (casella == txtTimeOut)
        txtTimeOut_Validate(cancel);
    if (cancel) {
        m_daValidare = casella;
        casella->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Clears the mark only if it points to this box; another box still waiting for its check keeps
    // it.
    if (m_daValidare == casella)
        m_daValidare = nullptr;
    return true;
}

bool frmOpzioni::eventFilter(QObject* oggetto, QEvent* evento) {
    auto* casella = qobject_cast<QLineEdit*>(oggetto);
    if (casella && (casella == txtServer || casella == txtTimeOut)) {
        switch (evento->type()) {
        case QEvent::FocusIn:
            // Entering a box makes it pending, even if nothing is typed. OK relies on this mark,
            // as moving the focus to OK skips the check on leaving.
            m_daValidare = casella;
            break;
        case QEvent::FocusOut: {
            const auto motivo = static_cast<QFocusEvent*>(evento)->reason();
            // Qt has already switched the focus when FocusOut arrives, so this is the control
            // receiving it, or null when no widget of the program does.
            QWidget* verso = QApplication::focusWidget();
            // Focus that moves to another control of this window checks the box; Annulla
            // does not, and OK checks it itself before it acts.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && verso &&
                verso != casella && isAncestorOf(verso) && verso != Command1 && verso != cmdOK)
                Valida(casella);
            break;
        }
        case QEvent::KeyPress:
            if (casella == txtTimeOut) {
                const auto* tasto = static_cast<QKeyEvent*>(evento);
                // Keys that type a character pass the check; moving, Tab and Delete do not type.
                const QString testo = tasto->text();
                // Tab and Delete carry a text of their own (codes 9 and 127), so testing for an
                // empty text would not let them through; they are told apart by key.
                const bool carattere = !testo.isEmpty() && tasto->key() != Qt::Key_Tab &&
                                       tasto->key() != Qt::Key_Backtab &&
                                       tasto->key() != Qt::Key_Delete;
                // Returning true stops the key before the box sees it. Text pasted with the mouse
                // does not come this way, so the range check on leaving is still needed.
                if (carattere && txtTimeOut_KeyPress(testo.at(0).unicode()) == 0)
                    return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

// Inside an MDI area the parent is the sub window, and closing that takes frame and form away
// together; a form on its own closes itself.
void frmOpzioni::Chiudi() {
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sotto->close();
    else
        close();
}
