// Where the ID3v2 tag and the MPEG stream lie in a file, found as TagLib finds them but
// within bounds. TagLib searches the whole file byte by byte when what it looks for is not
// at its place: minutes for a large file of anything but audio. Here each search reads one
// bounded piece at once and checks only bytes that could start a frame header.

#include "platform/id3_p.h"

#include <taglib/mpegheader.h>
#include <taglib/tbytevector.h>
#include <taglib/tfile.h>
#include <taglib/xingheader.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace id3 {

TagLib::ByteVector FlussoLimitato::readBlock(unsigned long length) {
    if (m_pos >= m_da && m_pos < m_a)
        return {};
    unsigned long n = length;
    if (m_pos < m_da)
        n = std::min(n, static_cast<unsigned long>(m_da - m_pos));
    m_base.seek(m_pos);
    TagLib::ByteVector v = m_base.readBlock(n);
    m_pos += static_cast<long>(v.size());
    return v;
}

void FlussoSopra::seek(long offset, Position p) {
    const long base = p == Beginning ? 0 : p == Current ? m_pos : m_base.length();
    long dove = 0;
    if (!__builtin_add_overflow(base, offset, &dove) && dove >= 0)
        m_pos = dove;
}

namespace {

// A file over the stream with nothing of its own, for TagLib's MPEG frame header check.
class FileGrezzo : public TagLib::File {
public:
    explicit FileGrezzo(TagLib::IOStream* flusso) : TagLib::File(flusso) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

bool sincronia(uchar a, uchar b) {
    return a == 0xFF && b != 0xFF && (b & 0xE0) == 0xE0;
}

// What TagLib's header check refuses from the four bytes alone: a reserved version, layer,
// sampling rate, or a bit rate of free format or none. Only what passes costs a check.
bool forseIntestazione(const uchar* h) {
    return ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 && (h[2] >> 4) != 0 &&
           (h[2] >> 4) != 0xF && ((h[2] >> 2) & 3) != 3;
}

// A piece of the stream, read a part at a time as a search goes, with the bytes before and
// after each part that the checks at its ends read.
struct Pezzo {
    static constexpr long Parte = long{64} * 1024;
    long da = 0;
    TagLib::ByteVector byte;
    const uchar* at(long p) const { return reinterpret_cast<const uchar*>(byte.data()) + (p - da); }
    long fine() const { return da + static_cast<long>(byte.size()); }
};

// The bytes from `da` to `a`, with two before and three after where the stream has them.
Pezzo leggiPezzo(TagLib::IOStream& flusso, long da, long a) {
    Pezzo out;
    out.da = std::max(da - 2, 0L);
    if (a > da) {
        flusso.seek(out.da);
        out.byte = flusso.readBlock(static_cast<unsigned long>(a - out.da + 3));
    }
    return out;
}

// A frame starts at p as TagLib checks it (its header and the next one's), within the
// budget of checks.
bool frameValido(FileGrezzo& file, const Pezzo& pezzo, long p, int& controlli) {
    if (p + 4 > pezzo.fine() || !sincronia(pezzo.at(p)[0], pezzo.at(p)[1]) ||
        !forseIntestazione(pezzo.at(p)))
        return false;
    ++controlli;
    return TagLib::MPEG::Header(&file, p, true).isValid();
}

quint32 piccolo(const TagLib::ByteVector& b, unsigned da) {
    quint32 v = 0;
    for (unsigned i = 4; i-- > 0;)
        v = v << 8 | static_cast<uchar>(b[static_cast<int>(da + i)]);
    return v;
}

// Where TagLib's search for the last frame starts: before the APE tag, else before the
// ID3v1 block, else at the end.
long fineDelFlusso(TagLib::IOStream& flusso, long inizio) {
    const long lunghezza = flusso.length();
    const long piede = PosizionePiedeApe(flusso);
    if (piede >= 0) {
        flusso.seek(piede);
        const TagLib::ByteVector f = flusso.readBlock(32);
        if (f.size() == 32) {
            const qint64 intero =
                qint64{piccolo(f, 12)} + ((piccolo(f, 20) & 0x80000000u) ? 32 : 0);
            const qint64 ape = qint64{piede} + 32 - intero;
            return ape >= inizio && ape <= piede ? static_cast<long>(ape) - 1 : piede - 1;
        }
    }
    if (lunghezza >= 131) {
        flusso.seek(lunghezza - 131);
        const TagLib::ByteVector v = flusso.readBlock(8);
        if (v.containsAt("TAG", 3) && v != TagLib::ByteVector("APETAGEX", 8))
            return lunghezza - 129;
    } else if (lunghezza >= 128) {
        flusso.seek(lunghezza - 128);
        if (flusso.readBlock(3) == TagLib::ByteVector("TAG", 3))
            return lunghezza - 129;
    }
    return lunghezza;
}

} // namespace

RicercaTagV2 CercaTagV2(TagLib::IOStream& flusso) {
    FileGrezzo file(&flusso);
    const long lunghezza = flusso.length();
    if (!file.isOpen())
        return {-1, 0, true};
    file.seek(0);
    if (file.readBlock(3) == TagLib::ByteVector("ID3", 3))
        return {0, 3, false};
    if (TagLib::MPEG::Header(&file, 0, true).isValid())
        return {-1, 1, false};
    // At each byte TagLib checks for a frame starting just before it, then for "ID3" ending
    // at it.
    const long limite = std::min(lunghezza, RicercaMassima);
    int controlli = 0;
    for (long da = 0; da < limite; da += Pezzo::Parte) {
        const Pezzo pezzo = leggiPezzo(flusso, da, std::min(limite, da + Pezzo::Parte));
        const long fine = std::min({limite, da + Pezzo::Parte, pezzo.fine()});
        if (fine <= da)
            return {-1, da, true}; // the file ended before its length
        for (long j = da; j < fine; ++j) {
            if (j >= 1 && frameValido(file, pezzo, j - 1, controlli))
                return {-1, j + 1, false};
            if (controlli > IntestazioniMassime)
                return {-1, j, true};
            if (j >= 2 && std::memcmp(pezzo.at(j - 2), "ID3", 3) == 0)
                return {j - 2, j + 1, false};
        }
    }
    return {-1, limite, limite < lunghezza};
}

long PosizioneTagV2(TagLib::IOStream& flusso) {
    return CercaTagV2(flusso).posizione;
}

ValoriMpeg LeggiFlussoMpeg(TagLib::IOStream& flusso, long inizio) {
    FileGrezzo file(&flusso);
    ValoriMpeg out;
    const long lunghezza = flusso.length();
    if (!file.isOpen() || inizio < 0 || inizio >= lunghezza)
        return out;

    long primo = -1;
    int controlli = 0;
    const long limite = std::min(lunghezza, inizio + RicercaMassima);
    for (long da = inizio; da < limite && primo < 0 && controlli <= IntestazioniMassime;
         da += Pezzo::Parte) {
        const Pezzo pezzo = leggiPezzo(flusso, da, std::min(limite, da + Pezzo::Parte));
        const long fine = std::min({limite, da + Pezzo::Parte, pezzo.fine()});
        for (long p = da; p < fine && primo < 0 && controlli <= IntestazioniMassime; ++p)
            if (frameValido(file, pezzo, p, controlli))
                primo = p;
    }
    if (primo < 0)
        return out;
    const TagLib::MPEG::Header testa(&file, primo, true);
    out.trovato = true;
    out.frequenza = testa.sampleRate();
    out.versione = static_cast<int>(testa.version()) + 1;
    out.layer = testa.layer();
    out.copyright = testa.isCopyrighted();
    out.originale = testa.isOriginal();

    // A Xing or VBRI header in the first frame gives the length; without one the stream is
    // taken as of constant bit rate up to the end of its last frame.
    file.seek(primo);
    const TagLib::MPEG::XingHeader xing(
        file.readBlock(static_cast<unsigned long>(std::max(testa.frameLength(), 0))));
    if (xing.isValid() && testa.samplesPerFrame() > 0 && testa.sampleRate() > 0) {
        const double durata =
            testa.samplesPerFrame() * 1000.0 / testa.sampleRate() * xing.totalFrames();
        out.millisecondi = static_cast<qint64>(std::floor(durata + 0.5));
        out.bitrate =
            durata > 0 ? static_cast<int>(std::floor(xing.totalSize() * 8.0 / durata + 0.5)) : 0;
        return out;
    }
    if (testa.bitrate() <= 0)
        return out;
    out.bitrate = testa.bitrate();
    const long fine = fineDelFlusso(flusso, inizio);
    const long dove = std::max(primo, fine - RicercaFineMassima);
    controlli = 0;
    for (long a = fine; a > dove && controlli <= IntestazioniMassime; a -= Pezzo::Parte) {
        const long da = std::max(dove, a - Pezzo::Parte);
        const Pezzo pezzo = leggiPezzo(flusso, da, a);
        // TagLib's search back from `fine` pairs each byte with the one after it, up to
        // the byte before `fine`.
        for (long p = std::min(a, fine - 1) - 1; p >= da && controlli <= IntestazioniMassime; --p) {
            if (!frameValido(file, pezzo, p, controlli))
                continue;
            const TagLib::MPEG::Header ultimo(&file, p, true);
            const auto byte = static_cast<double>(p + ultimo.frameLength() - primo);
            out.millisecondi = static_cast<qint64>(std::floor(byte * 8.0 / out.bitrate + 0.5));
            return out;
        }
    }
    // The stream's end lies farther than the search goes: not a stream this reader reads.
    return {};
}

} // namespace id3
