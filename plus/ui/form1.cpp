#include "plus/ui/form1.h"

#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "plus/ui/comando.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

using namespace dialogs;

namespace {

const QString SelezionareCollezione =
    QStringLiteral("Selezionare una Collezione dall'apposita Lista");

} // namespace

void CaricaListaCollezioni(QListWidget* lista) {
    lista->clear();
    for (const Collezione& c : ElencoCollezioni()) {
        auto* voce = new QListWidgetItem(c.nome, lista);
        voce->setData(Qt::UserRole, c.id);
    }
}

void CaricaListaCampi(QListWidget* lista, qint32 idCollezione) {
    lista->clear();
    for (const CampoElenco& c : ElencoCampi(idCollezione)) {
        auto* voce = new QListWidgetItem(c.nome, lista);
        voce->setData(Qt::UserRole, c.id);
    }
}

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Gestione Collezioni"));
    lblCollezioni = new QLabel(QStringLiteral("Collezioni Create"), this);
    lblCampi = new QLabel(QStringLiteral("Campi della Collezione"), this);
    lblProprieta = new QLabel(QStringLiteral("Proprietà del Campo della Collezione"), this);
    List1 = new QListWidget(this);
    List2 = new QListWidget(this);
    Lv1 = new QTreeWidget(this);
    Lv1->setColumnCount(2);
    Lv1->setHeaderLabels({QStringLiteral("Valore"), QStringLiteral("Proprietà")});
    Lv1->setRootIsDecorated(false);
    Lv1->header()->setStretchLastSection(true);
    lblCollezioni->setBuddy(List1);
    lblCampi->setBuddy(List2);
    lblProprieta->setBuddy(Lv1);
    List1->setAccessibleName(lblCollezioni->text());
    List2->setAccessibleName(lblCampi->text());
    Lv1->setAccessibleName(lblProprieta->text());

    auto* griglia = new QGridLayout(this);
    griglia->addWidget(lblCollezioni, 0, 0);
    griglia->addWidget(lblCampi, 0, 1);
    griglia->addWidget(lblProprieta, 0, 2);
    griglia->addWidget(List1, 1, 0);
    griglia->addWidget(List2, 1, 1);
    griglia->addWidget(Lv1, 1, 2);
    griglia->setColumnStretch(0, 2);
    griglia->setColumnStretch(1, 2);
    griglia->setColumnStretch(2, 3);

    // Commands whose windows this version does not have yet stay disabled.
    auto voce = [this](QMenu* menu, const QString& testo, void (Form1::*slot)() = nullptr) {
        QAction* a = menu->addAction(testo);
        if (slot)
            connect(a, &QAction::triggered, this,
                    [this, slot] { EseguiComando([this, slot] { (this->*slot)(); }); });
        else
            a->setEnabled(false);
        return a;
    };
    mnuCollezioni = new QMenu(QStringLiteral("Collezione"), this);
    mnuNewCollection = voce(mnuCollezioni, QStringLiteral("Nuova"), &Form1::mnuNewCollection_Click);
    mnuNuovaColleazioneDaModello = voce(mnuCollezioni, QStringLiteral("Nuova da Modello..."));
    mnuRinominaCollezione =
        voce(mnuCollezioni, QStringLiteral("Rinomina"), &Form1::mnuRinominaCollezione_Click);
    mnuDelCollection =
        voce(mnuCollezioni, QStringLiteral("Elimina"), &Form1::mnuDelCollection_Click);
    mnuCollezioni->addSeparator();
    mnuInserisciRecord = voce(mnuCollezioni, QStringLiteral("Inserisci Record"));
    mnuCollezioni->addSeparator();
    mnuEsporta1 = mnuCollezioni->addMenu(QStringLiteral("Esporta"));
    mnuEsporta = voce(mnuEsporta1, QStringLiteral("Esporta &Collezione"));
    mnuEsportaModello = voce(mnuEsporta1, QStringLiteral("Esporta &Modello"));
    mnuImportaStrutturaeDati = voce(mnuCollezioni, QStringLiteral("Importa..."));
    mnuStampa = voce(mnuCollezioni, QStringLiteral("Stampa..."));
    mnuCollezioni->addSeparator();
    mnuEseguiRicerca = voce(mnuCollezioni, QStringLiteral("Esegui Ricerca"));
    mnuCollezioni->addSeparator();
    mnuBackup = voce(mnuCollezioni, QStringLiteral("Backup"));
    mnuRestore = voce(mnuCollezioni, QStringLiteral("Restore"));

    mnuCampi = new QMenu(QStringLiteral("Campi"), this);
    mnuNewCampo = voce(mnuCampi, QStringLiteral("Crea Nuovo Campo"));
    mnuElliminaCampo = voce(mnuCampi, QStringLiteral("Elimina Campo"));
    mnuCampi->addSeparator();
    mnuPermettiModifichePropCampi = voce(mnuCampi, QStringLiteral("Consenti Modifica Proprietà"));
    mnuPermettiModifichePropCampi->setCheckable(true);
    mnuAnteprima = voce(mnuCampi, QStringLiteral("Visualizza in Anteprima"));

    connect(List1, &QListWidget::itemClicked, this,
            [this] { EseguiComando([this] { List1_Click(); }); });
    connect(List1, &QListWidget::currentRowChanged, this,
            [this] { EseguiComando([this] { List1_Click(); }); });
    connect(List1, &QListWidget::itemDoubleClicked, this,
            [this] { EseguiComando([this] { List1_DblClick(); }); });
    for (QWidget* w : {static_cast<QWidget*>(List1), static_cast<QWidget*>(List2)}) {
        w->installEventFilter(this);
        static_cast<QListWidget*>(w)->viewport()->installEventFilter(this);
    }
    resize(760, 420);
    Form_Load();
}

