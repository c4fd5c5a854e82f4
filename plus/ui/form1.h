#pragma once
// The collections manager: the collections, the current collection's fields and the
// selected field's properties, with the commands on collections and fields.

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // Current collection (-1: none) and the field whose properties the grid shows.
    qint32 Idtabella = -1;
    // Tests stand in for the user watching a template's progress (false: Annulla).
    static inline std::function<bool(qint32, qint32)> AvanzamentoModelloTest;

    void Form_Load();
    void List1_Click();
    void List1_DblClick();
    void List1_KeyUp(int tasto);
    void List2_KeyUp(int tasto);
    void List2_Click();
    // The end of an in-place edit of the grid's row: false when the edit is refused, and
    // then the row keeps its previous text.
    bool Lv1_AfterLabelEdit(QTreeWidgetItem* riga, QString testo);

    // Run at start-up when there is no collection yet.
    void mnuNewCollection_Click();
    void mnuRinominaCollezione_Click();
    void mnuDelCollection_Click();
    void mnuInserisciRecord_Click();
    void mnuAnteprima_Click();
    void mnuEseguiRicerca_Click();
    void mnuStampa_Click();
    void mnuEsporta_Click();
    void mnuImportaStrutturaeDati_Click();
    void mnuBackup_Click();
    void mnuRestore_Click();
    // Closes the record and search windows, puts the backup in place and starts afresh.
    void RipristinaDatabase(const QString& percorso);
    void mnuEsportaModello_Click();
    void mnuNuovaColleazioneDaModello_Click();
    void mnuNewCampo_Click();
    void mnuElliminaCampo_Click();

    QLabel* lblCollezioni;
    QLabel* lblCampi;
    QLabel* lblProprieta;
    QListWidget* List1;
    QListWidget* List2;
    QTreeWidget* Lv1;

    QMenu* mnuCollezioni;
    QAction* mnuNewCollection;
    QAction* mnuNuovaColleazioneDaModello;
    QAction* mnuRinominaCollezione;
    QAction* mnuDelCollection;
    QAction* mnuInserisciRecord;
    QMenu* mnuEsporta1;
    QAction* mnuEsporta;
    QAction* mnuEsportaModello;
    QAction* mnuImportaStrutturaeDati;
    QAction* mnuStampa;
    QAction* mnuEseguiRicerca;
    QAction* mnuBackup;
    QAction* mnuRestore;

    QMenu* mnuCampi;
    QAction* mnuNewCampo;
    QAction* mnuElliminaCampo;
    QAction* mnuPermettiModifichePropCampi;
    QAction* mnuAnteprima;

    qint32 CampoCorrente() const { return m_idCampoCorrente; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // The entry selected in the collection list, or -1; says so when there is none.
    qint32 collezioneSelezionata(const QString& avviso);
    void caricaProprieta();
    // Changes the current collection's fields by `cambio` and, when it may alter what a
    // formula gives, stores every record's results again under a progress box, all in one
    // transaction; its open windows follow. False when the user stopped it: nothing changed.
    bool cambiaCampi(const std::function<void()>& cambio, bool formule);
    // Whether the user lets a formula replace what the field holds, asked when a change of
    // the property makes the field computed while records hold values of their own in it.
    bool formulaSuValoriAccettata(const QString& proprieta, const QString& testo);
    qint32 m_idCampoCorrente = -1;
};

// Fills a list with one entry per collection: its name, with its id as item data.
void CaricaListaCollezioni(QListWidget* lista);
// Fills a list or a drop-down list with the collection's fields: names, with their ids as
// item data.
void CaricaListaCampi(QWidget* lista, qint32 idCollezione);
