#include "exchange/importarecord.h"

#include "core/recordsetcollezione.h"

#include <QHash>

namespace {

constexpr qint64 OgniQuanti = 256; // records between two calls of `continua`

// Puts the collection's recordset back after a rollback: the rows it had added are gone.
void riapri(dao::Database& db, int indice, const QString& tabella, bool haPosizione,
            qint64 segnalibro) {
    try {
        auto rs = db.OpenRecordset(tabella);
        if (haPosizione) {
            try {
                rs->setBookmark(segnalibro);
            } catch (const dao::DaoError&) {
            }
        }
        ImpostaRecordsetCollezione(indice, std::move(rs));
    } catch (const dao::DaoError&) {
        ChiudiRecordsetCollezione(indice);
    }
}

} // namespace

EsitoImport AggiungiRecord(dao::Database& db, int indice,
                           const std::function<bool(RecordImport&)>& prossimo,
                           const std::function<bool()>& continua, ValoreRifiutato rifiutato) {
    EsitoImport esito;
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs) {
        esito.Annullato = true;
        esito.Errore = QStringLiteral("collezione non aperta");
        return esito;
    }
    const QString tabella = rs->Name();
    bool haPosizione = false;
    qint64 segnalibro = 0;
    if (!rs->BOF() && !rs->EOF()) {
        try {
            segnalibro = rs->Bookmark();
            haPosizione = true;
        } catch (const dao::DaoError&) {
        }
    }

    QHash<QString, int> ordinali;
    for (int i = 0; i < rs->FieldCount(); ++i)
        ordinali.insert(rs->Fields(i).Name().toLower(), i);
    auto ordinale = [&](const QString& nome) {
        auto it = ordinali.constFind(nome);
        if (it == ordinali.constEnd())
            it = ordinali.constFind(nome.toLower());
        return it == ordinali.constEnd() ? -1 : it.value();
    };

    try {
        dao::Transaction tx(db);
        RecordImport record;
        qint64 letti = 0;
        while (prossimo(record)) {
            rs->AddNew();
            bool scarta = false;
            for (const auto& [colonna, valore] : record) {
                const int i = ordinale(colonna);
                try {
                    if (i < 0)
                        throw dao::DaoError(dao::err::ItemNotFound, colonna);
                    rs->Fields(i) = valore;
                } catch (const dao::DaoError&) {
                    ++esito.ValoriRifiutati;
                    scarta = rifiutato == ValoreRifiutato::SaltaRecord;
                    if (scarta)
                        break;
                }
            }
            try {
                if (scarta) {
                    rs->CancelUpdate();
                    ++esito.Scartati;
                } else {
                    rs->Update();
                    ++esito.Aggiunti;
                }
            } catch (const dao::DaoError&) {
                if (rs->EditMode() != dao::dbEditNone)
                    rs->CancelUpdate();
                ++esito.Scartati;
            }
            record.clear();
            if (continua && ++letti % OgniQuanti == 0 && !continua()) {
                esito.Annullato = true;
                break;
            }
        }
        if (!esito.Annullato && continua && !continua())
            esito.Annullato = true;
        if (!esito.Annullato)
            tx.Commit();
    } catch (const std::exception& e) {
        esito.Annullato = true;
        esito.Errore = QString::fromUtf8(e.what());
        if (const auto* d = dynamic_cast<const dao::DaoError*>(&e))
            esito.Errore = d->Description();
    }
    if (esito.Annullato) {
        esito.Aggiunti = 0;
        riapri(db, indice, tabella, haPosizione, segnalibro);
    }
    return esito;
}
