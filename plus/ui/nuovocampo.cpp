/*
 * Provides the two dialogs that define a new field. FrmScegliCampi shows a sample of seven kinds
 * of control and leaves the key of the chosen one in TIPOControllo. frmProprietaControllo takes a
 * kind, lists the properties that RigheNuovoCampo gives for it, lets the user edit the values
 * beside their explanations, and gives the edited rows back through Righe(). Its
 * EseguiInserimentoCampo becomes true only after every row has passed validation.
 */
#include "plus/ui/nuovocampo.h"

#include "platform/dialogs.h"
#include "plus/ambiente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order is that of the options in FrmScegliCampi: the button marked 4 has index 3 and gives
// "slider". Moving an entry means moving its sample and caption too.
const char* const TipiOpzioni[7] = {"textbox", "combo", "checkbox", "slider",
                                    "memo",    "list",  "image"};
// Holds a row's explanation on column 0 without showing it in the list; the side box and Righe()
// read it back.
constexpr int RuoloAiuto = Qt::UserRole;

} // namespace

FrmScegliCampi::FrmScegliCampi(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scegli il tipo di Controllo preferito per rappresentare il "
                                  "nuovo Campo (scegli tra 1 e 7)"));
    Text1 = new QLineEdit(QStringLiteral("Esempio di testo"));
    Combo1 = new QComboBox;
    List1 = new QListWidget;
    for (int i = 1; i <= 8; ++i) {
        Combo1->addItem(QStringLiteral("Elemento di esempio %1").arg(i));
        List1->addItem(QStringLiteral("Elemento di esempio %1").arg(i));
    }
    List1->setMaximumHeight(80);
    Check1 = new QCheckBox(QStringLiteral("Casella di Spunta"));
    Slider1 = new QSlider(Qt::Horizontal);
    Text2 = new QPlainTextEdit(QStringLiteral("Esempio di testo\nsu più righe!\n"));
    Text2->setMaximumHeight(60);
    Image1 = new QLabel;
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    // The samples, their captions, Option, Shape1 and TipiOpzioni all share one index.
    QWidget* campioni[7] = {Text1, Combo1, Check1, Slider1, Text2, List1, Image1};
    const char* etichette[7] = {
        "Casella di Testo", "ComboBox", nullptr, "Slider", "Casella di testo  multiriga",
        "ListBox",          "Immagine"};
    auto* griglia = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        // The buttons exclude each other because the layouts make them all children of this
        // dialog.
        Option[i] = new QRadioButton(QString::number(i + 1));
        Shape1[i] = new QFrame;
        Shape1[i]->setFrameShape(QFrame::Box);
        Shape1[i]->setLineWidth(2);
        Shape1[i]->setStyleSheet(QStringLiteral("QFrame { border: 2px solid darkred; }"));
        auto* dentro = new QVBoxLayout(Shape1[i]);
        // The check box has no caption here, since it carries its own text.
        if (etichette[i]) {
            auto* l = new QLabel(QString::fromUtf8(etichette[i]));
            // A QLabel is a QFrame, so the frame's style rule would draw a border around the
            // caption as well.
            l->setStyleSheet(QStringLiteral("border: none;"));
            l->setBuddy(campioni[i]);
            dentro->addWidget(l);
            campioni[i]->setAccessibleName(l->text());
        }
        dentro->addWidget(campioni[i]);
        // The frame's border shows only while its option is on; its room stays.
        auto* posto = new QWidget;
        auto* p = new QVBoxLayout(posto);
        p->setContentsMargins(0, 0, 0, 0);
        p->addWidget(Shape1[i]);
        griglia->addWidget(Option[i], i, 0);
        griglia->addWidget(posto, i, 1);
        connect(Option[i], &QRadioButton::clicked, this, [this, i] { Seleziona(Shape1[i]); });
    }
    cmdSCEGLI = new QPushButton(QStringLiteral("SCEGLI"));
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"));
    cmdSCEGLI->setDefault(true);
    connect(cmdSCEGLI, &QPushButton::clicked, this, &FrmScegliCampi::cmdSCEGLI_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmScegliCampi::cmdAnnulla_Click);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch();
    bottoni->addWidget(cmdSCEGLI);
    bottoni->addWidget(cmdAnnulla);
    auto* v = new QVBoxLayout(this);
    v->addLayout(griglia);
    v->addLayout(bottoni);
    // setChecked does not emit clicked, so the border has to be moved by hand. Starting with one
    // option on also means SetTipo finds a choice.
    Option[0]->setChecked(true);
    Seleziona(Shape1[0]);
}

// Turns the checked button into its key; with none checked TIPOControllo keeps its value.
void FrmScegliCampi::SetTipo() {
    for (int i = 0; i < 7; ++i)
        if (Option[i]->isChecked()) {
            TIPOControllo = QString::fromLatin1(TipiOpzioni[i]);
            return;
        }
}

// The other frames get a transparent border of the same width rather than none, so nothing shifts
// when the choice moves.
void FrmScegliCampi::Seleziona(QFrame* cornice) {
    for (QFrame* f : Shape1)
        f->setStyleSheet(
            QStringLiteral("QFrame { border: 2px solid %1; }")
                .arg(f == cornice ? QStringLiteral("darkred") : QStringLiteral("transparent")));
}

void FrmScegliCampi::cmdSCEGLI_Click() {
    // The key must be stored before accept(), as the caller reads it once the dialog has closed.
    SetTipo();
    accept();
}

