/*
 * Runs the collection manager window: collections in List1, the chosen collection's fields in
 * List2, the chosen field's properties in Lv1. Choosing a row passes its id on through
 * Qt::UserRole: List1_Click stores it in Idtabella and fills List2, List2_Click stores it in
 * m_idCampoCorrente and fills the grid. Menu commands, key releases and grid edits act on these
 * two ids, with -1 meaning nothing is chosen. Changes to fields go through cambiaCampi, which runs
 * them with the formula recalculation and then refreshes the collection's open windows. A restore
 * puts the manager back to its state after loading and reads the collections again.
 */
#include "plus/ui/form1.h"

#include "core/statologin.h"
#include "core/ui/avanzamento.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"
#include "plus/ambiente.h"
#include "plus/backup.h"
#include "plus/campi.h"
#include "plus/importazioni.h"
#include "plus/modelli.h"
#include "plus/modello.h"
#include "plus/proprieta.h"
#include "plus/ui/comando.h"
#include "plus/ui/frmanteprima.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmmodelli.h"
#include "plus/ui/frmpreview.h"
#include "plus/ui/frmrecord.h"
#include "plus/ui/importa.h"
#include "plus/ui/nuovocampo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTreeWidget>

using namespace dialogs;

namespace {

// Shared by the insert, preview and search commands when no collection is chosen.
const QString SelezionareCollezione =
    QStringLiteral("Selezionare una Collezione dall'apposita Lista");

} // namespace

// Replaces the list's content with the stored collections. Each row carries the collection's id in
// Qt::UserRole; the click handlers and commands read the id from there, so a row added elsewhere
// must carry it too.
void CaricaListaCollezioni(QListWidget* lista) {
    lista->clear();
    for (const Collezione& c : ElencoCollezioni()) {
        auto* voce = new QListWidgetItem(c.nome, lista);
        voce->setData(Qt::UserRole, c.id);
    }
}

// Takes either a list box or a drop-down list: one of the two casts gives a pointer, the other
// null, and each step runs for the one that matched. The field id goes into the row's user data in
// both cases, because addItem's second argument is stored under Qt::UserRole as well.
void CaricaListaCampi(QWidget* lista, qint32 idCollezione) {
    auto* elenco = qobject_cast<QListWidget*>(lista);
    auto* tendina = qobject_cast<QComboBox*>(lista);
    if (elenco)
        elenco->clear();
    if (tendina)
        tendina->clear();
    for (const CampoElenco& c : ElencoCampi(idCollezione)) {
        if (elenco)
            (new QListWidgetItem(c.nome, elenco))->setData(Qt::UserRole, c.id);
        if (tendina)
            tendina->addItem(c.nome, c.id);
    }
}

