#pragma once
// The address book exported by Windows as text: a header of column names separated by ";",
// then one contact per line; a contact whose note holds line breaks spans several lines.

#include "exchange/importarecord.h"
#include "exchange/importarighe.h"

#include <QDateTime>

#include <array>

class LettoreRubrica {
public:
    LettoreRubrica(SorgenteRighe& righe, const QDateTime& oggi);
    // Reads the header; false when it holds no ";" (not an address-book file).
    bool Intestazione();
    // The next contact as an address-book record; false at the end of the file or at the
    // first empty line.
    bool Prossimo(RecordImport& record);
    // Whether some contact was too short for a column the header names.
    bool Incompleto() const { return m_incompleto; }

private:
    SorgenteRighe& m_righe;
    QDateTime m_oggi;
    qint32 m_separatoriIntestazione = 0;
    std::array<int, 12> m_posizioni{}; // column of each known name, -1 when absent
    bool m_incompleto = false;
};
