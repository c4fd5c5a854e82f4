/*
 * Searches one field of a collection for a text and lists the records found, from which a double
 * click opens the record window. ApriRicerca unloads the search window already loaded, creates and
 * remembers a new one, and sets its collection before filling the field list, which depends on it.
 * cmdGO_Click writes the result rows and Lv1_DblClick reads the record number back from them, so
 * the two must agree on the columns.
 */
#include "plus/ui/frmfind.h"

#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/campi.h"
#include "plus/ui/comando.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmrecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The window deletes itself on closing and QPointer then becomes null, so no closing code has to
// reset this.
QPointer<frmFind>& finestraCaricata() {
    static QPointer<frmFind> f;
    return f;
}

QString testoData(const QDate& d) {
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

} // namespace

frmFind* FinestraRicercaCaricata() {
    return finestraCaricata();
}

frmFind::frmFind(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Trova Record"));
    setAttribute(Qt::WA_DeleteOnClose);
    lbl1 = new QLabel(
        QStringLiteral("Seleziona il Nome del Campo nel quale desideri effettuare la Ricerca"));
    Combo1 = new QComboBox;
    Label1 = new QLabel(QStringLiteral("Inserisci qui sotto il testo (valore) che intendi "
                                       "ricercare"));
    Text1 = new QLineEdit;
    cmdGO = new QPushButton(QStringLiteral("VAI"));
    Esatta = new QCheckBox(QStringLiteral("Solo parole intere"));
    Lv1 = new QTreeWidget;
    Lv1->setRootIsDecorated(false);
    Lv1->setHeaderLabels({QStringLiteral("Valore"), QStringLiteral("Record"),
                          QStringLiteral("Inserito"), QStringLiteral("Modificato")});
    Lv1->setAccessibleName(QStringLiteral("Record trovati"));
    lbl1->setBuddy(Combo1);
    Label1->setBuddy(Text1);
    Combo1->setAccessibleName(lbl1->text());
    Text1->setAccessibleName(Label1->text());
    auto* g = new QGridLayout(this);
    g->addWidget(lbl1, 0, 0, 1, 2);
    g->addWidget(Combo1, 1, 0, 1, 2);
    g->addWidget(Label1, 2, 0, 1, 2);
    g->addWidget(Text1, 3, 0);
    g->addWidget(cmdGO, 3, 1);
    g->addWidget(Esatta, 4, 0, 1, 2);
    g->addWidget(Lv1, 5, 0, 1, 2);
    connect(cmdGO, &QPushButton::clicked, this,
            [this] { EseguiComando([this] { cmdGO_Click(); }); });
    // Enter goes through the button's click and so runs the same wrapped command.
    connect(Text1, &QLineEdit::returnPressed, cmdGO, &QPushButton::click);
    connect(Lv1, &QTreeWidget::itemDoubleClicked, this,
            [this] { EseguiComando([this] { Lv1_DblClick(); }); });
    resize(520, 420);
}

void frmFind::AggiornaCampi() {
    // The choice is remembered by field id, so it survives a renamed or moved field when the list
    // is refilled.
    const QVariant scelto = Combo1->currentData();
    CaricaListaCampi(Combo1, CurrTabella);
    const int i = scelto.isValid() ? Combo1->findData(scelto) : -1;
    // A lost choice falls back to the first entry: with 3 entries min(0, 2) gives 0, with none
    // min(0, -1) gives -1, which means no selection.
    Combo1->setCurrentIndex(i >= 0 ? i : std::min(0, Combo1->count() - 1));
}

void frmFind::cmdGO_Click() {
    // Blanks alone are refused, but the search below gets the text as typed, outer spaces
    // included.
    if (Text1->text().trimmed().isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Devi prima specificare cosa intendi cercare!"),
                        dialogs::vbExclamation | dialogs::vbOKOnly, QStringLiteral("Avviso..."));
        return;
    }
    if (Combo1->count() == 0)
        return;
    // Emptied before the lookup, so earlier results do not stay on view when no field is found.
    Lv1->clear();
    const qint32 campo = IdCampoPerNome(CurrTabella, Combo1->currentText());
    if (campo < 0)
        return;
    if (campo == 0) {
        dialogs::MsgBox(QStringLiteral("Errore inatteso IDCAMPO=0 non trovato!"), dialogs::vbOKOnly,
                        TitoloPlus);
        return;
    }
    Lv1->headerItem()->setText(0, Combo1->currentText());
    // The tree is each item's parent and owns it. The record number goes into column 1, where
    // Lv1_DblClick looks for it.
    for (const ValoreTrovato& v : CercaValori(campo, Text1->text(), Esatta->isChecked()))
        new QTreeWidgetItem(Lv1, {v.valore, QString::number(v.record), testoData(v.inserito),
                                  testoData(v.modificato)});
    Lv1->setToolTip(Lv1->topLevelItemCount() > 0
                        ? QStringLiteral("Fai doppio click sul Record che ti interessa per "
                                         "Visualizzarne i Dettagli")
                        : QString());
}

void frmFind::Lv1_DblClick() {
    QTreeWidgetItem* r = Lv1->currentItem();
    if (!r)
        return;
    // toInt gives 0 for text that is not a number, which the test below turns away.
    const qint32 n = r->text(1).toInt();
    if (n > 0)
        ApriFinestraRecord(this, CurrTabella, n);
}

frmFind* ApriRicerca(QWidget* apertoDa, qint32 idCollezione) {
    ScaricaFiglia(finestraCaricata());
    auto* w = new frmFind;
    finestraCaricata() = w;
    w->CurrTabella = idCollezione;
    w->AggiornaCampi();
    MostraFiglia(apertoDa, w);
    return w;
}