// Builds the widgets and menus and connects them, then calls Form_Load for the starting ids. The
// lists stay empty here; CaricaListaCollezioni fills List1 afterwards. The event filters go on
// after the widgets and menus exist, since eventFilter compares against those pointers and opens
// those menus.
Form1::Form1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Gestione Collezioni"));
    lblCollezioni = new QLabel(QStringLiteral("Collezioni Create"), this);
    lblCampi = new QLabel(QStringLiteral("Campi della Collezione"), this);
    lblProprieta = new QLabel(QStringLiteral("Proprietà del Campo della Collezione"), this);
    List1 = new QListWidget(this);
    List2 = new QListWidget(this);
    Lv1 = new QTreeWidget(this);
    // Column 0 holds the value and column 1 the property's name. Lv1_AfterLabelEdit,
    // caricaProprieta and the itemChanged handler rely on this order.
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
        // The slot is captured by value because the connection outlives this call. An entry made
        // without a slot is created but disabled.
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
    mnuNuovaColleazioneDaModello = voce(mnuCollezioni, QStringLiteral("Nuova da Modello..."),
                                        &Form1::mnuNuovaColleazioneDaModello_Click);
    mnuRinominaCollezione =
        voce(mnuCollezioni, QStringLiteral("Rinomina"), &Form1::mnuRinominaCollezione_Click);
    mnuDelCollection =
        voce(mnuCollezioni, QStringLiteral("Elimina"), &Form1::mnuDelCollection_Click);
    mnuCollezioni->addSeparator();
    mnuInserisciRecord =
        voce(mnuCollezioni, QStringLiteral("Inserisci Record"), &Form1::mnuInserisciRecord_Click);
    mnuCollezioni->addSeparator();
    mnuEsporta1 = mnuCollezioni->addMenu(QStringLiteral("Esporta"));
    mnuEsporta = voce(mnuEsporta1, QStringLiteral("Esporta &Collezione"), &Form1::mnuEsporta_Click);
    mnuEsportaModello =
        voce(mnuEsporta1, QStringLiteral("Esporta &Modello"), &Form1::mnuEsportaModello_Click);
    mnuImportaStrutturaeDati =
        voce(mnuCollezioni, QStringLiteral("Importa..."), &Form1::mnuImportaStrutturaeDati_Click);
    mnuStampa = voce(mnuCollezioni, QStringLiteral("Stampa..."), &Form1::mnuStampa_Click);
    mnuCollezioni->addSeparator();
    mnuEseguiRicerca =
        voce(mnuCollezioni, QStringLiteral("Esegui Ricerca"), &Form1::mnuEseguiRicerca_Click);
    mnuCollezioni->addSeparator();
    mnuBackup = voce(mnuCollezioni, QStringLiteral("Backup"), &Form1::mnuBackup_Click);
    mnuRestore = voce(mnuCollezioni, QStringLiteral("Restore"), &Form1::mnuRestore_Click);

    mnuCampi = new QMenu(QStringLiteral("Campi"), this);
    mnuNewCampo = voce(mnuCampi, QStringLiteral("Crea Nuovo Campo"), &Form1::mnuNewCampo_Click);
    mnuElliminaCampo =
        voce(mnuCampi, QStringLiteral("Elimina Campo"), &Form1::mnuElliminaCampo_Click);
    mnuCampi->addSeparator();
    // Made without the helper, which would disable an entry that has no slot. It runs nothing when
    // chosen; the grid's click handler reads its check mark.
    mnuPermettiModifichePropCampi =
        mnuCampi->addAction(QStringLiteral("Consenti Modifica Proprietà"));
    mnuPermettiModifichePropCampi->setCheckable(true);
    mnuAnteprima =
        voce(mnuCampi, QStringLiteral("Visualizza in Anteprima"), &Form1::mnuAnteprima_Click);

    // Both signals are needed: the arrow keys move the current row without a click, and a click on
    // the row that is already current does not change the row. A choice may therefore run the
    // handler twice, which just loads the same fields again.
    connect(List1, &QListWidget::itemClicked, this,
            [this] { EseguiComando([this] { List1_Click(); }); });
    connect(List1, &QListWidget::currentRowChanged, this,
            [this] { EseguiComando([this] { List1_Click(); }); });
    connect(List2, &QListWidget::itemClicked, this,
            [this] { EseguiComando([this] { List2_Click(); }); });
    connect(List2, &QListWidget::currentRowChanged, this,
            [this] { EseguiComando([this] { List2_Click(); }); });
    // With Qt's own edit triggers off, an edit starts only from the click handler below, and so
    // only while the menu entry is checked. Whichever column is clicked, the value in column 0 is
    // the one edited.
    Lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(Lv1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* r) {
        if (mnuPermettiModifichePropCampi->isChecked() && r)
            Lv1->editItem(r, 0);
    });
    // Qt emits itemChanged for changes made by code as well as by the user, so code that writes to
    // the rows must block Lv1's signals first, or its own text would be checked and stored as if
    // typed.
    connect(Lv1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* r, int colonna) {
        if (colonna != 0)
            return;
        // Starts false, so an edit that fails before Lv1_AfterLabelEdit returns its answer counts
        // as refused and the row is put back.
        bool accettato = false;
        const QString testo = r->text(0);
        EseguiComando([&] { accettato = Lv1_AfterLabelEdit(r, testo); });
        if (!accettato) {
            // Without the blocker, putting the old text back would emit itemChanged again and send
            // that text through the same checks.
            const QSignalBlocker blocco(Lv1);
            r->setText(0, r->data(0, Qt::UserRole).toString());
        }
    });
    Lv1->viewport()->installEventFilter(this);
    connect(List1, &QListWidget::itemDoubleClicked, this,
            [this] { EseguiComando([this] { List1_DblClick(); }); });
    // Each list is filtered twice because Qt delivers key events to the list itself and mouse
    // events to its viewport. The grid needs its viewport alone, since it has a popup menu but no
    // key command.
    for (QWidget* w : {static_cast<QWidget*>(List1), static_cast<QWidget*>(List2)}) {
        w->installEventFilter(this);
        static_cast<QListWidget*>(w)->viewport()->installEventFilter(this);
    }
    resize(760, 420);
    Form_Load();
}

