/*
 * Keeps one shared recordset per collection in a slot found by index, and writes records through
 * it. ApriRecordsetCollezione fills a slot on first use; ScriviSubito looks the slot up again and
 * does nothing while it is empty. ScriviRecord and ScriviSubito both go through Edit, field
 * assignments and Update, the first stopping at an error it may not ignore, the second carrying
 * on.
 */
#include "entry/archivio.h"

#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/conversioni.h"

dao::Recordset& ApriRecordsetCollezione(int indice, const QString& nomeTabella) {
    if (dao::Recordset* rs = RecordsetCollezione(indice))
        return *rs;
    // The slot keeps the recordset, so it is read back from there; a slot still empty afterwards
    // becomes a TableNotFound error.
    ImpostaRecordsetCollezione(indice, DatabaseCorrente.OpenRecordset(nomeTabella));
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs)
        throw dao::DaoError(dao::err::TableNotFound, nomeTabella);
    return *rs;
}

int ContaRecordCollezione(const QString& nomeTabella) {
    return static_cast<int>(DatabaseCorrente.CountRows(nomeTabella));
}

// The base class reads descrizione_ before the last member moves from it, because bases are
// initialised first.
SalvataggioRifiutato::SalvataggioRifiutato(QString colonna_, QString valore_, int numero_,
                                           QString descrizione_)
    : std::runtime_error(descrizione_.toStdString()), colonna(std::move(colonna_)),
      valore(std::move(valore_)), numero(numero_), descrizione(std::move(descrizione_)) {}

namespace {

// Swallows its own errors, so the refusal that led here is the one ScriviRecord reports.
void annulla(dao::Recordset& rs) {
    try {
        if (rs.EditMode() != dao::dbEditNone)
            rs.CancelUpdate();
    } catch (const dao::DaoError&) {
    }
}

} // namespace

void ScriviRecord(dao::Recordset& rs, const std::vector<ValoreColonna>& valori) {
    try {
        rs.Edit();
    } catch (const dao::DaoError& e) {
        annulla(rs);
        throw SalvataggioRifiutato({}, {}, e.Number(), e.Description());
    }
    for (const ValoreColonna& c : valori) {
        try {
            rs.Fields(c.colonna) = c.valore;
        } catch (const dao::DaoError& e) {
            // Skipping keeps the edit open, so the remaining columns still reach Update.
            if (c.tollerante)
                continue;
            annulla(rs);
            throw SalvataggioRifiutato(c.colonna, TestoCampo(c.valore), e.Number(),
                                       e.Description());
        }
    }
    try {
        rs.Update();
    } catch (const dao::DaoError& e) {
        annulla(rs);
        throw SalvataggioRifiutato({}, {}, e.Number(), e.Description());
    }
}

void ScriviSubito(int indice, const std::vector<ValoreColonna>& valori) {
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs)
        return;
    try {
        rs->Edit();
    } catch (const dao::DaoError&) {
    }
    for (const ValoreColonna& c : valori) {
        try {
            rs->Fields(c.colonna) = c.valore;
        } catch (const dao::DaoError&) {
        }
    }
    try {
        rs->Update();
    } catch (const dao::DaoError&) {
        annulla(*rs);
    }
}

bool SalvataggioDifferito() {
    return LeggiImpostazione(SezioneUtente(), QStringLiteral("SaveAlways"), QStringLiteral("no")) ==
           QLatin1String("no");
}