void Form1::Form_Load() {
    Idtabella = -1;
    m_idCampoCorrente = -1;
}

bool Form1::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (oggetto == List1)
            EseguiComando([&] { List1_KeyUp(tasto); });
        else if (oggetto == List2)
            EseguiComando([&] { List2_KeyUp(tasto); });
    } else if (evento->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(evento)->button() == Qt::RightButton) {
        const QPoint dove = static_cast<QMouseEvent*>(evento)->globalPosition().toPoint();
        if (oggetto == List1->viewport())
            mnuCollezioni->popup(dove);
        else if (oggetto == List2->viewport())
            mnuCampi->popup(dove);
    }
    return QWidget::eventFilter(oggetto, evento);
}

void Form1::List1_Click() {
    QListWidgetItem* voce = List1->currentItem();
    if (!voce || !voce->isSelected())
        return;
    Idtabella = voce->data(Qt::UserRole).toInt();
    CaricaListaCampi(List2, Idtabella);
}

void Form1::List1_DblClick() {
    mnuInserisciRecord_Click();
}

void Form1::List1_KeyUp(int tasto) {
    if (tasto == Qt::Key_Delete)
        mnuDelCollection_Click();
}

void Form1::List2_KeyUp(int tasto) {
    if (tasto == Qt::Key_Delete && mnuElliminaCampo->isEnabled())
        mnuElliminaCampo->trigger();
}

qint32 Form1::collezioneSelezionata(const QString& avviso) {
    QListWidgetItem* voce = List1->currentItem();
    if (Idtabella < 0 || !voce || !voce->isSelected()) {
        MsgBox(avviso, vbOKOnly, TitoloPlus);
        return -1;
    }
    return voce->data(Qt::UserRole).toInt();
}

void Form1::mnuNewCollection_Click() {
    const QString nome = InputBox(QStringLiteral("Digita il nome della nuova Collezione?"),
                                  QStringLiteral("Cosa collezioni?"))
                             .trimmed();
    if (nome.isEmpty())
        return;
    const QString descrizione =
        InputBox(QStringLiteral("Se desideri puoi anche accompagnare alla tua collezione una "
                                "breve descrizione?"),
                 QStringLiteral("Descrivi la tua collezione"))
            .trimmed();
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id <= 0) {
        MsgBox(QStringLiteral("Esiste già una Collezione di nome ") + nome + "!", vbExclamation,
               QStringLiteral("Attenzione..."));
        return;
    }
    auto* voce = new QListWidgetItem(nome, List1);
    voce->setData(Qt::UserRole, id);
    // The new collection becomes the selected one, so every command acts on it.
    List1->setCurrentItem(voce);
    List1_Click();
}

void Form1::mnuRinominaCollezione_Click() {
    const qint32 c =
        collezioneSelezionata(QStringLiteral("Selezionare una Collezione dall'apposita Lista!"));
    if (c < 0)
        return;
    QListWidgetItem* voce = List1->currentItem();
    const QString nome = InputBox(QStringLiteral("Digita il nuovo Nome della Collezione:"),
                                  QStringLiteral("Nuovo nome..."), voce->text());
    if (nome.trimmed().isEmpty())
        return;
    const QString descrizione =
        InputBox(QStringLiteral("E' possibile modificare anche la descrizione della Collezione "
                                "selezionata:"),
                 QStringLiteral("Nuova Descrizione..."));
    RinominaCollezione(c, nome, descrizione);
    voce->setText(nome);
}

void Form1::mnuDelCollection_Click() {
    QListWidgetItem* voce = List1->currentItem();
    if (List1->count() == 0 || !voce || !voce->isSelected())
        return;
    if (MsgBox(QStringLiteral("Sicuro di voler cancellare definitivamente la collezione "
                              "selezionata?"),
               vbYesNoCancel | vbQuestion | vbDefaultButton2,
               QStringLiteral("Attenzione!")) != vbYes)
        return;
    EliminaCollezione(voce->data(Qt::UserRole).toInt());
    delete voce;
    List2->clear();
    Lv1->clear();
    Idtabella = -1;
    m_idCampoCorrente = -1;
}

void Form1::mnuInserisciRecord_Click() {
    if (collezioneSelezionata(SelezionareCollezione) < 0 || !mnuInserisciRecord->isEnabled())
        return;
}

void Form1::mnuAnteprima_Click() {
    if (collezioneSelezionata(SelezionareCollezione) < 0 || !mnuAnteprima->isEnabled())
        return;
}

void Form1::mnuEseguiRicerca_Click() {
    if (Idtabella < 0) {
        MsgBox(SelezionareCollezione, vbOKOnly, TitoloPlus);
        return;
    }
    if (List2->count() == 0) {
        MsgBox(QStringLiteral("Nella collezione non è presente nemmeno un campo!"), vbOKOnly,
               TitoloPlus);
        return;
    }
}

void Form1::mnuStampa_Click() {
    if (Idtabella < 0)
        MsgBox(QStringLiteral("Selezionare una Collezione dall'apposita Lista!"), vbOKOnly,
               TitoloPlus);
}

void Form1::mnuEsporta_Click() {
    if (Idtabella < 0 || !mnuEsporta->isEnabled())
        return;
}