// Sets both ids to "nothing chosen". It runs at construction and again after a restore, when ids
// from the previous database no longer mean anything.
void Form1::Form_Load() {
    Idtabella = -1;
    m_idCampoCorrente = -1;
}

// Watches the lists and the grid for the Delete key and the right button, and passes each event on
// to the base class, so the widgets still handle it as usual.
bool Form1::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (oggetto == List1)
            EseguiComando([&] { List1_KeyUp(tasto); });
        else if (oggetto == List2)
            EseguiComando([&] { List2_KeyUp(tasto); });
    } else if (evento->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(evento)->button() == Qt::RightButton) {
        // The popup needs screen coordinates, hence the global position. Over the grid the field
        // menu opens only when there are rows, that is, when a field's properties are on show.
        const QPoint dove = static_cast<QMouseEvent*>(evento)->globalPosition().toPoint();
        if (oggetto == List1->viewport())
            mnuCollezioni->popup(dove);
        else if (oggetto == List2->viewport() ||
                 (oggetto == Lv1->viewport() && Lv1->topLevelItemCount() > 0))
            mnuCampi->popup(dove);
    }
    return QWidget::eventFilter(oggetto, evento);
}

// Makes the selected collection the current one and lists its fields. The signals also arrive when
// no row is current or the current row is not selected; then the previous choice stays as it is.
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
    if (tasto == Qt::Key_Delete)
        mnuElliminaCampo_Click();
}

// Returns the selected collection's id, or shows the given message and returns -1, which callers
// test with c < 0. Both Idtabella and the list's selection must agree that something is chosen:
// after a deletion the list may have moved to another row while Idtabella is -1.
qint32 Form1::collezioneSelezionata(const QString& avviso) {
    QListWidgetItem* voce = List1->currentItem();
    if (Idtabella < 0 || !voce || !voce->isSelected()) {
        MsgBox(avviso, vbOKOnly, TitoloPlus);
        return -1;
    }
    return voce->data(Qt::UserRole).toInt();
}

// Creates a collection and goes straight on to its first field. An empty name ends the command; an
// empty description does not.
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
    // An id of 0 or less means no collection was made, and is reported as a name already in use.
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
    // Called directly so that Idtabella and List2 are certain to describe the new collection
    // before mnuNewCampo_Click, which reads them, begins.
    List1_Click();
    mnuNewCampo_Click();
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

// Deletes the selected collection after a confirmation whose default button is the second one, so
// pressing Enter does not delete.
void Form1::mnuDelCollection_Click() {
    QListWidgetItem* voce = List1->currentItem();
    if (List1->count() == 0 || !voce || !voce->isSelected())
        return;
    if (MsgBox(QStringLiteral("Sicuro di voler cancellare definitivamente la collezione "
                              "selezionata?"),
               vbYesNoCancel | vbQuestion | vbDefaultButton2,
               QStringLiteral("Attenzione!")) != vbYes)
        return;
    // Read before the row is deleted, because the id is still needed to close the windows that
    // show this collection.
    const qint32 id = voce->data(Qt::UserRole).toInt();
    EliminaCollezione(id);
    ChiudiFinestreCollezione(id);
    // Removing the row can make a neighbour current and so run List1_Click, which would fill List2
    // and set Idtabella. The clearing and the two -1 values therefore come after it; in the
    // opposite order a collection could end up chosen without the user's doing.
    delete voce;
    List2->clear();
    Lv1->clear();
    Idtabella = -1;
    m_idCampoCorrente = -1;
}

