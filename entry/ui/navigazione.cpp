#include "core/recordsetcollezione.h"
#include "entry/archivio.h"
#include "entry/nuovorecord.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dao.h"
#include "platform/dialogs.h"

// The record bar: each button acts on the collection of the current page. With deferred
// saving the page is written before any move; a refused save keeps the record on show.

namespace {

dao::Recordset& recordset(int k) {
    dao::Recordset* rs = RecordsetCollezione(k);
    if (!rs)
        throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
    return *rs;
}

template <class F> void passaOltre(F passo) {
    try {
        passo();
    } catch (const dao::DaoError&) {
    }
}

} // namespace

void frmInserimento::cmdInizio_Click() {
    const int k = Tab();
    if (SalvataggioDifferito() && !SalvaRecord(k))
        return;
    recordset(k).MoveFirst();
    VisualizzaRecord(k);
}

void frmInserimento::cmdPrevRecord_Click() {
    const int k = Tab();
    if (SalvataggioDifferito() && !SalvaRecord(k))
        return;
    dao::Recordset& rs = recordset(k);
    rs.MovePrevious();
    if (rs.BOF())
        rs.MoveFirst(); // at the first record already: nothing to redisplay
    else
        VisualizzaRecord(k);
}

void frmInserimento::cmdNextRecord_Click() {
    const int k = Tab();
    if (SalvataggioDifferito() && !SalvaRecord(k))
        return;
    dao::Recordset& rs = recordset(k);
    rs.MoveNext();
    if (rs.EOF())
        rs.MoveLast();
    else
        VisualizzaRecord(k);
}

void frmInserimento::cmdFine_Click() {
    const int k = Tab();
    if (SalvataggioDifferito() && !SalvaRecord(k))
        return;
    recordset(k).MoveLast();
    VisualizzaRecord(k);
}

void frmInserimento::cmdNewRecord_Click() {
    const int k = Tab();
    if (SalvataggioDifferito() && !SalvaRecord(k))
        return;
    NuovoRecord(k);
    VisualizzaRecord(k);
    if (CasellaTesto* c = Casella(k, 0))
        c->SetFocus();
}

void frmInserimento::cmdDelRecord_Click() {
    using namespace dialogs;
    const int k = Tab();
    if (MsgBox(QStringLiteral("Sicuro di voler cancellare il Record corrente?"),
               vbYesNo + vbQuestion + vbDefaultButton1, QStringLiteral("Attenzione...")) != vbYes)
        return;
    dao::Recordset* rs = RecordsetCollezione(k);
    try {
        if (!rs)
            throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
        rs->Delete();
    } catch (const dao::DaoError& e) {
        // A record someone else removed is gone all the same; any other refusal keeps it.
        if (e.Number() != dao::err::RecordDeleted) {
            MsgBox(QStringLiteral("Il Record corrente non è stato cancellato:\r\n%1")
                       .arg(e.Description()),
                   vbCritical, QStringLiteral("Errore..."));
            return;
        }
    }
    passaOltre([&] { rs->MoveNext(); });
    passaOltre([&] {
        if (rs->EOF())
            rs->MoveLast();
    });
    passaOltre([&] {
        if (rs->RecordCount() < 1)
            NuovoRecord(k);
    });
    passaOltre([&] { VisualizzaRecord(k); });
}
