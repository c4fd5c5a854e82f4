// The collection tabs: removing a collection with its table, and closing the window ("ESCI",
// Escape, its close box) after asking about an edit not saved yet.

#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

using namespace dialogs;

void frmInserimento::cmdRimuoviScheda_Click() {
    if (MsgBox(QStringLiteral("Procedere con la rimozione?"),
               vbYesNoCancel | vbQuestion | vbDefaultButton2,
               QStringLiteral("Attenzione...")) != vbYes)
        return;
    const int t = Tab();
    if (t == 0)
        return;
    const QString nome = TabCaption(t);
    ChiudiRecordsetCollezione(t);
    try {
        DatabaseCorrente.DeleteTableDef(nome);
    } catch (const dao::DaoError& e) {
        // The page stays while its table is there, so the data stay reachable: its recordset
        // is opened again and its record shown, so edits and moves keep working.
        if (DatabaseCorrente.TableExists(nome)) {
            MsgBox(QStringLiteral("Impossibile rimuovere la Collezione %1:\n%2")
                       .arg(nome, e.Description()),
                   vbExclamation, QStringLiteral("Attenzione..."));
            VisualizzaRecord(t);
            return;
        }
    }
    // The summary page takes over, and the page change runs as after a click, once the
    // collection is gone from the summary.
    {
        const QSignalBlocker blocco(STAB);
        setTabVisible(t, false);
        setTab(0);
    }
    m_tabPrecedente = 0;
    STAB_Click(t);
}

void frmInserimento::CollegaSchede() {
    connect(cmdRimuoviScheda, &QToolButton::clicked, this,
            [this] { EseguiEvento([&] { cmdRimuoviScheda_Click(); }); });
    // "ESCI" is the window's cancel button: Escape anywhere in the window presses it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { EseguiEvento([&] { Command2_Click(); }); });
}

void frmInserimento::closeEvent(QCloseEvent* event) {
    if (!LasciaPaginaInVista()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