void FrmScegliCampi::cmdAnnulla_Click() {
    // Emptied so that a caller who looks only at the string sees that nothing was chosen.
    TIPOControllo.clear();
    reject();
}

frmProprietaControllo::frmProprietaControllo(const QString& tipo, const QStringList& nomi,
                                             QWidget* parent)
    : QDialog(parent), m_nomi(nomi) {
    setWindowTitle(QStringLiteral("Definisci le proprietà del Controllo..."));
    Lv1 = new QTreeWidget;
    Lv1->setColumnCount(2);
    Lv1->setHeaderLabels({QStringLiteral("Valore"), QStringLiteral("Proprietà")});
    Lv1->setRootIsDecorated(false);
    Lv1->setAccessibleName(QStringLiteral("Proprietà del Controllo"));
    // Turns off the view's own ways to start an edit, leaving the editItem call below, which opens
    // column 0 alone. The property names in column 1 stay fixed, and validation goes by them.
    Lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Text1 = new QPlainTextEdit(QStringLiteral("Seleziona una proprietà dalla Lista qui a fianco "
                                              "per visualizzare in questa casella la relativa "
                                              "spiegazione\n"));
    Text1->setReadOnly(true);
    Text1->setAccessibleName(QStringLiteral("Spiegazione"));
    // An empty kind leaves the list without rows.
    if (!tipo.isEmpty())
        for (const RigaNuovoCampo& r : RigheNuovoCampo(tipo, int(nomi.size()))) {
            auto* riga = new QTreeWidgetItem(Lv1, {r.valore, r.proprieta});
            riga->setData(0, RuoloAiuto, r.aiuto);
            // The flag holds for the whole row, and editItem opens no editor without it.
            riga->setFlags(riga->flags() | Qt::ItemIsEditable);
        }
    Lv1->resizeColumnToContents(1);
    Lv1->setColumnWidth(0, 220);
    connect(Lv1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* r) { Lv1->editItem(r, 0); });
    connect(Lv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* r) {
        // The item is null when no row is current; the last explanation then stays.
        if (r)
            Text1->setPlainText(r->data(0, RuoloAiuto).toString());
    });
    // Connected after the rows are filled in, so building the list does not set off the label
    // rule.
    connect(Lv1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* r, int colonna) {
        if (colonna == 0)
            Lv1_AfterLabelEdit(r);
    });
    cmdSCEGLI = new QPushButton(QStringLiteral("CONFERMA"));
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"));
    cmdSCEGLI->setDefault(true);
    connect(cmdSCEGLI, &QPushButton::clicked, this, &frmProprietaControllo::cmdSCEGLI_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmProprietaControllo::cmdAnnulla_Click);
    auto* bottoni = new QVBoxLayout;
    bottoni->addWidget(cmdSCEGLI);
    bottoni->addWidget(cmdAnnulla);
    bottoni->addStretch();
    auto* h = new QHBoxLayout;
    h->addWidget(Lv1, 3);
    h->addWidget(Text1, 2);
    h->addLayout(bottoni);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h);
    resize(760, 380);
}

std::vector<RigaNuovoCampo> frmProprietaControllo::Righe() const {
    std::vector<RigaNuovoCampo> out;
    for (int i = 0; i < Lv1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = Lv1->topLevelItem(i);
        // The columns are swapped on the way back: the list shows value then property, while
        // RigaNuovoCampo is filled with property, value and explanation.
        out.push_back({r->text(1), r->text(0), r->data(0, RuoloAiuto).toString()});
    }
    return out;
}

// A new name suggests the label: "Autore" typed as nome fills an empty etichetta with "Autore:". A
// label that already has text is kept, so a later change to "Titolo" leaves "Autore:" in place.
void frmProprietaControllo::Lv1_AfterLabelEdit(QTreeWidgetItem* riga) {
    if (riga->text(1).toLower() != QLatin1String("nome"))
        return;
    // Without this, setText would emit itemChanged and enter this method again. Only the widget's
    // signals are held back, not its model's, so the row is still redrawn.
    const QSignalBlocker blocco(Lv1);
    for (int i = 0; i < Lv1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = Lv1->topLevelItem(i);
        if (r->text(1).toLower() == QLatin1String("etichetta") && r->text(0).isEmpty())
            r->setText(0, riga->text(0) + ":");
    }
}

// Stops at the first bad row, shows its error and makes it current, which also brings its
// explanation into the side box. The fit of the value is tested only when ErroreProprieta found
// nothing, so the more specific message wins.
bool frmProprietaControllo::ValidaProprietaControllo() {
    for (int i = 0; i < Lv1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = Lv1->topLevelItem(i);
        QString errore = ErroreProprieta(r->text(1), r->text(0), m_nomi);
        // A number the field's row cannot hold would fail only once the dialog is gone.
        if (errore.isEmpty() && !ValoreAdattoAlCampo(r->text(1).toLower(), r->text(0)))
            errore = ProprietaNonValida(r->text(1));
        if (!errore.isEmpty()) {
            dialogs::MsgBox(errore, dialogs::vbOKOnly, TitoloPlus);
            Lv1->setCurrentItem(r);
            return false;
        }
    }
    return true;
}

void frmProprietaControllo::cmdSCEGLI_Click() {
    // A failed check leaves the dialog open with everything typed so far, ready to be corrected.
    if (!ValidaProprietaControllo())
        return;
    EseguiInserimentoCampo = true;
    accept();
}

void frmProprietaControllo::cmdAnnulla_Click() {
    EseguiInserimentoCampo = false;
    reject();
}
