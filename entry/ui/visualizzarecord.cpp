#include "entry/ui/visualizzarecord.h"

#include "core/collezioni.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/nuovorecord.h"
#include "entry/ui/frminserimento.h"
#include "platform/dao.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

namespace {

bool vero(const QVariant& v) {
    return v.isValid() && !v.isNull() && v.toBool();
}

// Puts one column (or group of columns) of the current row into its control. Each control
// raises its own change or click as it is set.
void mostra(frmInserimento& f, int indice, dao::Recordset& rs, const Legame& l, QVariant& id) {
    switch (l.tipo) {
    case TipoLegame::Id:
        id = rs.Fields(l.colonna).Value();
        break;
    case TipoLegame::Casella:
        f.Casella(indice, l.casella)->setText(TestoCampo(rs.Fields(l.colonna).Value()));
        break;
    case TipoLegame::Spunta:
        f.Spunta(l.controllo)
            ->setCheckState(vero(rs.Fields(l.colonna).Value()) ? Qt::Checked : Qt::Unchecked);
        break;
    case TipoLegame::Valutazione: {
        QSlider* s = f.Cursore(l.controllo);
        try {
            s->setValue(ValutazioneDaValore(rs.Fields(l.colonna).Value()));
        } catch (const dao::DaoError&) {
            if (!l.tollerante)
                throw;
        }
        // The label follows the slider even when its column could not be read.
        f.Etichetta(l.etichetta)->setText(QString::number(s->value()));
        break;
    }
    case TipoLegame::Supporto: {
        const QString codice = TestoCampo(rs.Fields(l.colonna).Value()).toLower();
        const auto& bottoni = f.Gruppo(l.controllo);
        int scelto = l.bottoneRipiego;
        for (const CodiceBottone& c : l.codici)
            if (codice == c.codice.toLower()) {
                scelto = c.bottone;
                break;
            }
        if (scelto >= 0)
            frmInserimento::ImpostaOpzione(bottoni[static_cast<size_t>(scelto)], true);
        break;
    }
    case TipoLegame::CoppiaVerita: {
        const auto& bottoni = f.Gruppo(l.controllo);
        const bool v = vero(rs.Fields(l.colonna).Value());
        frmInserimento::ImpostaOpzione(bottoni[v ? 0 : 1], true);
        frmInserimento::ImpostaOpzione(bottoni[v ? 1 : 0], false);
        break;
    }
    case TipoLegame::Genere: {
        const QVariant v = rs.Fields(l.colonna).Value();
        if (!v.isValid() || v.isNull())
            break;
        const int g = v.toInt();
        const auto& bottoni = f.Gruppo(l.controllo);
        if (g >= 0 && g < static_cast<int>(bottoni.size()))
            frmInserimento::ImpostaOpzione(bottoni[static_cast<size_t>(g)], true);
        break;
    }
    case TipoLegame::Kinder:
        f.ListKinderClear();
        for (int i = 1; i <= NumeroPersonaggi; ++i) {
            const int nuovo =
                f.ListKinderAddItem(TestoCampo(rs.Fields(ColonnaNomePersonaggio(i)).Value()));
            f.ListKinderSetSelected(nuovo, vero(rs.Fields(ColonnaPossedutoPersonaggio(i)).Value()));
        }
        break;
    }
}

} // namespace

void VisualizzaRecord(int indice) {
    frmInserimento& f = frmInserimento::Istanza();
    QVariant id;
    bool nuovo = false;
    if (indice >= 1 && indice <= NumeroCollezioni) {
        dao::Recordset& rs = ApriRecordsetCollezione(indice, f.TabCaption(indice));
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
                    if (!l.tollerante)
                        throw;
                }
            }
        }
        f.txtRecord->setText(QString::number(rs.AbsolutePosition() + 1));
        const QString stato = QStringLiteral("Record ") + f.txtRecord->text() +
                              QStringLiteral(" di ") + QString::number(rs.RecordCount());
        if (frmInserimento::SBAR)
            frmInserimento::SBAR(1, stato);
    }
    if (!nuovo)
        f.txtID->setText(QString::number(id.isValid() ? id.toLongLong() : 0));
}

int ContaRecordCollezione(int indice) {
    return ContaRecordCollezione(frmInserimento::Istanza().TabCaption(indice));
}
