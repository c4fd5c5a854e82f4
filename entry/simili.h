#pragma once
// Lookups of the records that share a value with the one on screen (the other films of a
// director, the stamps of a country, ...), as the entry window's find-similar pictures list
// them in the related-records window.

#include "platform/dao.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// The find-similar pictures of the entry window.
enum class ImmagineSimili {
    PLAYlist,
    Film,
    Giochi,
    Cartoline,
    Monete,
    Bolli,
    Telefono,
    Rubrica,
    LibriPLS,
    Immagini,
    Fumetti,
};

// What a picture searches and lists.
struct RicercaSimili {
    int collezione;      // IndiceCollezione
    int casella;         // the page's text box whose text is searched for
    QString colonna;     // the column compared with it
    QStringList colonne; // the listed columns, in list order
    int frame;           // the related-records window's frame to show; -1 for none
};

// The search of a picture; `indice` picks the member of a picture array (artist or album,
// author or series, character, artist or writer; any higher index takes the last).
const RicercaSimili& RicercaPerImmagine(ImmagineSimili immagine, int indice = 0);

// One column equal to a value. The value is bound, never written into SQL; texts compare
// without regard to case, and an empty text matches empty texts but not Null.
struct CriterioSimili {
    QString colonna;
    QString valore;
};

// The related-records list: one column per listed column, captioned with its name; one row
// per matching record, a text per column.
struct DatiSimili {
    QStringList colonne;
    std::vector<QStringList> righe;
    int frame = -1;
};

// The rows of every record of the recordset that meets the criterion, in the recordset's
// order. It moves the recordset (callers pass a clone). Engine errors (a listed column the
// table lacks) reach the caller.
std::vector<QStringList> CercaSimili(dao::Recordset& rs, const CriterioSimili& criterio,
                                     const QStringList& colonne);

// A stored value as the list shows it: Null as "", numbers with the user's decimal
// separator and no grouping, dates in the short form, texts as stored.
QString TestoSimile(const QVariant& valore);
