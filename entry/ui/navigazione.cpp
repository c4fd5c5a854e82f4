#include "core/recordsetcollezione.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dao.h"

// The record bar's movers: each acts on the collection of the current page.

namespace {

dao::Recordset& recordset(int k) {
    dao::Recordset* rs = RecordsetCollezione(k);
    if (!rs)
        throw dao::DaoError(91, QStringLiteral("Variabile oggetto non impostata"));
    return *rs;
}

} // namespace

void frmInserimento::cmdInizio_Click() {
    const int k = Tab();
    recordset(k).MoveFirst();
    VisualizzaRecord(k);
}

void frmInserimento::cmdPrevRecord_Click() {
    const int k = Tab();
    dao::Recordset& rs = recordset(k);
    rs.MovePrevious();
    if (rs.BOF())
        rs.MoveFirst(); // at the first record already: nothing to redisplay
    else
        VisualizzaRecord(k);
}

void frmInserimento::cmdNextRecord_Click() {
    const int k = Tab();
    dao::Recordset& rs = recordset(k);
    rs.MoveNext();
    if (rs.EOF())
        rs.MoveLast();
    else
        VisualizzaRecord(k);
}

void frmInserimento::cmdFine_Click() {
    const int k = Tab();
    recordset(k).MoveLast();
    VisualizzaRecord(k);
}