void Form1::mnuInserisciRecord_Click() {
    const qint32 c = collezioneSelezionata(SelezionareCollezione);
    if (c < 0)
        return;
    ApriFinestraRecord(this, c, 1);
}

void Form1::List2_Click() {
    QListWidgetItem* voce = List2->currentItem();
    if (!voce || !voce->isSelected())
        return;
    m_idCampoCorrente = voce->data(Qt::UserRole).toInt();
    caricaProprieta();
}

// Fills the grid with the current field's properties, one row each. Signals are blocked because
// setting a row's data and flags would otherwise look like user edits; the view still updates,
// since the blocker silences Lv1's signals and not its model's.
void Form1::caricaProprieta() {
    const QSignalBlocker blocco(Lv1);
    Lv1->clear();
    for (const ProprietaCampo& p : LeggiProprietaCampo(m_idCampoCorrente, Idtabella)) {
        auto* riga = new QTreeWidgetItem(Lv1, {p.valore, p.nome});
        riga->setData(0, Qt::UserRole, p.valore); // the text a refused edit goes back to
        // editItem opens no editor on an item without this flag, even when the menu entry allows
        // editing.
        riga->setFlags(riga->flags() | Qt::ItemIsEditable);
    }
}

// Checks an edited value, stores it and returns whether it was accepted; on false the caller puts
// the old text back. The checks that can refuse come first, from the cheapest to the question
// about overwritten values, so nothing is written until they have all passed. The text is taken by
// value because a type is trimmed and put in lower case before it is stored: " ABC " becomes
// "abc".
bool Form1::Lv1_AfterLabelEdit(QTreeWidgetItem* riga, QString testo) {
    const QString p = riga->text(1).toLower();
    QStringList nomi;
    for (int i = 0; i < List2->count(); ++i)
        nomi << List2->item(i)->text();
    // A type has its own check and a confirmation, and skips ErroreProprieta. The suitability
    // check after this chain applies to types and other properties alike.
    if (p == QLatin1String("tipo")) {
        testo = testo.trimmed().toLower();
        if (!TipoControlloValido(testo)) {
            MsgBox(QStringLiteral("Tipo di controllo non Valido!"), vbOKOnly, TitoloPlus);
            return false;
        }
        if (MsgBox(QStringLiteral("Modificare il tipo di campo può rendere la propria Collezione "
                                  "inservibile.\rProcedere ugualmente alla modifica?"),
                   vbYesNo | vbQuestion | vbDefaultButton2, TitoloPlus) != vbYes)
            return false;
    } else if (const QString errore = ErroreProprieta(riga->text(1), testo, nomi);
               !errore.isEmpty()) {
        MsgBox(errore, vbOKOnly, TitoloPlus);
        Lv1->setCurrentItem(riga);
        return false;
    }
    if (!ValoreAdattoAlCampo(riga->text(1), testo)) {
        MsgBox(ProprietaNonValida(riga->text(1)), vbOKOnly, TitoloPlus);
        Lv1->setCurrentItem(riga);
        return false;
    }
    if (!formulaSuValoriAccettata(p, testo))
        return false;
    // The property and the stored formula results change together or not at all: after a
    // failure, raised with nothing changed, the row goes back to what is stored.
    EsitoScritturaProprieta esito;
    // A name counts too, because formulas may refer to fields by name: renaming one can change
    // results in every record even though no formula was edited.
    const bool formule =
        p == QLatin1String("nome") || p == QLatin1String("tipo") || p == QLatin1String("formula");
    const bool fatto = cambiaCampi(
        [&] {
            esito = ScriviProprietaCampo(m_idCampoCorrente, riga->text(1), testo);
            // Thrown from inside the change, so that cambiaCampi is left by the exception and
            // neither the window refresh nor the update of the row takes place.
            if (esito.esito == EsitoScritturaProprieta::NonValida)
                throw dao::DaoError(dao::err::NumericOverflow, ProprietaNonValida(riga->text(1)));
        },
        formule);
    if (!fatto)
        return false;
    // The grid shows what the database now holds (a number as rounded), or, for a field
    // deleted meanwhile, the text as typed.
    const QString mostrato =
        esito.esito == EsitoScritturaProprieta::Scritta ? esito.salvato : testo;
    // This runs inside the itemChanged handler, so writing the row unblocked would start another
    // check. The user data is updated with the text: if a typed 12.7 was saved as 13, the row
    // shows 13 and a later refused edit goes back to 13.
    const QSignalBlocker blocco(Lv1);
    riga->setText(0, mostrato);
    riga->setData(0, Qt::UserRole, mostrato);
    return true;
}

