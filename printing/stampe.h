#pragma once
// The prints of one record, of a whole collection and of a search result: one record per
// page, framed, one line per field with the field name and its wrapped value, optionally
// the record's picture and a footer with the record's number.

#include "platform/dao.h"
#include "platform/printer/printer.h"
#include "printing/stampa.h"

#include <QString>
#include <QStringList>

struct CaratteriStampa {
    printer::Carattere Campi = CarattereCampiPredefinito();
    printer::Carattere Valori = CarattereValoriPredefinito();
};

enum class EsitoStampa {
    Ok,
    NessunRecord,      // nothing to print: nothing was sent to the printer
    NessunaStampante,  // no printer and no file to print to
    ErroreStampante,   // the job was dropped
    ImmagineNonValida, // a picture that cannot be read: the job was dropped
    ErroreDati         // the records could not be read: the job was dropped
};

struct RisultatoStampa {
    EsitoStampa Esito = EsitoStampa::Ok;
    QString Dettaglio; // the picture's path, or the reading error
    // Pictures whose file exists but cannot be read (a WMF, a damaged file): each page
    // prints the path in their place and the job goes on. Each path once, in page order.
    QStringList ImmaginiOmesse;
};

// The message a failed print shows, or the one that names the pictures left out of a print
// that went through ("" for a print that went through whole).
QString MessaggioStampa(const RisultatoStampa& risultato);

// Every record of a collection (indice 1..12), one page each, `copie` times. The recordset
// is back on its record afterwards, whatever happened; a failure drops the whole job.
RisultatoStampa StampaCollezione(printer::Superficie& superficie, dao::Recordset& rs, int indice,
                                 int copie, const CaratteriStampa& caratteri);
// Every record of a search result; indice is the searched collection, or 0 when unknown
// (the genre is then printed as its number). No result or an empty one prints nothing.
RisultatoStampa StampaRicerca(printer::Superficie& superficie, dao::Recordset* rs, int indice,
                              int copie, const CaratteriStampa& caratteri);
// The current record, once per copy, without footer.
RisultatoStampa StampaRecord(printer::Superficie& superficie, dao::Recordset& rs, int indice,
                             int copie, const CaratteriStampa& caratteri);
