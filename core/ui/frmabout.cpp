/*
 * Builds the about dialog from a Profilo and fills it during construction: the constructor makes
 * the controls and the layout, then Form_Load copies the profile's title, version and description
 * into them. The profile stays in m_profilo because the mail subject and the title of the failure
 * message are read from it later, on clicks. Two labels act as links: eventFilter turns a
 * left-button release on one of them into lblGO_Click, which hands a mail or web target to the
 * shell.
 */
#include "core/ui/frmabout.h"

#include "core/impostazioni.h"
#include "core/infosistema.h"
#include "core/statologin.h"
#include "core/ui/primopiano.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "core/versione.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const QString frmAbout::IndirizzoEmail = QStringLiteral("info@velmora.example.org");
const QString frmAbout::IndirizzoWeb = QStringLiteral("http://www.velmora.example.org/");

frmAbout::Profilo frmAbout::ProfiloVelmora() {
    Profilo p;
    p.Titolo = Impostazioni;
    p.Maggiore = VersioneMaggiore;
    p.Minore = VersioneMinore;
    p.Revisione = VersioneRevisione;
    p.OggettoMail = QStringLiteral("Velmora");
    p.PrimoPiano = true;
    // Runs when Form_Load calls it, not when the profile is made, so the file is read anew for
    // each box that opens.
    p.Descrizione = [] {
        const QString percorso = PercorsoProgramma + QStringLiteral("velmora.txt");
        QString testo;
        try {
            testo = LeggiFileTesto(percorso);
        } catch (const ErroreFile&) {
            testo.clear();
        }
        // An unreadable file and an empty one both end here, so the user sees a message with the
        // upper-case path instead of a blank box.
        if (testo.isEmpty())
            testo = "File " + percorso.toUpper() + " Non trovato!";
        return testo;
    };
    return p;
}

frmAbout::frmAbout(QWidget* parent, Profilo profilo)
    : QDialog(parent), m_profilo(std::move(profilo)) {
    picIcon = new QLabel(this);
    // The style's information symbol stands in when the application has no icon; both are asked
    // for at 32 pixels.
    picIcon->setPixmap(QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32)
                           : QApplication::windowIcon().pixmap(32));
    lblTitle = new QLabel(this);
    QFont grande = lblTitle->font();
    // Scales from the font in use: 10 points become 16.
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    grande.setBold(true);
    lblTitle->setFont(grande);
    lblVersion = new QLabel(this);
    lblDescription = new QPlainTextEdit(this);
    lblDescription->setReadOnly(true);
    lblDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblDescription->setMinimumSize(360, 160);
    for (int i = 0; i < 2; ++i) {
        lblGO[i] = new QLabel(this);
        lblGO[i]->setTextFormat(Qt::PlainText);
        lblGO[i]->setCursor(Qt::PointingHandCursor);
        QPalette colori = lblGO[i]->palette();
        colori.setColor(QPalette::WindowText, Qt::blue);
        lblGO[i]->setPalette(colori);
        QFont sottolineato = lblGO[i]->font();
        sottolineato.setUnderline(true);
        lblGO[i]->setFont(sottolineato);
        // A QLabel has no clicked signal, so the dialog watches the label's events itself.
        lblGO[i]->installEventFilter(this);
    }
    lblGO[0]->setText(IndirizzoEmail);
    lblGO[1]->setText(IndirizzoWeb);
    Label1 = new QLabel(QStringLiteral("Realizzato con passione per i collezionisti."), this);
    lblDisclaimer = new QLabel(
        QStringLiteral("Attenzione: questo programma è protetto dalle leggi sul diritto d'autore. "
                       "La riproduzione o la distribuzione non autorizzata del programma, o di "
                       "parte di esso, è perseguibile a norma di legge."),
        this);
    lblDisclaimer->setWordWrap(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);

    auto* testa = new QGridLayout;
    testa->addWidget(picIcon, 0, 0, 2, 1, Qt::AlignTop);
    testa->addWidget(lblTitle, 0, 1);
    testa->addWidget(lblVersion, 1, 1);
    testa->setColumnStretch(1, 1);
    auto* pulsanti = new QVBoxLayout;
    pulsanti->addWidget(cmdOK);
    pulsanti->addWidget(cmdSysInfo);
    pulsanti->addStretch();
    auto* piede = new QHBoxLayout;
    auto* note = new QVBoxLayout;
    note->addWidget(lblGO[0]);
    note->addWidget(lblGO[1]);
    note->addWidget(Label1);
    note->addWidget(lblDisclaimer);
    piede->addLayout(note, 1);
    piede->addLayout(pulsanti);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(testa);
    tutto->addWidget(lblDescription, 1);
    tutto->addLayout(piede);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
    // Comes last because it writes to the labels made above and reads m_profilo.
    Form_Load();
}

void frmAbout::Form_Load() {
    setWindowTitle("Informazioni su " + m_profilo.Titolo);
    lblVersion->setText(QStringLiteral("Versione %1.%2.%3")
                            .arg(m_profilo.Maggiore)
                            .arg(m_profilo.Minore)
                            .arg(m_profilo.Revisione));
    lblTitle->setText(m_profilo.Titolo.toUpper());
    // A profile without a description function gives an empty box; calling an empty std::function
    // would throw.
    lblDescription->setPlainText(m_profilo.Descrizione ? m_profilo.Descrizione() : QString());
    // Both conditions must hold: the profile opts in and the stored setting reads non-zero. With
    // the profile's flag off the setting is not even read.
    if (m_profilo.PrimoPiano && ValoreNumerico(LeggiImpostazione(ChiavePrimoPiano)) != 0)
        ImpostaPrimoPiano(this, true);
    raise();
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

// The caption decides the target: one with an @ becomes "mailto:", the caption and "?subject="
// with the profile's OggettoMail, while any other goes to the shell as it stands. An index other
// than 0 or 1 is ignored.
void frmAbout::lblGO_Click(int index) {
    if (index < 0 || index >= int(lblGO.size()))
        return;
    const QString didascalia = lblGO[size_t(index)]->text();
    const QString obiettivo = didascalia.contains('@')
                                  ? "mailto:" + didascalia + "?subject=" + m_profilo.OggettoMail
                                  : didascalia;
    dialogs::ShellOpen(obiettivo);
}

void frmAbout::StartSysInfo() {
    if (!AvviaInfoSistema())
        dialogs::MsgBox(
            QStringLiteral("Le informazioni sul sistema non sono attualmente disponibili."),
            dialogs::vbOKOnly, m_profilo.Titolo);
}

// The leading :: in the body picks the free function; without it the call would name this static
// member and recurse without end.
bool frmAbout::GetKeyValue(registry::Hive radice, const QString& chiave, const QString& nomeValore,
                           QString& risultato) {
    return ::GetKeyValue(radice, chiave, nomeValore, risultato);
}

bool frmAbout::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        for (int i = 0; i < int(lblGO.size()); ++i)
            if (oggetto == lblGO[size_t(i)]) {
                lblGO_Click(i);
                // The release counts as handled and does not reach the label; other events go on
                // to QDialog.
                return true;
            }
    }
    return QDialog::eventFilter(oggetto, evento);
}