// Asks before a formula replaces values the user typed. It compares the field as stored with a
// copy that has the edit applied, and asks only when the field was not calculated, would become
// so, and has values in at least one record. Giving a formula to a plain field filled in 3 records
// asks and names the 3; changing the formula of a field already calculated does not ask.
bool Form1::formulaSuValoriAccettata(const QString& proprieta, const QString& testo) {
    if (proprieta != QLatin1String("formula") && proprieta != QLatin1String("tipo"))
        return true;
    const std::optional<DefinizioneCampo> prima = LeggiCampo(m_idCampoCorrente);
    // With the field no longer stored there are no values to lose; the write that follows deals
    // with the missing field.
    if (!prima)
        return true;
    DefinizioneCampo dopo = *prima;
    (proprieta == QLatin1String("formula") ? dopo.formula : dopo.tipo) = testo;
    // Values stored by a formula already are its results, not the user's.
    if (CampoCalcolato(*prima) || !CampoCalcolato(dopo))
        return true;
    const qint32 record = RecordConValore(m_idCampoCorrente);
    if (record == 0)
        return true;
    return MsgBox(QStringLiteral("La formula sostituirà con il proprio risultato il valore del "
                                 "campo %1 in %2 record: i valori sostituiti non potranno "
                                 "essere recuperati.\rProcedere ugualmente alla modifica?")
                      .arg(prima->nome)
                      .arg(record),
                  vbYesNo | vbQuestion | vbDefaultButton2, TitoloPlus) == vbYes;
}

// Runs a change to the current collection's fields through CambiaCampi, with the formula results
// recomputed when formule is true. Returns false, after telling the user, when the change was
// cancelled; callers must then leave their lists as they were. On success the collection's open
// windows are refreshed. Errors are not caught here and pass to the caller.
bool Form1::cambiaCampi(const std::function<void()>& cambio, bool formule) {
    // Declared outside the block so that the progress window is destroyed at the block's end,
    // before the message appears or the other windows are refreshed.
    bool fatto = false;
    {
        // The window stays drawn while every record is computed; the box's Annulla
        // undoes the whole change.
        std::unique_ptr<Avanzamento> avanzamento;
        if (formule)
            avanzamento = std::make_unique<Avanzamento>(
                this, QStringLiteral("Ricalcolo delle formule in corso..."));
        fatto = CambiaCampi(Idtabella, cambio, formule, [&](qint64 fatti, qint64 totale) {
            return (*avanzamento)(fatti, totale);
        });
    }
    if (!fatto) {
        MsgBox(
            QStringLiteral("Modifica annullata: i campi e i record della collezione sono rimasti "
                           "come erano."),
            vbInformation, TitoloPlus);
        return false;
    }
    AggiornaFinestreCollezione(Idtabella);
    return true;
}

