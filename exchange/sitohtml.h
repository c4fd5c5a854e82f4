#pragma once
// The multi-page HTML site of a collection or of a search result: an index file at the
// chosen path, one page per record (1.htm, 2.htm, ...) beside it, optional buttons to move
// between pages, and copies of the records' pictures.

#include "exchange/esportazione.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The script that checks a typed record number (head true), or the form with the
// previous/next buttons and the "go to record" box (head false), for the page corrente of
// the pages basso..alto. Both begin and end with a line break.
QString ScriviPulsantiHtml(qint32 alto, qint32 basso, qint32 corrente, bool testa);

struct SitoHtml {
    AmbitoEsportazione Ambito = AmbitoEsportazione::Collezione; // or Ricerca
    int Indice = 0;                                             // the collection, for genre words
    QString NomeCollezione;                                     // heading of a collection's index
    QString FileIndice;    // the chosen path; the pages go in its folder
    bool Pulsanti = false; // navigation on every page
    // A page of that path is already there: true replaces it, false skips the record
    // (no page, no index row; the next record keeps its own number).
    std::function<bool(const QString& pagina)> SovrascriviPagina;
    // A picture of that name is already in the site's folder: true copies over it.
    std::function<bool(const QString& destinazione)> SovrascriviImmagine;
    // Told after each block of a record's picture copied into the folder (a large picture
    // takes a while), with the bytes copied and those the picture held when opened.
    std::function<void(const QString& destinazione, qint64 copiati, qint64 totale)> CopiaInCorso;
};

// Whether the index's file name is that of one of the n pages ("1.htm" .. "n.htm", in any
// letter case): writing it would overwrite that record's page, or the page the index.
bool IndiceComePagina(const QString& fileIndice, qint64 pagine);

// Writes the site of every record of the set and leaves the set on the record it was on.
// A picture that cannot be copied is passed over (its page still names it). An index named
// like one of the pages writes nothing (NomeIndiceOccupato). The files the site is made of
// are listed beside the index (ElencoSito) once it is complete; a list that cannot be written
// is ErroreScritturaElencoSito, and leaves the site unpublishable. Given a list, it gets the
// pictures the pages name that are files of the user's kept in the folder at the user's
// answer: no part of the site, so never published. Given `immaginiCambiate`, it gets the
// pictures whose file grew or was cut while it was copied: no part of the site either (a
// cut one is not kept; a grown one holds what its file held when opened).
EsitoEsportazione EsportaSitoHtml(const SitoHtml& sito, dao::Recordset& rs,
                                  QStringList* immaginiNonDelSito = nullptr,
                                  QStringList* immaginiCambiate = nullptr);

// The hidden list, in a site's folder, of the files its last export wrote there (index,
// pages, pictures) with each one's size and checksum as written: a site usually shares its
// folder with the user's own files, and publishing, now or in a later run, sends the listed
// files, as they were written, and nothing else.
inline const QString NomeElencoSito = QStringLiteral(".velmora-sito");
// The largest site an export writes: a collection of a million records, each with its page
// and a picture of its own, and the index.
inline constexpr qint64 MassimoRecordSito = 1'000'000;
inline constexpr qint64 MassimoFileSito = 2 * MassimoRecordSito + 1;
// The longest name a file of the site can have: the most a Linux file system takes (a
// picture keeps its own name, the index the one the user chose; a page is at most
// "1000000.htm").
inline constexpr qint64 MassimoNomeFileSito = 255;
// The longest line of a site's list: the size (any 64-bit one, up to 19 digits), a tab, the
// 64 hex digits of the checksum, a tab, the name's UTF-8, the line end.
inline constexpr qint64 MassimaRigaElencoSito = 19 + 1 + 64 + 1 + MassimoNomeFileSito + 1;
// So a list holds at most MassimoFileSito lines after its first (shorter than any of them),
// some 680 MB: a larger one, one of more lines, or one that is no regular file, is no list of
// ours and is never read; the export reports a list it could not keep within it.
inline constexpr qint64 MassimoElencoSito = (MassimoFileSito + 1) * MassimaRigaElencoSito;

struct VoceElencoSito {
    QString Nome;
    qint64 Dimensione = -1; // -1: not known (the file was missing when listed)
    QByteArray Impronta;    // SHA-256 of its bytes; empty when not known
};
// The entries listed for the folder, each name once (its first line), in name order; only
// plain names of files directly in it (no folders, no hidden names, none longer than
// MassimoNomeFileSito). The list is read a line at a time, so only its entries are held.
// Nothing when the folder holds no list, a list that is no regular file, is larger than
// MassimoElencoSito or has more than MassimoFileSito lines after its first, one that changed
// while it was read, or a list of an earlier version of the program, which kept no
// checksums: that site is exported again before it can be published.
std::optional<QList<VoceElencoSito>> VociElencoSito(const QString& cartella);
// The names of those entries.
std::optional<QStringList> ElencoSito(const QString& cartella);
// Lists the entries for the folder (leaving out names VociElencoSito would not read), a piece
// at a time; false when the list could not be written, or would hold more than
// MassimoFileSito entries: an existing list then stays as it was.
bool ScriviVociElencoSito(const QString& cartella, const QList<VoceElencoSito>& voci);
// Lists those names with each file's size and checksum as it is now.
bool ScriviElencoSito(const QString& cartella, const QStringList& nomi);

// The size and SHA-256 of what the device holds from its position, read a block at a time
// no further than its size now (`traBlocchi` is called between blocks); nothing when it could
// not be read or grew or was cut meanwhile.
std::optional<VoceElencoSito> ImprontaContenuto(QIODevice& sorgente,
                                                const std::function<void()>& traBlocchi = {});
// The same for a file, read only when it is a regular file.
std::optional<VoceElencoSito> ImprontaFile(const QString& percorso);
