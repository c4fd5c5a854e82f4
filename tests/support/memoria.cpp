/*
 * Measures how far the process's memory rises above a starting point. The pair inizia and picco
 * exists in two forms, one counting through the address sanitizer's hooks and one reading /proc,
 * and PiccoMemoria subtracts the start from the peak. The peak belongs to the whole process, so
 * starting a second measure resets it for the first.
 */
#include "support/memoria.h"

#include <QFile>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

#ifdef VELMORA_ASAN
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void*);
}
#endif

namespace testenv {

namespace {

#ifdef VELMORA_ASAN
std::atomic<qint64> g_inUso{0};
std::atomic<qint64> g_picco{0};

void allocato(const volatile void*, std::size_t n) {
    const qint64 ora = g_inUso += static_cast<qint64>(n);
    qint64 picco = g_picco.load(std::memory_order_relaxed);
    // A failed exchange reloads picco, so with ora 120 and a peak of 100 this stores 120, or gives
    // up if another thread has stored 130 meanwhile.
    while (ora > picco && !g_picco.compare_exchange_weak(picco, ora))
        ;
}

void liberato(const volatile void* p) {
    g_inUso -= static_cast<qint64>(__sanitizer_get_allocated_size(p));
}

// From the first measure on, every allocation of the process is counted.
qint64 inizia() {
    static const int installati = __sanitizer_install_malloc_and_free_hooks(allocato, liberato);
    Q_UNUSED(installati);
    const qint64 ora = g_inUso.load();
    g_picco = ora;
    return ora;
}

qint64 picco() {
    return g_picco.load();
}
#else
// A field of /proc/self/status, in bytes.
qint64 stato(const QByteArray& campo) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line "VmRSS:   1234 kB" is cut to "1234 kB", whose first word times 1024 gives 1263616.
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith(campo + ':'))
            return riga.mid(campo.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

qint64 inizia() {
    // "5" resets the peak resident size to the present one.
    QFile azzera(QStringLiteral("/proc/self/clear_refs"));
    if (azzera.open(QIODevice::WriteOnly))
        azzera.write("5");
    return stato("VmRSS");
}

qint64 picco() {
    return stato("VmHWM");
}
#endif

} // namespace

PiccoMemoria::PiccoMemoria() : m_base(inizia()) {}

qint64 PiccoMemoria::byte() const {
    return picco() - m_base;
}

} // namespace testenv
