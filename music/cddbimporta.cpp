/*
 * Stores a server's entry as songs, one new row per title it names, and gathers the same titles
 * into a block for the CD title cache. Durations, track count and serial number are asked of the
 * drive during the import, so the disc must still be in it. Status lines and the cache block wait
 * until after the commit, so neither tells of rows that were not stored.
 */
#include "music/cddbimporta.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "entry/conversioni.h"
#include "music/cachecdplayer.h"
#include "music/cddb.h"
#include "platform/cdrom.h"

#include <QDate>

#include <optional>

namespace {

// A text longer than its column is cut rather than refused, so one long title does not
// lose the whole disc.
void scriviTesto(dao::Recordset& rs, const QString& colonna, const QString& testo) {
    dao::Field& f = rs.Fields(colonna);
    // A size of 0 means no limit here; with size 50, a title of 60 characters keeps its first 50.
    f = f.Size() > 0 ? testo.left(f.Size()) : testo;
}

} // namespace

void ImportaVoceCDDB(const QString& risposta, const QString& id, const QString& drive,
                     const std::function<void(const QString&)>& statoLinea) {
    if (risposta.isEmpty())
        return;
    const VoceCDDB voce = LeggiVoceCDDB(risposta, id);

    dao::Recordset* rs = RecordsetCollezione(colCanzoni);
    // Stays empty when the recordset is opened here or stands on no record, since there is then no
    // position to return to.
    std::optional<qint64> segno;
    if (!rs) {
        ImpostaRecordsetCollezione(colCanzoni,
                                   DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni)));
        rs = RecordsetCollezione(colCanzoni);
    } else if (!rs->BOF() && !rs->EOF()) {
        segno = rs->Bookmark();
    }

    const qint16 n = cdrom::NumeroTracce(drive);
    const QString nota = QStringLiteral("Categoria CDDB = ") + voce.Categoria +
                         QStringLiteral("\r\n") + QStringLiteral("Durata Album = ") +
                         FormattaDurata(QString::number(cdrom::DurataDisco(drive))) +
                         QStringLiteral("\r\n") + QStringLiteral("Numero Brani = ") +
                         QString::number(n);
    const QDateTime oggi = Oggi();

    CacheCdPlayer::Blocco blocco{cdrom::NumeroSerieVolume(drive), voce.Artista, voce.Album, n, {}};
    {
        // The inner block ends the transaction before the status lines; an exception in any row
        // leaves it before Commit.
        dao::Transaction tx(DatabaseCorrente);
        for (const auto& [indice, titolo] : voce.Titoli) {
            rs->AddNew();
            scriviTesto(*rs, QStringLiteral("titolo"), titolo);
            // Titles count from 0 but the drive's tracks from 1, so index 0 asks for track 1.
            rs->Fields(QStringLiteral("durata")) =
                cdrom::DurataTraccia(drive, static_cast<qint16>(indice + 1));
            scriviTesto(*rs, QStringLiteral("artista"), voce.Artista);
            scriviTesto(*rs, QStringLiteral("album"), voce.Album);
            rs->Fields(QStringLiteral("autore")) = QString();
            rs->Fields(QStringLiteral("anno")) = oggi.date().year();
            scriviTesto(*rs, QStringLiteral("note"), nota);
            rs->Fields(QStringLiteral("filemp3")) = QString();
            rs->Fields(QStringLiteral("supporto")) = CodiceSupporto::CD;
            rs->Fields(QStringLiteral("giudizio")) = 6;
            rs->Fields(QStringLiteral("genere")) = 7;
            rs->Fields(QStringLiteral("data_inserimento")) = oggi;
            rs->Update();
            blocco.Titoli.emplace_back(indice, titolo);
        }
        tx.Commit();
    }
    for (const auto& [indice, titolo] : blocco.Titoli)
        if (statoLinea)
            statoLinea(QStringLiteral("Aggiunta Track n°%1 - ").arg(indice + 1) + titolo);

    const bool cache = ValoreNumerico(LeggiImpostazione(ChiaveStoreCddbToCDPlayer)) == 1;
    // An entry with neither a disc title nor a track title adds no block.
    if (cache && (voce.HaTitolo || !blocco.Titoli.empty()))
        CacheCdPlayer::Accoda(blocco);

    try {
        // A missing position takes the same way as a bookmark that is refused: to the first
        // record. If that fails too, the error is dropped, because the songs are already stored.
        if (!segno)
            throw std::runtime_error("nessuna posizione");
        rs->setBookmark(*segno);
    } catch (const std::exception&) {
        try {
            rs->MoveFirst();
        } catch (const std::exception&) {
        }
    }
}
