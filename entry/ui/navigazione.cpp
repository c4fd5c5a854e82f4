#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "entry/archivio.h"
#include "entry/nuovorecord.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/comandi.h"
#include "platform/dao.h"
#include "platform/dialogs.h"

// The record bar: each button acts on the collection of the current page. With deferred
// saving the page is written before any move; a refused save keeps the record on show.
// The bar's buttons take no focus, so the check the box being edited would run on leaving
// it runs first, and a refused check stops the action.

namespace {

dao::Recordset& recordset(int k) {
    dao::Recordset* rs = RecordsetCollezione(k);
    if (!rs)
        throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
    return *rs;
}

} // namespace

bool frmInserimento::VerificaInSospeso() {
    const QWidget* fuoco = focusWidget();
    if (!fuoco || Tab() != colRubrica)
        return true;
    const auto& caselle = Caselle(colRubrica);
    for (size_t k = 0; k < caselle.size(); ++k)
        if (caselle[k]->widget() == fuoco) {
            bool annulla = false;
            txtRubrica_Validate(static_cast<int>(k), annulla);
            return !annulla;
        }
    return true;
}

bool frmInserimento::primaDellaMossa(int k) {
    if (!VerificaInSospeso())
        return false;
    // A page whose recordset was closed shows its record again before moving from it.
    if (k >= 1 && !RecordsetCollezione(k)) {
        VisualizzaRecord(k);
        return true;
    }
    return !SalvataggioDifferito() || SalvaRecord(k);
}

void frmInserimento::cmdInizio_Click() {
    const int k = Tab();
    if (!primaDellaMossa(k))
        return;
    recordset(k).MoveFirst();
    VisualizzaRecord(k);
}

void frmInserimento::cmdPrevRecord_Click() {
    const int k = Tab();
    if (!primaDellaMossa(k))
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
    if (!primaDellaMossa(k))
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
    if (!primaDellaMossa(k))
        return;
    recordset(k).MoveLast();
    VisualizzaRecord(k);
}

void frmInserimento::cmdNewRecord_Click() {
    const int k = Tab();
    if (!primaDellaMossa(k))
        return;
    NuovoRecord(k);
    VisualizzaRecord(k);
    if (CasellaTesto* c = Casella(k, 0))
        c->SetFocus();
}

void frmInserimento::cmdDelRecord_Click() {
    using namespace dialogs;
    const int k = Tab();
    if (!VerificaInSospeso())
        return;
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
    PassaOltre<dao::DaoError>([&] { rs->MoveNext(); });
    PassaOltre<dao::DaoError>([&] {
        if (rs->EOF())
            rs->MoveLast();
    });
    PassaOltre<dao::DaoError>([&] {
        if (rs->RecordCount() < 1)
            NuovoRecord(k);
    });
    PassaOltre<dao::DaoError>([&] { VisualizzaRecord(k); });
}
