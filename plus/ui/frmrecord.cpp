#include "plus/ui/frmrecord.h"

frmRecord::frmRecord(QWidget* parent) : FinestraCampi(QStringLiteral("frmRecord"), parent) {
    ModoConsultazione = true;
    resize(640, 480);
}
