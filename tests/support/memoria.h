#pragma once
// The most memory the process held at once while a piece of work ran: under the address
// sanitizer, the heap bytes allocated and not yet freed, counted on each allocation (its
// quarantine of freed blocks would blur the resident size); otherwise the peak resident
// size, reset when the measure starts.

#include <QtGlobal>

namespace testenv {

class PiccoMemoria {
public:
    PiccoMemoria(); // the measure starts
    // Bytes above what was held when the measure started.
    qint64 byte() const;

private:
    qint64 m_base;
};

} // namespace testenv
