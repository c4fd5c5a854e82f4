#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/modifica.h"
#include "entry/ui/frminserimento.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

namespace {

int tipoColonna(int indice, const QString& colonna) {
    for (const dao::FieldDef& c : SchemaCollezione(indice))
        if (c.Name == colonna)
            return c.Type;
    return dao::dbText;
}

// What every control of a page stores, column by column, in the stored forms of the
// binding: a number a column cannot hold is refused here, before any edit begins.
std::vector<ValoreColonna> valoriPagina(frmInserimento& f, int indice) {
    std::vector<ValoreColonna> out;
    for (const Legame& l : LegamiCollezione(indice)) {
        // A control still showing what the display put there for the stored value keeps that
        // value: moving through records must not turn a Null date into today, a Null number
        // or rating into 0, nor carry the previous record's choice into this one.
        if (l.tipo != TipoLegame::Id && l.tipo != TipoLegame::Kinder &&
            f.MostraMemorizzato(indice, l))
            continue;
        switch (l.tipo) {
        case TipoLegame::Id:
            break;
        case TipoLegame::Casella: {
            const CasellaTesto* casella = f.Casella(indice, l.casella);
            const QString testo = casella->Text();
            try {
                out.push_back({l.colonna, ValoreDaTesto(testo, tipoColonna(indice, l.colonna)),
                               l.tollerante});
            } catch (const dao::DaoError& e) {
                if (!l.tollerante)
                    throw SalvataggioRifiutato(l.colonna, testo, e.Number(), e.Description());
            }
            break;
        }
        case TipoLegame::Spunta:
            out.push_back(
                {l.colonna, f.Spunta(l.controllo)->checkState() == Qt::Checked, l.tollerante});
            break;
        case TipoLegame::Valutazione:
            out.push_back({l.colonna, f.Cursore(l.controllo)->value(), l.tollerante});
            break;
        case TipoLegame::Supporto: {
            const auto& bottoni = f.Gruppo(l.controllo);
            QString codice = l.codiceRipiego;
            for (const CodiceBottone& c : l.codici)
                if (bottoni[static_cast<size_t>(c.bottone)]->isChecked()) {
                    codice = c.codice;
                    break;
                }
            out.push_back({l.colonna, codice, l.tollerante});
            break;
        }
        case TipoLegame::CoppiaVerita:
            out.push_back({l.colonna, f.Gruppo(l.controllo)[0]->isChecked(), l.tollerante});
            break;
        case TipoLegame::Genere: {
            // With no genre chosen the stored genre stays as it is.
            const int g = f.StatoControllo(l);
            if (g >= 0)
                out.push_back({l.colonna, g, l.tollerante});
            break;
        }
        case TipoLegame::Kinder:
            for (ValoreColonna& v : f.KinderCambiati(true))
                out.push_back(std::move(v));
            break;
        }
    }
    return out;
}

void segnala(const SalvataggioRifiutato& r) {
    QString testo;
    if (r.colonna.isEmpty())
        testo = QStringLiteral("Il Record non è stato salvato:\r\n%1").arg(r.descrizione);
    else
        testo = QStringLiteral("Il Record non è stato salvato: il campo \"%1\" non accetta il "
                               "valore \"%2\".\r\n%3")
                    .arg(r.colonna, r.valore, r.descrizione);
    dialogs::MsgBox(testo, dialogs::vbExclamation, QStringLiteral("Attenzione..."));
}

} // namespace

bool frmInserimento::SalvaRecord(int tab) {
    if (tab < 1 || tab > NumeroCollezioni)
        return true;
    dao::Recordset* rs = RecordsetCollezione(tab);
    if (!rs || rs->RecordCount() < 1)
        return true;
    try {
        ScriviRecord(*rs, valoriPagina(*this, tab));
    } catch (const SalvataggioRifiutato& r) {
        segnala(r);
        return false;
    }
    return true;
}

bool frmInserimento::ModificheInSospeso(int tab) {
    if (tab < 1 || tab > NumeroCollezioni || !SalvataggioDifferito())
        return false;
    dao::Recordset* rs = RecordsetCollezione(tab);
    if (!rs || rs->RecordCount() < 1)
        return false; // nothing the save could write into
    try {
        return !valoriPagina(*this, tab).empty();
    } catch (const SalvataggioRifiutato&) {
        return true; // a typed value its column cannot take is an edit all the same
    }
}

bool frmInserimento::LasciaPagina(int tab) {
    if (!ModificheInSospeso(tab))
        return true;
    switch (dialogs::MsgBox(
        QStringLiteral("Il record corrente è stato modificato.\rSalvare le modifiche?"),
        dialogs::vbYesNoCancel | dialogs::vbQuestion | dialogs::vbDefaultButton1,
        QStringLiteral("Attenzione..."))) {
    case dialogs::vbYes:
        return VerificaInSospeso() && SalvaRecord(tab);
    case dialogs::vbNo:
        return true;
    default:
        return false;
    }
}

bool frmInserimento::LasciaPaginaInVista() {
    bool lascia = false;
    EseguiEvento([&] { lascia = LasciaPagina(Tab()); });
    return lascia;
}
