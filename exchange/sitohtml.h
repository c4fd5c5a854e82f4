#pragma once
// The multi-page HTML site of a collection or of a search result: an index file at the
// chosen path, one page per record (1.htm, 2.htm, ...) beside it, optional buttons to move
// between pages, and copies of the records' pictures.

#include "exchange/esportazione.h"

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
};

// Whether the index's file name is that of one of the n pages ("1.htm" .. "n.htm", in any
// letter case): writing it would overwrite that record's page, or the page the index.
bool IndiceComePagina(const QString& fileIndice, qint64 pagine);

// Writes the site of every record of the set and leaves the set on the record it was on.
// A picture that cannot be copied is passed over (its page still names it). An index named
// like one of the pages writes nothing (NomeIndiceOccupato). The names of the files the site
// is made of are listed beside the index (ElencoSito) once it is complete. Given a list, it
// gets the pictures the pages name that are files of the user's kept in the folder at the
// user's answer: no part of the site, so never published.
EsitoEsportazione EsportaSitoHtml(const SitoHtml& sito, dao::Recordset& rs,
                                  QStringList* immaginiNonDelSito = nullptr);

// The hidden list, in a site's folder, of the files its last export wrote there (index,
// pages, pictures): a site usually shares its folder with the user's own files, and
// publishing, now or in a later run, sends the listed files and nothing else.
inline const QString NomeElencoSito = QStringLiteral(".velmora-sito");
// The file names listed for the folder, each once, in name order; only plain names of files
// directly in it (no folders, no hidden names). Nothing when the folder holds no list.
std::optional<QStringList> ElencoSito(const QString& cartella);
// Lists those names for the folder; false when the list could not be written.
bool ScriviElencoSito(const QString& cartella, const QStringList& nomi);
