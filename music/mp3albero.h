#pragma once
// The songs as a tree of artists, albums and titles: which nodes the rows give, in order.

#include "platform/dao.h"

#include <QString>

#include <vector>

struct RigaAlbero {
    QString artista, album, titolo;
    qint32 id = 0;
};

// One node: its level (0 artist, 1 album, 2 title), text, its key and its parent's key
// (empty for an artist), and for a title the song's id.
struct NodoAlbero {
    int livello = 0;
    QString testo, chiave, chiavePadre;
    qint32 id = 0;
};

// The songs of the database by artist, album, title and id, compared without regard to case.
std::vector<RigaAlbero> RigheAlbero(dao::Database& db);

// One artist node per artist, one album node per album of an artist and one title node per
// song; a song whose artist, album and title are all those of an earlier one gets no node.
// Keys join the values with a character that text does not hold, so "XY"+"Z" and "X"+"YZ"
// stay apart.
std::vector<NodoAlbero> NodiAlbero(const std::vector<RigaAlbero>& righe);
