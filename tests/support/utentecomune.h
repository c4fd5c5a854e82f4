#pragma once
// While it lives the process reads and writes only where an ordinary user may: root reads
// any file and writes into any folder whatever their modes, so as root the process acts as
// the user "nobody" meanwhile (the folders it needs must then be open to others).

#include <cstdlib>

#include <unistd.h>

namespace testenv {

class ComeUtenteComune {
public:
    ComeUtenteComune() {
        if (::geteuid() == 0)
            m_root = ::seteuid(65534) == 0;
    }
    ~ComeUtenteComune() {
        if (m_root && ::seteuid(0) != 0)
            std::abort();
    }
    ComeUtenteComune(const ComeUtenteComune&) = delete;
    ComeUtenteComune& operator=(const ComeUtenteComune&) = delete;
    bool Riuscito() const { return ::geteuid() != 0; }

private:
    bool m_root = false;
};

} // namespace testenv
