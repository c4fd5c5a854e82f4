// velmora-scan: the one process of the suite that loads SANE's backends. The programs start
// it for one list of devices or one scan, so a backend that hangs, or cancels its reader
// thread while that thread holds a lock of the C library, takes only this short-lived
// process with it. Results go to standard output as records (scannerprotocollo.h); whatever
// a backend prints goes to standard error. It leads a process group of its own, and should
// the program that started it die, it ends that whole group, so that no process a backend
// forked scans on for nobody.
//
//   velmora-scan elenco
//   velmora-scan acquisisci <device>

#include "platform/scannerprotocollo.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

namespace pr = scanner::protocollo;

int g_canale = -1;
volatile std::sig_atomic_t g_fermato = 0;
SANE_Handle volatile g_dispositivo = nullptr;

// The program has gone or closed the channel: nobody waits for the rest.
[[noreturn]] void senzaAscolto() {
    std::_Exit(pr::kUscitaErrore);
}

void scrivi(iovec* parti, int quante) {
    while (quante > 0) {
        const ssize_t n = writev(g_canale, parti, quante);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            senzaAscolto();
        }
        auto resto = static_cast<size_t>(n);
        while (quante > 0 && resto >= parti->iov_len) {
            resto -= parti->iov_len;
            ++parti;
            --quante;
        }
        if (quante > 0) {
            parti->iov_base = static_cast<char*>(parti->iov_base) + resto;
            parti->iov_len -= resto;
        }
    }
}

void record(char tipo, const void* dati = nullptr, size_t lunghezza = 0) {
    unsigned char testa[pr::kTesta];
    pr::Testa(testa, tipo, static_cast<std::uint32_t>(lunghezza));
    iovec parti[2] = {{testa, sizeof testa}, {const_cast<void*>(dati), lunghezza}};
    scrivi(parti, lunghezza ? 2 : 1);
}

void interi(char tipo, const std::int32_t* valori, int quanti) {
    unsigned char dati[4 * pr::kCampiQuadro];
    for (int i = 0; i < quanti; ++i)
        pr::ScriviIntero(dati + std::ptrdiff_t{4} * i, static_cast<std::uint32_t>(valori[i]));
    record(tipo, dati, std::size_t{4} * std::size_t(quanti));
}

const char* testo(const char* s) {
    return s ? s : "";
}

// The outcome of a failed step: the device's own words, sent before anything that could
// hang (closing a backend may).
int esito(SANE_Status s) {
    const char* parole = sane_strstatus(s);
    const bool annullato = s == SANE_STATUS_CANCELLED || g_fermato;
    record(annullato ? pr::kAnnullato : pr::kErrore, parole, std::strlen(parole));
    return annullato ? pr::kUscitaAnnullato : pr::kUscitaErrore;
}

// A stop asked by the program: the device is told to cancel, as SANE allows from a signal
// handler; a second request ends the helper at once.
void allaRichiestaDiFermarsi(int) {
    if (g_fermato || !g_dispositivo)
        std::_Exit(pr::kUscitaAnnullato);
    g_fermato = 1;
    sane_cancel(g_dispositivo);
}

// The program that started the helper has gone: the helper's group goes with it, the helper
// included.
void allaFineDelProgramma(int) {
    kill(0, SIGKILL);
    std::_Exit(pr::kUscitaErrore);
}

// The program starts the helper as the leader of a new group; started otherwise, it makes
// one. Only as its leader does it end the group when the program dies.
void legaAlProgramma() {
    const pid_t programma = getppid();
    if (getpgrp() != getpid())
        setpgid(0, 0);
    if (getpgrp() != getpid())
        return;
    struct sigaction orfano {};
    orfano.sa_handler = allaFineDelProgramma;
    sigemptyset(&orfano.sa_mask);
    sigaction(SIGHUP, &orfano, nullptr);
    sigset_t segnali;
    sigemptyset(&segnali);
    sigaddset(&segnali, SIGHUP);
    sigaddset(&segnali, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &segnali, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    // Gone before the signal was asked for: nothing would send it.
    if (getppid() != programma)
        allaFineDelProgramma(0);
}

int elenco() {
    SANE_Status s = sane_init(nullptr, nullptr);
    if (s != SANE_STATUS_GOOD)
        return esito(s);
    const SANE_Device** dispositivi = nullptr;
    s = sane_get_devices(&dispositivi, SANE_FALSE);
    if (s != SANE_STATUS_GOOD)
        return esito(s);
    for (const SANE_Device** d = dispositivi; d && *d; ++d) {
        const char* campi[4] = {testo((*d)->name), testo((*d)->vendor), testo((*d)->model),
                                testo((*d)->type)};
        iovec parti[5];
        unsigned char testa[pr::kTesta];
        size_t lunghezza = 0;
        for (int i = 0; i < 4; ++i) {
            parti[i + 1] = {const_cast<char*>(campi[i]), std::strlen(campi[i]) + 1};
            lunghezza += parti[i + 1].iov_len;
        }
        pr::Testa(testa, pr::kDispositivo, static_cast<std::uint32_t>(lunghezza));
        parti[0] = {testa, sizeof testa};
        scrivi(parti, 5);
    }
    record(pr::kFatto);
    return pr::kUscitaFatto;
}

// A resolution option's value in dots per inch; 0 when the device has no such active option.
double dpiOpzione(SANE_Handle h, const char* nome) {
    SANE_Int numero = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &numero, nullptr) != SANE_STATUS_GOOD)
        return 0;
    for (SANE_Int i = 1; i < numero; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || std::strcmp(d->name, nome) != 0 || !SANE_OPTION_IS_ACTIVE(d->cap) ||
            (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
            d->size < SANE_Int(sizeof(SANE_Word)))
            continue;
        std::vector<SANE_Word> valore(std::size_t(d->size) / sizeof(SANE_Word) + 1);
        if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, valore.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return 0;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(valore[0]) : double(valore[0]);
    }
    return 0;
}

