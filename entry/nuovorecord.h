#pragma once
// New records of the twelve collections and the values they start with.

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

struct ValoreColonna {
    QString colonna;
    QVariant valore;
    bool tollerante = false; // a table may lack the column: a failure is passed over
};

// The starting value of every column of a new record (all but "id"), in table order;
// empty outside 1..12.
std::vector<ValoreColonna> ValoriPredefiniti(int indice);

// Appends a record with the collection's starting values to its open recordset and makes
// it current (the last row). Nothing happens outside 1..12. Errors of the engine reach
// the caller, with the pending addition cancelled.
void NuovoRecord(int indice);