// Removes the selected field after a confirmation. The row is deleted only once cambiaCampi has
// succeeded, so a cancelled removal leaves the list matching the database.
void Form1::mnuElliminaCampo_Click() {
    QListWidgetItem* voce = List2->currentItem();
    if (!voce || !voce->isSelected())
        return;
    if (MsgBox(QStringLiteral("Sicuro di voler rimuovere permanentemente il Campo selezionato?"),
               vbYesNoCancel | vbQuestion | vbDefaultButton2, TitoloPlus) != vbYes)
        return;
    const qint32 campo = voce->data(Qt::UserRole).toInt();
    // Filled in by the lambda, as EliminaCampoDatabase returns the collection the field belonged
    // to; the control map is then updated for that collection.
    qint32 collezione = -1;
    // A formula may name the field: every record stores again what it shows, in the same
    // transaction as the removal.
    if (!cambiaCampi([&] { collezione = EliminaCampoDatabase(campo); }, true))
        return;
    EliminaCampoDaMappa(collezione, campo);
    delete voce;
    // The grid is cleared after the row is deleted, because the deletion can make another field
    // current and load its properties through List2_Click.
    const QSignalBlocker blocco(Lv1);
    Lv1->clear();
}

// Adds fields one after another: choose a kind, set its properties, store it. Leaving either
// dialog without confirming ends the command, and fields stored in earlier rounds remain.
void Form1::mnuNewCampo_Click() {
    for (;;) {
        if (Idtabella < 0) {
            MsgBox(QStringLiteral("Nessuna Collezione Selezionata!"), vbOKOnly, TitoloPlus);
            return;
        }
        FrmScegliCampi scelta(this);
        MostraModale(scelta);
        if (scelta.TIPOControllo.isEmpty())
            return;
        // Collected again in each round, so the names include the field added in the round before.
        QStringList nomi;
        for (int i = 0; i < List2->count(); ++i)
            nomi << List2->item(i)->text();
        frmProprietaControllo proprieta(scelta.TIPOControllo, nomi, this);
        MostraModale(proprieta);
        if (!proprieta.EseguiInserimentoCampo)
            return;
        const std::vector<RigaNuovoCampo> righe = proprieta.Righe();
        // Existing records get the new field's value in the same transaction as the field,
        // and the formula results that may name it.
        const qint32 record = ContaRecord(Idtabella);
        // Stays without a value when the collection has no records, which InserisciCampo can tell
        // apart from an empty text given by the user.
        std::optional<QString> valore;
        if (record >= 1)
            valore = InputBox(QStringLiteral("Specifica il Valore del nuovo Campo da assegnare ai "
                                             "record preesistenti:"),
                              TitoloPlus);
        qint32 id = -1;
        // The new id comes out through the captured variable, and the row is added to List2 only
        // after the change has gone through.
        if (!cambiaCampi(
                [&] { id = InserisciCampo(Idtabella, scelta.TIPOControllo, righe, valore); }, true))
            return;
        QString nome;
        for (const RigaNuovoCampo& r : righe)
            if (r.proprieta.toLower() == QLatin1String("nome"))
                nome = r.valore;
        (new QListWidgetItem(nome, List2))->setData(Qt::UserRole, id);
        // A collection that already has records gets one field per command. With 0 records the
        // user is asked whether to add another, and the loop goes on for a yes.
        if (record >= 1)
            return;
        if (MsgBox(QStringLiteral("Si desidera inserire un altro Campo alla propria Collezione?"),
                   vbYesNo | vbQuestion, QStringLiteral("Aggiungere altro campo?")) != vbYes)
            return;
    }
}

void Form1::mnuAnteprima_Click() {
    const qint32 c = collezioneSelezionata(SelezionareCollezione);
    if (c < 0)
        return;
    frmAnteprima designer(this);
    // The controls are built first so that DimensionaPerControlli has something to measure, and
    // the window is placed once it has its size.
    CaricaControlliCollezione(*designer.Area, c);
    designer.currentTab = c;
    designer.DimensionaPerControlli();
    PosizionaSopra(&designer, window());
    // The build rewrote the collection's control map: an open record window is built again
    // from the fields as they are now, and again after the layout may have been saved.
    AggiornaFinestreCollezione(c);
    designer.exec();
    AggiornaFinestreCollezione(c);
}

