#pragma once
// The separator template the collection and search exports write before each record:
// "%R" the record number, "%T" the total, "%D" the insertion date, "%tab" a tab (text
// only) and "%N" a line break. Placeholders match with case; other text stays as written.

#include <QString>

// For the text and RTF exports: "%N" becomes CR LF.
QString SostituisciSegnapostiTesto(const QString& modello, const QString& data, qint32 numero,
                                   qint32 totale);
// For the HTML table exports: "%N" becomes "<br>" and "%tab" stays as written.
QString SostituisciSegnapostiHtml(const QString& modello, const QString& data, qint32 numero,
                                  qint32 totale);
