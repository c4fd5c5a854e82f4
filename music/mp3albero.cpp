/*
 * Reads the songs in sorted order and turns them into a flat list of nodes. Each parent comes
 * before its children, so a tree can be filled in one pass.
 */
#include "music/mp3albero.h"

#include "core/collezioni.h"

#include <QSet>

std::vector<RigaAlbero> RigheAlbero(dao::Database& db) {
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT artista, album, titolo, id FROM %1 ORDER BY artista, album, "
                       "titolo, id")
            .arg(dao::QuoteName(NomeCollezione(colCanzoni))));
    std::vector<RigaAlbero> righe;
    while (rs->RecordCount() > 0 && !rs->EOF()) {
        righe.push_back({rs->Fields(0).Value().toString(), rs->Fields(1).Value().toString(),
                         rs->Fields(2).Value().toString(), rs->Fields(3).Value().toInt()});
        rs->MoveNext();
    }
    rs->Close();
    return righe;
}

std::vector<NodoAlbero> NodiAlbero(const std::vector<RigaAlbero>& righe) {
    const QChar separatore(0);
    std::vector<NodoAlbero> nodi;
    QSet<QString> chiavi;
    for (const RigaAlbero& r : righe) {
        // The leading "A" keeps the key of an empty artist from being empty, which is the parent
        // key that marks the top level. Artist "X" with album "Y" gives "AX" and then "AX", the
        // separator and "Y".
        const QString artista = QStringLiteral("A") + r.artista;
        const QString album = artista + separatore + r.album;
        const QString titolo = album + separatore + r.titolo;
        if (!chiavi.contains(artista)) {
            chiavi.insert(artista);
            nodi.push_back({0, r.artista, artista, QString(), 0});
        }
        if (!chiavi.contains(album)) {
            chiavi.insert(album);
            nodi.push_back({1, r.album, album, artista, 0});
        }
        if (!chiavi.contains(titolo)) {
            chiavi.insert(titolo);
            // Only title nodes carry a song id; when several rows share a key, it is the first
            // row's.
            nodi.push_back({2, r.titolo, titolo, album, r.id});
        }
    }
    return nodi;
}
