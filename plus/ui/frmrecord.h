#pragma once
// The record window of a collection: built from the collection's fields, it shows one
// record at a time, read-only until the user adds or edits.

#include "plus/ui/finestracampi.h"

class frmRecord : public FinestraCampi {
    Q_OBJECT
public:
    explicit frmRecord(QWidget* parent = nullptr);
    qint32 CurrRecord = 0;
    qint32 CurrTabella = -1;
};
