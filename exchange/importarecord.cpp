/*
 * Stores imported records through a collection's shared recordset and keeps the account of what
 * was refused. AggiungiRecord pulls records from a callback, writes each column in the order given
 * and lets the transaction decide the outcome: committed at the end, or rolled back when the
 * import is stopped or fails. After a rollback the table is opened again and takes the place of
 * the shared recordset. Resoconto counts every case but keeps only the first few for display, so
 * its totals and its list can differ in size.
 */
#include "exchange/importarecord.h"

#include "core/recordsetcollezione.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

constexpr qint64 OgniQuanti = 256; // records between two calls of `continua`

// Puts the collection's recordset back after a rollback: the rows it had added are gone.
void riapri(dao::Database& db, int indice, const QString& tabella, bool haPosizione,
            qint64 segnalibro) {
    try {
        auto rs = db.OpenRecordset(tabella);
        // A bookmark that can no longer be reached costs only the position. Failing to open the
        // table is worse and closes the collection.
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

void Resoconto::Annota(Scarto s) {
    // The count rises even when the list is full, which is how the summary knows how many cases it
    // does not show.
    ++m_conti[static_cast<size_t>(s.Perche)];
    if (m_primi.size() < Mostrati)
        m_primi.push_back(std::move(s));
}

void Resoconto::Unisci(const Resoconto& altro) {
    for (size_t i = 0; i < m_conti.size(); ++i)
        m_conti[i] += altro.m_conti[i];
    std::vector<Scarto> tutti;
    // The merge needs both lists sorted by line: 2 and 9 joined with 4 give 2, 4, 9. On equal
    // lines this account's case comes first. Since each side holds its own earliest cases, cutting
    // the result still leaves the earliest of both.
    std::merge(m_primi.begin(), m_primi.end(), altro.m_primi.begin(), altro.m_primi.end(),
               std::back_inserter(tutti),
               [](const Scarto& a, const Scarto& b) { return a.Riga < b.Riga; });
    if (tutti.size() > Mostrati)
        tutti.resize(Mostrati);
    m_primi = std::move(tutti);
}

qint64 Resoconto::Totale() const {
    qint64 n = 0;
    for (const qint64 c : m_conti)
        n += c;
    return n;
}

QString Resoconto::Importati(qint64 aggiunti) {
    return aggiunti == 1 ? QStringLiteral("Importato 1 record.")
                         : QStringLiteral("Importati %1 record.").arg(aggiunti);
}

QString Resoconto::Riepilogo(qint64 aggiunti, const std::function<QString(qint64)>& luogo) const {
    // An import with nothing to report gives an empty text, without even the count of stored
    // records.
    if (Vuoto())
        return {};
    const QString a_capo = QStringLiteral("\r\n");
    QString testo = Importati(aggiunti);
    const struct {
        Scarto::Tipo tipo;
        const char* voce;
    } voci[] = {
        {Scarto::ValoreRifiutato, "Valori rifiutati (lasciati al valore predefinito): %1"},
        {Scarto::ValoreMancante, "Valori mancanti nella riga (lasciati al valore predefinito): %1"},
        {Scarto::RecordScartato, "Record non inseriti: %1"},
        {Scarto::Saltato, "Non importati: %1"},
    };
    for (const auto& v : voci)
        if (Conta(v.tipo) > 0)
            testo += a_capo + QString::fromUtf8(v.voce).arg(Conta(v.tipo));
    testo += a_capo;
    for (const Scarto& s : m_primi) {
        // A case with its own text is shown as it stands; for the others the line is built from
        // place, column and kind.
        QString riga = s.Testo;
        if (riga.isEmpty()) {
            riga = luogo ? luogo(s.Riga) : QStringLiteral("Riga %1").arg(s.Riga);
            if (!s.Colonna.isEmpty())
                riga += QStringLiteral(", colonna ") + s.Colonna;
            switch (s.Perche) {
            case Scarto::ValoreRifiutato:
                riga += QStringLiteral(": valore rifiutato");
                break;
            case Scarto::ValoreMancante:
                riga += QStringLiteral(": valore mancante");
                break;
            case Scarto::RecordScartato:
                riga += QStringLiteral(": record non inserito");
                break;
            case Scarto::Saltato:
                riga += QStringLiteral(": non importata");
                break;
            }
        }
        testo += a_capo + riga;
    }
    // With 12 cases noted and 5 listed, the last line reads "... e altri 7".
    const qint64 altri = Totale() - static_cast<qint64>(m_primi.size());
    if (altri > 0)
        testo += a_capo + QStringLiteral("... e altri %1").arg(altri);
    return testo;
}

EsitoImport AggiungiRecord(dao::Database& db, int indice,
                           const std::function<bool(RecordImport&)>& prossimo,
                           const std::function<bool()>& continua, ValoreRifiutato rifiutato,
                           const std::function<qint64()>& riga) {
    EsitoImport esito;
    dao::Recordset* rs = RecordsetCollezione(indice);
    // Returns before any transaction begins, so there is nothing to roll back or open again.
    if (!rs) {
        esito.Annullato = true;
        esito.Errore = QStringLiteral("collezione non aperta");
        return esito;
    }
    // Name and bookmark are taken before the first AddNew, because reopening after a rollback
    // needs both.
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
    // Keys are in lower case, so column names match whatever their case.
    for (int i = 0; i < rs->FieldCount(); ++i)
        ordinali.insert(rs->Fields(i).Name().toLower(), i);
    // Records of one import name their columns in the same order: each place remembers the
    // last name seen there and its ordinal.
    std::vector<std::pair<QString, int>> perPosto;
    auto ordinale = [&](size_t posto, const QString& nome) {
        // The name is compared as well as the place, so a record with its columns in another order
        // is still looked up correctly. An unknown name is remembered too, as -1.
        if (posto < perPosto.size() && perPosto[posto].first == nome)
            return perPosto[posto].second;
        auto it = ordinali.constFind(nome);
        if (it == ordinali.constEnd())
            it = ordinali.constFind(nome.toLower());
        const int i = it == ordinali.constEnd() ? -1 : it.value();
        if (posto >= perPosto.size())
            perPosto.resize(posto + 1);
        perPosto[posto] = {nome, i};
        return i;
    };

    try {
        // The transaction lives inside the try block, so on every path it has ended before the
        // recordset is opened again below.
        dao::Transaction tx(db);
        RecordImport record;
        qint64 letti = 0;
        // The counter rises only after a record is dealt with, so the one in hand is letti + 1.
        auto dove = [&] { return riga ? riga() : letti + 1; };
        while (prossimo(record)) {
            rs->AddNew();
            bool scarta = false;
            for (size_t posto = 0; posto < record.size(); ++posto) {
                const auto& [colonna, valore] = record[posto];
                const int i = ordinale(posto, colonna);
                try {
                    // An unknown column is raised as a dao error so that it follows the same path
                    // as a refused value.
                    if (i < 0)
                        throw dao::DaoError(dao::err::ItemNotFound, colonna);
                    rs->Fields(i) = valore;
                } catch (const dao::DaoError&) {
                    // With SaltaRecord the first refusal ends the columns and the new record is
                    // cancelled below. With SaltaValore the loop goes on and the record can still
                    // be stored.
                    scarta = rifiutato == ValoreRifiutato::SaltaRecord;
                    esito.Scarti.Annota({scarta ? Scarto::RecordScartato : Scarto::ValoreRifiutato,
                                         dove(),
                                         colonna,
                                         {}});
                    if (scarta)
                        break;
                }
            }
            try {
                if (scarta) {
                    rs->CancelUpdate();
                } else {
                    rs->Update();
                    ++esito.Aggiunti;
                }
            } catch (const dao::DaoError&) {
                // The failed record is cancelled only if its edit is still open, so that the next
                // AddNew does not find it pending.
                if (rs->EditMode() != dao::dbEditNone)
                    rs->CancelUpdate();
                esito.Scarti.Annota({Scarto::RecordScartato, dove(), {}, {}});
            }
            // Emptied so that a callback that appends its columns does not add them to those of
            // the record before.
            record.clear();
            ++letti;
            // Asked after records 256, 512 and so on, when no edit is pending.
            if (continua && letti % OgniQuanti == 0 && !continua()) {
                esito.Annullato = true;
                break;
            }
        }
        // The last question comes before the commit, so even an import of ten records can still be
        // stopped.
        if (!esito.Annullato && continua && !continua())
            esito.Annullato = true;
        if (!esito.Annullato)
            tx.Commit();
    } catch (const std::exception& e) {
        // Failures of the callbacks and of the commit end here too, not only those of the
        // recordset. A dao error gives its description in place of the general text.
        esito.Annullato = true;
        esito.Errore = QString::fromUtf8(e.what());
        if (const auto* d = dynamic_cast<const dao::DaoError*>(&e))
            esito.Errore = d->Description();
    }
    if (esito.Annullato) {
        // The rows counted so far went with the rollback; the notes on refused values stay in the
        // result.
        esito.Aggiunti = 0;
        riapri(db, indice, tabella, haPosizione, segnalibro);
    }
    return esito;
}
