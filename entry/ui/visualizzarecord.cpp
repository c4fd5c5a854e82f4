/*
 * Fills the entry window from the current record of a collection's recordset and keeps its record
 * counter up to date. VisualizzaRecord walks the collection's bindings and lets mostra set one
 * control per binding, then writes the position and, last of all, the id. AggiornaConteggio
 * compares that id with the recordset to choose between refreshing the counter and showing the
 * whole page again.
 */
#include "entry/ui/visualizzarecord.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/nuovorecord.h"
#include "entry/ui/frminserimento.h"
#include "platform/comandi.h"
#include "platform/dao.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

namespace {

// Puts one column (or group of columns) of the current row into its control. Each control
// raises its own change or click as it is set.
void mostra(frmInserimento& f, int indice, dao::Recordset& rs, const Legame& l, QVariant& id) {
    switch (l.tipo) {
    case TipoLegame::Id:
        // Only handed back to the caller, which writes it once the bindings have been shown.
        id = rs.Fields(l.colonna).Value();
        break;
    case TipoLegame::Casella:
        f.Casella(indice, l.casella)->setText(TestoCampo(rs.Fields(l.colonna).Value()));
        break;
    case TipoLegame::Spunta:
    case TipoLegame::Supporto:
    case TipoLegame::CoppiaVerita:
    case TipoLegame::Genere:
        f.ImpostaStato(l, StatoMostrato(l, rs.Fields(l.colonna).Value()));
        break;
    case TipoLegame::Valutazione: {
        try {
            f.ImpostaStato(l, StatoMostrato(l, rs.Fields(l.colonna).Value()));
        } catch (const dao::DaoError&) {
            // Caught here and not only in the caller's loop, so that a tolerated failure still
            // reaches the label below.
            if (!l.tollerante)
                throw;
        }
        // The label follows the slider even when its column could not be read.
        f.Etichetta(l.etichetta)->setText(QString::number(f.Cursore(l.controllo)->value()));
        break;
    }
    case TipoLegame::Kinder:
        // Without clearing, each record shown would append its characters to those of the previous
        // one.
        f.ListKinderClear();
        for (int i = 1; i <= NumeroPersonaggi; ++i) {
            const int nuovo =
                f.ListKinderAddItem(TestoCampo(rs.Fields(ColonnaNomePersonaggio(i)).Value()));
            f.ListKinderSetSelected(nuovo,
                                    Spuntato(rs.Fields(ColonnaPossedutoPersonaggio(i)).Value()));
        }
        break;
    }
}

// The position box and the status bar: "Record 3 di 10".
void mostraPosizione(frmInserimento& f, const dao::Recordset& rs) {
    // AbsolutePosition counts from zero: position 2 is shown as 3.
    f.txtRecord->setText(QString::number(rs.AbsolutePosition() + 1));
    const QString stato = QStringLiteral("Record ") + f.txtRecord->text() + QStringLiteral(" di ") +
                          QString::number(rs.RecordCount());
    // SBAR may be unset, in which case only the position box is updated.
    if (frmInserimento::SBAR)
        frmInserimento::SBAR(1, stato);
}

} // namespace

void VisualizzaRecord(int indice) {
    frmInserimento& f = frmInserimento::Istanza();
    QVariant id;
    bool nuovo = false;
    if (indice >= 1 && indice <= NumeroCollezioni) {
        dao::Recordset& rs = ApriRecordsetCollezione(indice, f.TabCaption(indice));
        // An empty collection gets a record and is then shown by a second call, which also fills
        // txtID. The flag `nuovo` keeps this outer call, whose own id was never read, from
        // overwriting it with 0.
        if (rs.RecordCount() < 1) {
            NuovoRecord(indice);
            VisualizzaRecord(indice);
            f.Casella(indice, 0)->SetFocus();
            nuovo = true;
        } else {
            if (rs.AbsolutePosition() < 0)
                rs.MoveFirst(); // callers position the recordset; never read past its ends
            for (const Legame& l : LegamiCollezione(indice)) {
                try {
                    mostra(f, indice, rs, l, id);
                } catch (const dao::DaoError&) {
                    // A tolerant binding leaves its control as it was and the loop goes on; any
                    // other error leaves the page partly filled and txtID unchanged.
                    if (!l.tollerante)
                        throw;
                }
            }
        }
        mostraPosizione(f, rs);
    }
    // An index out of range, or bindings without an id, give 0.
    if (!nuovo)
        f.txtID->setText(QString::number(id.isValid() ? id.toLongLong() : 0));
}

void AggiornaConteggio(int indice) {
    // Caricato, unlike Istanza, may return null: with no window there is nothing to refresh.
    frmInserimento* f = frmInserimento::Caricato();
    if (!f || indice < 1 || indice > NumeroCollezioni)
        return;
    // Page 0 is the summary, refreshed whichever collection changed.
    if (f->Tab() == 0) {
        f->AggiornaTxtRecap();
        return;
    }
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (f->Tab() != indice || !rs)
        return;
    // Stays false if reading the id is broken off, which leads to showing the whole page. BOF and
    // EOF are tested first because a field can be read only on a current record.
    bool stessoRecord = false;
    PassaOltre<dao::DaoError>([&] {
        stessoRecord = !rs->BOF() && !rs->EOF() &&
                       rs->Fields(QStringLiteral("id")).Value().toString() == f->txtID->text();
    });
    if (stessoRecord)
        mostraPosizione(*f, *rs);
    else
        VisualizzaRecord(indice);
}

int ContaRecordCollezione(int indice) {
    return ContaRecordCollezione(frmInserimento::Istanza().TabCaption(indice));
}