// The resolution the device scans at, in pixels per metre as a bitmap states it (0: the
// device states none), so that the picture prints and shows at the size of what was scanned.
void risoluzione(SANE_Handle h) {
    const double comune = dpiOpzione(h, SANE_NAME_SCAN_RESOLUTION);
    double dpi[2] = {dpiOpzione(h, SANE_NAME_SCAN_X_RESOLUTION),
                     dpiOpzione(h, SANE_NAME_SCAN_Y_RESOLUTION)};
    std::int32_t perMetro[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (dpi[i] <= 0)
            dpi[i] = comune;
        if (dpi[i] > 0 && dpi[i] < 1e6)
            perMetro[i] = static_cast<std::int32_t>(std::lround(dpi[i] / 0.0254));
    }
    interi(pr::kRisoluzione, perMetro, 2);
}

int acquisisci(const char* nome) {
    SANE_Status s = sane_init(nullptr, nullptr);
    if (s != SANE_STATUS_GOOD)
        return esito(s);
    SANE_Handle h = nullptr;
    s = sane_open(nome, &h);
    if (s != SANE_STATUS_GOOD)
        return esito(s);
    g_dispositivo = h;
    risoluzione(h);
    // From the first start on nothing here allocates: a backend that cancels its reader
    // thread (at the end of a frame, or on sane_cancel) may leave the allocator locked.
    static SANE_Byte buffer[64 * 1024];
    for (;;) {
        if (g_fermato) {
            s = SANE_STATUS_CANCELLED;
            break;
        }
        s = sane_start(h);
        if (s != SANE_STATUS_GOOD)
            break;
        SANE_Parameters p{};
        s = sane_get_parameters(h, &p);
        if (s != SANE_STATUS_GOOD)
            break;
        const std::int32_t parametri[pr::kCampiQuadro] = {
            p.format, p.last_frame ? 1 : 0, p.bytes_per_line, p.pixels_per_line, p.lines, p.depth};
        interi(pr::kQuadro, parametri, pr::kCampiQuadro);
        SANE_Int letti = 0;
        while ((s = sane_read(h, buffer, SANE_Int(sizeof buffer), &letti)) == SANE_STATUS_GOOD)
            if (letti > 0)
                record(pr::kDati, buffer, std::size_t(letti));
        if (s != SANE_STATUS_EOF)
            break;
        s = SANE_STATUS_GOOD;
        record(pr::kFineQuadro);
        if (p.last_frame)
            break;
    }
    int codice = pr::kUscitaFatto;
    if (s == SANE_STATUS_GOOD)
        record(pr::kFatto);
    else
        codice = esito(s);
    // The program has its answer; letting the device go may still hang in a backend.
    sane_cancel(h);
    sane_close(h);
    return codice;
}

} // namespace

int main(int argc, char** argv) {
    // The records get their own channel; what a backend prints goes to standard error.
    g_canale = dup(STDOUT_FILENO);
    if (g_canale < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return pr::kUscitaErrore;
    struct sigaction fermati {};
    fermati.sa_handler = allaRichiestaDiFermarsi;
    sigemptyset(&fermati.sa_mask);
    sigaction(SIGTERM, &fermati, nullptr);
    legaAlProgramma();

    int codice = pr::kUscitaUso;
    if (argc == 2 && std::strcmp(argv[1], pr::kElenco) == 0)
        codice = elenco();
    else if (argc == 3 && std::strcmp(argv[1], pr::kAcquisisci) == 0)
        codice = acquisisci(argv[2]);
    else
        std::fprintf(stderr, "uso: velmora-scan %s | %s <periferica>\n", pr::kElenco,
                     pr::kAcquisisci);
    // No exit handlers and no sane_exit: the devices are closed, and what those would free
    // may sit behind a lock that a backend's cancelled thread still holds.
    std::_Exit(codice);
}