// Opens the search for the current collection, which must have at least one field; the count is
// read from List2, so that list must match Idtabella.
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
    ApriRicerca(this, Idtabella);
}

void Form1::mnuStampa_Click() {
    if (Idtabella < 0) {
        MsgBox(QStringLiteral("Selezionare una Collezione dall'apposita Lista!"), vbOKOnly,
               TitoloPlus);
        return;
    }
    frmPreview anteprima(this);
    // The collection must be set before Ridisegna, which draws the preview for it before the
    // window is shown.
    anteprima.CurrTabella = Idtabella;
    anteprima.Ridisegna();
    PosizionaSopra(&anteprima, window());
    anteprima.exec();
}

// Does nothing without a current collection. An empty path means no file was chosen, here and in
// the other file commands.
void Form1::mnuEsporta_Click() {
    if (Idtabella < 0)
        return;
    FileRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Esporta File...");
    r.Filters = {{QStringLiteral("Tutti i files"), QStringLiteral("*.*")}};
    r.InitialFolder = PercorsoProgramma;
    r.DefaultExtension = QStringLiteral("txt");
    const QString percorso = FileDialog(r);
    if (!percorso.isEmpty())
        EsportaCollezioneTesto(Idtabella, percorso);
}

// The outcome of EsportaModello decides the message: a missing table and missing fields are each
// reported, while a written file ends the command silently.
void Form1::mnuEsportaModello_Click() {
    FileRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Esporta Modello...");
    r.Filters = {{QStringLiteral("File di Modello"), QStringLiteral("*.wzd")}};
    r.InitialFolder = PercorsoProgramma;
    r.DefaultExtension = QStringLiteral("wzd");
    const QString percorso = FileDialog(r);
    if (percorso.isEmpty())
        return;
    switch (EsportaModello(Idtabella, percorso)) {
    case EsitoModello::TabellaNonTrovata:
        MsgBox(QStringLiteral("Tabella non trovata."), vbOKOnly, TitoloPlus);
        break;
    case EsitoModello::CampiNonTrovati:
        MsgBox(QStringLiteral("Campi non trovati."), vbOKOnly, TitoloPlus);
        break;
    case EsitoModello::Scritto:
        break;
    }
}

void Form1::mnuNuovaColleazioneDaModello_Click() {
    // A fresh chooser each time: no choice of an earlier opening is taken again.
    frmModelli scelta(this);
    if (MostraModale(scelta) != QDialog::Accepted || scelta.FileModelloDaImportare.isEmpty())
        return;
    // The fields are made under a progress window whose Annulla undoes the whole creation.
    QProgressDialog avanzamento(QStringLiteral("Creazione della collezione dal modello..."),
                                QStringLiteral("Annulla"), 0, 0, this);
    avanzamento.setWindowTitle(TitoloPlus);
    avanzamento.setWindowModality(Qt::WindowModal);
    // In milliseconds: a creation expected to finish within half a second shows no progress
    // window.
    avanzamento.setMinimumDuration(500);
    const CreazioneDaModello esito =
        CreaCollezioneDaModello(scelta.FileModelloDaImportare, [&](qint32 fatti, qint32 totale) {
            // When this hook is set it replaces the progress window altogether, and its answer
            // decides whether creation goes on.
            if (AvanzamentoModelloTest)
                return AvanzamentoModelloTest(fatti, totale);
            avanzamento.setMaximum(totale);
            avanzamento.setValue(fatti);
            // Creation runs in this same thread, so a click on Annulla is noticed only if pending
            // events are handled here. Returning false asks for the creation to stop.
            QCoreApplication::processEvents();
            return !avanzamento.wasCanceled();
        });
    if (!esito.errore.isEmpty())
        MsgBox(esito.errore, vbExclamation, TitoloPlus);
    else if (esito.annullata)
        MsgBox(QStringLiteral("Creazione della collezione annullata: nessuna collezione è stata "
                              "creata."),
               vbInformation, TitoloPlus);
    // Both messages above fall through to this point; the id alone decides whether a row is added
    // to the list.
    const Collezione c = esito.collezione;
    if (c.id < 1)
        return;
    (new QListWidgetItem(c.nome, List1))->setData(Qt::UserRole, c.id);
    Idtabella = c.id;
}

