#include "platform/scanner.h"

#include <QByteArray>
#include <QSaveFile>
#include <QtEndian>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace scanner {

namespace {

// SANE is opened for each use and closed after it, so a device plugged in later is seen.
class Sessione {
public:
    Sessione() { m_ok = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
    ~Sessione() {
        if (m_ok)
            sane_exit();
    }
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

QString testo(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

struct Quadro {
    SANE_Parameters p{};
    QByteArray dati;
    int righe() const {
        if (p.bytes_per_line <= 0)
            return 0;
        const int lette = static_cast<int>(dati.size() / p.bytes_per_line);
        return p.lines > 0 ? std::min(p.lines, lette) : lette;
    }
    // One sample scaled to 0..255 (a 1-bit gray sample of 1 is black).
    int campione(int riga, int indice) const {
        const auto* r = reinterpret_cast<const uchar*>(dati.constData()) +
                        static_cast<qsizetype>(riga) * p.bytes_per_line;
        switch (p.depth) {
        case 1: {
            const bool acceso = (r[indice / 8] >> (7 - indice % 8)) & 1;
            if (p.format == SANE_FRAME_GRAY)
                return acceso ? 0 : 255;
            return acceso ? 255 : 0;
        }
        case 16: {
            quint16 v = 0;
            std::memcpy(&v, r + std::ptrdiff_t{2} * indice, 2);
            return v >> 8;
        }
        default:
            return r[indice];
        }
    }
};

// Pixels per metre of a bitmap header.
struct Risoluzione {
    qint32 x = 2835; // 72 dpi, for a device that states none
    qint32 y = 2835;
};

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

// The resolution the device scans at, as a bitmap states it, so that the picture prints and
// shows at the size of what was scanned.
Risoluzione risoluzione(SANE_Handle h) {
    const double comune = dpiOpzione(h, SANE_NAME_SCAN_RESOLUTION);
    double x = dpiOpzione(h, SANE_NAME_SCAN_X_RESOLUTION);
    double y = dpiOpzione(h, SANE_NAME_SCAN_Y_RESOLUTION);
    if (x <= 0)
        x = comune;
    if (y <= 0)
        y = comune;
    const auto perMetro = [](double dpi) { return qint32(std::lround(dpi / 0.0254)); };
    Risoluzione r;
    if (x > 0 && x < 1e6)
        r.x = perMetro(x);
    if (y > 0 && y < 1e6)
        r.y = perMetro(y);
    return r;
}

QByteArray bitmap(int larghezza, int altezza, Risoluzione dpm,
                  const std::function<void(int, int, uchar*)>& rgb) {
    const int riga = (larghezza * 3 + 3) & ~3;
    const quint32 pixel = quint32(riga) * quint32(altezza);
    QByteArray out(54 + qsizetype(pixel), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(larghezza, d + 18);
    qToLittleEndian<qint32>(altezza, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(pixel, d + 34);
    qToLittleEndian<qint32>(dpm.x, d + 38);
    qToLittleEndian<qint32>(dpm.y, d + 42);
    for (int y = 0; y < altezza; ++y) {
        uchar* r = d + 54 + qsizetype(altezza - 1 - y) * riga; // rows go bottom-up
        for (int x = 0; x < larghezza; ++x) {
            uchar c[3];
            rgb(x, y, c);
            const std::ptrdiff_t p = std::ptrdiff_t{3} * x;
            r[p] = c[2];
            r[p + 1] = c[1];
            r[p + 2] = c[0];
        }
    }
    return out;
}

// The frames of one scan as a bitmap; empty when they make no picture.
QByteArray componi(const std::vector<Quadro>& quadri, Risoluzione dpm) {
    if (quadri.empty())
        return {};
    const Quadro& primo = quadri.front();
    const int larghezza = primo.p.pixels_per_line;
    int altezza = primo.righe();
    for (const Quadro& q : quadri)
        altezza = std::min(altezza, q.righe());
    if (larghezza <= 0 || altezza <= 0)
        return {};
    if (primo.p.format == SANE_FRAME_GRAY || primo.p.format == SANE_FRAME_RGB) {
        const bool colore = primo.p.format == SANE_FRAME_RGB;
        return bitmap(larghezza, altezza, dpm, [&](int x, int y, uchar* c) {
            for (int k = 0; k < 3; ++k)
                c[k] = uchar(primo.campione(y, colore ? 3 * x + k : x));
        });
    }
    // One pass per colour: a red, a green and a blue frame.
    const Quadro* canali[3] = {};
    for (const Quadro& q : quadri)
        if (q.p.format >= SANE_FRAME_RED && q.p.format <= SANE_FRAME_BLUE)
            canali[q.p.format - SANE_FRAME_RED] = &q;
    return bitmap(larghezza, altezza, dpm, [&](int x, int y, uchar* c) {
        for (int k = 0; k < 3; ++k)
            c[k] = canali[k] ? uchar(canali[k]->campione(y, x)) : 0;
    });
}

} // namespace

QString Device::label() const {
    const QString nome = (vendor + QChar(' ') + model).trimmed();
    return nome.isEmpty() ? name : nome + QStringLiteral(" (") + name + QChar(')');
}

std::vector<Device> Devices() {
    std::vector<Device> elenco;
    Sessione sane;
    const SANE_Device** dispositivi = nullptr;
    if (!sane.ok() || sane_get_devices(&dispositivi, SANE_FALSE) != SANE_STATUS_GOOD ||
        !dispositivi)
        return elenco;
    for (const SANE_Device** d = dispositivi; *d; ++d)
        elenco.push_back(
            {testo((*d)->name), testo((*d)->vendor), testo((*d)->model), testo((*d)->type)});
    return elenco;
}

Result AcquireToBitmap(const QString& device, const QString& path, QString* error) {
    const auto esito = [error](Result r, SANE_Status s) {
        if (error)
            *error = QString::fromUtf8(sane_strstatus(s));
        return r;
    };
    Sessione sane;
    if (!sane.ok())
        return esito(Result::Failed, SANE_STATUS_INVAL);
    SANE_Handle h = nullptr;
    const QByteArray nome = device.toUtf8();
    SANE_Status s = sane_open(nome.constData(), &h);
    if (s != SANE_STATUS_GOOD)
        return esito(Result::Failed, s);
    const Risoluzione dpm = risoluzione(h);
    std::vector<Quadro> quadri;
    std::vector<SANE_Byte> buffer(std::size_t{64} * 1024);
    for (;;) {
        s = sane_start(h);
        if (s != SANE_STATUS_GOOD)
            break;
        Quadro q;
        s = sane_get_parameters(h, &q.p);
        if (s != SANE_STATUS_GOOD)
            break;
        SANE_Int letti = 0;
        while ((s = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &letti)) ==
               SANE_STATUS_GOOD)
            q.dati.append(reinterpret_cast<const char*>(buffer.data()), letti);
        if (s != SANE_STATUS_EOF)
            break;
        s = SANE_STATUS_GOOD;
        const bool ultimo = q.p.last_frame;
        quadri.push_back(std::move(q));
        if (ultimo)
            break;
    }
    sane_cancel(h);
    sane_close(h);
    if (s == SANE_STATUS_CANCELLED)
        return esito(Result::Cancelled, s);
    if (s != SANE_STATUS_GOOD)
        return esito(Result::Failed, s);
    const QByteArray bmp = componi(quadri, dpm);
    QSaveFile file(path);
    if (bmp.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() ||
        !file.commit())
        return esito(Result::Failed, SANE_STATUS_IO_ERROR);
    return esito(Result::Complete, SANE_STATUS_GOOD);
}

} // namespace scanner