namespace {

// The same request serves saving and opening, so backup and restore offer the same folder, filters
// and extension; only the Save flag differs.
FileRequest richiestaBackup(bool salva) {
    FileRequest r;
    r.Save = salva;
    r.Title = QStringLiteral("File di Backup...");
    r.Filters = {{QStringLiteral("Files di Backup..."), QStringLiteral("*.dat")},
                 {QStringLiteral("Tutti i files"), QStringLiteral("*.*")}};
    r.InitialFolder = PercorsoProgramma;
    r.DefaultExtension = QStringLiteral("dat");
    return r;
}

} // namespace

void Form1::mnuBackup_Click() {
    const QString percorso = FileDialog(richiestaBackup(true));
    if (percorso.isEmpty())
        return;
    try {
        SalvaBackup(percorso);
    } catch (const dao::DaoError& e) {
        MsgBox(QStringLiteral("Backup non riuscito:\r\n") + e.Description(), vbCritical,
               TitoloPlus);
    }
}

// Restores in a fixed order: consent to close an open record window, choice of the file, check of
// the file, replacement. The window is closed only in RipristinaDatabase, so giving up at the file
// choice or picking an unsuitable file leaves it open.
void Form1::mnuRestore_Click() {
    if (FinestraRecordCaricata() &&
        MsgBox(QStringLiteral("La finestra INSERIMENTO RECORD deve essere chiusa prima di "
                              "procedere con l'operazione di RESTORE.\r\nSi desidera proseguire "
                              "ugualmente chiudendo tale finestra automaticamente?"),
               vbYesNoCancel, TitoloPlus) != vbYes)
        return;
    const QString percorso = FileDialog(richiestaBackup(false));
    if (percorso.isEmpty())
        return;
    // A file that is no collections database never takes the place of the working one.
    if (const QString errore = VerificaBackup(percorso); !errore.isEmpty()) {
        MsgBox(QStringLiteral("Impossibile ripristinare il backup:\r\n") + errore, vbCritical,
               TitoloPlus);
        return;
    }
    RipristinaDatabase(percorso);
}

// Replaces the database and resets the manager. The search and record windows go first, since they
// show data from the database about to be replaced. A failed restore shows its message and still
// continues with the reset, so the lists are read again from whichever database is in place.
void Form1::RipristinaDatabase(const QString& percorso) {
    ScaricaFiglia(FinestraRicercaCaricata());
    ScaricaFiglia(FinestraRecordCaricata());
    try {
        RipristinaBackup(percorso);
    } catch (const dao::DaoError& e) {
        // The database in place is the one there before, open again.
        MsgBox(QStringLiteral("Impossibile ripristinare il backup:\r\n") + e.Description(),
               vbCritical, TitoloPlus);
    }
    // The manager starts again as after loading: nothing selected, no field, no grid.
    Form_Load();
    // Grid editing is switched off again, as it is when the window has just been built.
    mnuPermettiModifichePropCampi->setChecked(false);
    List2->clear();
    Lv1->clear();
    CaricaListaCollezioni(List1);
    // A database without collections leads straight to creating the first one, and an empty name
    // there leaves the manager empty.
    if (List1->count() == 0)
        mnuNewCollection_Click();
}

// The window passes itself to the import and refreshes nothing afterwards, so any update of its
// lists has to happen inside that call.
void Form1::mnuImportaStrutturaeDati_Click() {
    ImportaStrutturaEDati(*this);
}
