// The ID3v2 tag checked and rewritten before TagLib parses it. TagLib follows a chapter
// frame into the frames it embeds once per level, and inflates a compressed frame without
// a bound; a hostile file could overflow the stack or take gigabytes. Here the tag is read
// with explicit bounds and TagLib gets only the text frames that pass.

#include "platform/id3_p.h"

#include <taglib/mpegheader.h>
#include <taglib/tbytevector.h>
#include <taglib/tfile.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace id3 {

TagLib::ByteVector FlussoRiscritto::readBlock(unsigned long length) {
    m_base.seek(m_pos);
    TagLib::ByteVector v = m_base.readBlock(length);
    const long fine = m_pos + static_cast<long>(v.size());
    const long daQui = std::max(m_pos, m_da);
    const long aQui = std::min(fine, m_da + static_cast<long>(m_byte.size()));
    if (daQui < aQui)
        std::memcpy(v.data() + (daQui - m_pos), m_byte.constData() + (daQui - m_da),
                    static_cast<size_t>(aQui - daQui));
    m_pos = fine;
    return v;
}

void FlussoRiscritto::seek(long offset, Position p) {
    const long base = p == Beginning ? 0 : p == Current ? m_pos : m_base.length();
    long dove = 0;
    if (!__builtin_add_overflow(base, offset, &dove) && dove >= 0)
        m_pos = dove;
}

namespace {

constexpr long DimensioneIntestazione = 10;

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

// Where TagLib looks for the tag: at the start, else the first "ID3" before the first
// valid MPEG frame.
long posizioneTag(TagLib::IOStream& flusso) {
    FileGrezzo file(&flusso);
    if (!file.isOpen())
        return -1;
    file.seek(0);
    if (file.readBlock(3) == TagLib::ByteVector("ID3", 3))
        return 0;
    if (TagLib::MPEG::Header(&file, 0, true).isValid())
        return -1;
    constexpr long Blocco = 1024;
    uchar sync[2] = {0, 0};
    uchar tag[3] = {0, 0, 0};
    for (long pos = 0;; pos += Blocco) {
        file.seek(pos);
        const TagLib::ByteVector b = file.readBlock(Blocco);
        if (b.isEmpty())
            return -1;
        const char* dati = b.data();
        for (unsigned i = 0; i < b.size(); ++i) {
            const auto c = static_cast<uchar>(dati[i]);
            sync[0] = sync[1];
            sync[1] = c;
            if (sincronia(sync[0], sync[1]) &&
                TagLib::MPEG::Header(&file, pos + static_cast<long>(i) - 1, true).isValid())
                return -1;
            tag[0] = tag[1];
            tag[1] = tag[2];
            tag[2] = c;
            if (std::memcmp(tag, "ID3", 3) == 0)
                return pos + static_cast<long>(i) - 2;
        }
    }
}

quint32 grande(const QByteArray& b, qsizetype da, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | static_cast<uchar>(b.at(da + i));
    return v;
}

// Seven bits a byte; read plainly when a byte has its top bit set, as TagLib does.
quint32 sincrono(const QByteArray& b, qsizetype da) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<uchar>(b.at(da + i));
        if (c & 0x80)
            return grande(b, da, 4);
        v = v << 7 | c;
    }
    return v;
}

void scriviSincrono(QByteArray& b, qsizetype da, quint32 v) {
    for (int i = 3; i >= 0; --i, v >>= 7)
        b[da + i] = static_cast<char>(v & 0x7F);
}

// 0xFF 0x00 back to 0xFF.
QByteArray risincronizza(const QByteArray& b) {
    QByteArray out;
    out.reserve(b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        out.append(b.at(i));
        if (static_cast<uchar>(b.at(i)) == 0xFF && i + 1 < b.size() && b.at(i + 1) == '\0')
            ++i;
    }
    return out;
}

bool idValido(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

// One frame header as the tag's version lays it out.
struct Frame {
    qsizetype inizio = 0; // of the header
    int intestazione = 0; // header bytes
    quint32 corpo = 0;    // bytes after the header
    QByteArray id;
    uchar flag = 0; // second flag byte
};

// The frame at `da` of `dati`, whose frames end at `fine`; false where TagLib stops reading.
bool leggiFrame(const QByteArray& dati, qsizetype da, qsizetype fine, int versione, Frame& f) {
    const int h = versione < 3 ? 6 : 10;
    const int lungId = versione < 3 ? 3 : 4;
    if (da + h > fine || dati.at(da) == '\0')
        return false;
    f.inizio = da;
    f.intestazione = h;
    f.id = dati.mid(da, lungId);
    f.flag = versione < 3 ? 0 : static_cast<uchar>(dati.at(da + 9));
    if (versione < 3) {
        f.corpo = grande(dati, da + 3, 3);
    } else if (versione == 3) {
        f.corpo = grande(dati, da + 4, 4);
    } else {
        f.corpo = sincrono(dati, da + 4);
        // Some writers put plain sizes in a 2.4 tag: the next frame's id tells which.
        const auto idA = [&](quint64 corpo) {
            const quint64 p = static_cast<quint64>(da) + 10 + corpo;
            return p + 4 <= static_cast<quint64>(fine) && idValido(dati.constData() + p, 4);
        };
        if (f.corpo > 127 && !idA(f.corpo) && idA(grande(dati, da + 4, 4)))
            f.corpo = grande(dati, da + 4, 4);
    }
    const bool indicatore = versione >= 4 && (f.flag & 0x01);
    if (f.corpo <= (indicatore ? 4u : 0u) ||
        static_cast<quint64>(f.corpo) > static_cast<quint64>(fine - da - h))
        return false;
    QByteArray id = f.id;
    if (versione == 3 && id.endsWith('\0'))
        id.chop(1);
    return idValido(id.constData(), static_cast<int>(id.size()));
}

// Where the frames embedded in a chapter or a table of contents start, after their own
// fields; -1 when the body ends first.
qsizetype inizioIncorporati(const QByteArray& dati, qsizetype da, qsizetype fine, bool capitolo) {
    qsizetype p = dati.indexOf('\0', da);
    if (p < 0 || p >= fine)
        return -1;
    ++p;
    if (capitolo)
        return p + 16 <= fine ? p + 16 : -1;
    if (p + 2 > fine)
        return -1;
    int voci = static_cast<uchar>(dati.at(p + 1));
    p += 2;
    for (; voci > 0; --voci) {
        const qsizetype zero = dati.indexOf('\0', p);
        if (zero < 0 || zero >= fine)
            return -1;
        p = zero + 1;
    }
    return p;
}

// Counts the frames a chapter frame's body embeds, and those they embed, level by level
// with a list of spans (no recursion, no copies); false when too deep or too many.
bool contaCapitoli(const QByteArray& dati, const Frame& capitolo, int versione, int& frame) {
    struct Livello {
        qsizetype da, fine;
        int profondita;
    };
    std::vector<Livello> daLeggere;
    const auto aggiungi = [&](const Frame& f, int profondita) {
        const qsizetype corpo = f.inizio + f.intestazione;
        const qsizetype fine = corpo + static_cast<qsizetype>(f.corpo);
        const qsizetype p = inizioIncorporati(dati, corpo, fine, f.id == "CHAP");
        if (p >= 0 && p < fine)
            daLeggere.push_back({p, fine, profondita});
    };
    aggiungi(capitolo, 1);
    while (!daLeggere.empty()) {
        const Livello l = daLeggere.back();
        daLeggere.pop_back();
        if (l.profondita > ProfonditaMassima)
            return false;
        Frame f;
        for (qsizetype da = l.da; leggiFrame(dati, da, l.fine, versione, f);
             da += f.intestazione + f.corpo) {
            if (++frame > FrameMassimi)
                return false;
            if (f.id == "CHAP" || f.id == "CTOC")
                aggiungi(f, l.profondita + 1);
        }
    }
    return true;
}

// The bytes a compressed frame inflates to, counting against `budget`; -1 when the stream
// does not end inside the frame, is damaged, or inflates beyond `massimo` or the budget.
qsizetype espanso(const char* dati, qsizetype n, qsizetype massimo, qsizetype& budget) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati));
    z.avail_in = static_cast<uInt>(n);
    std::array<Bytef, 16384> uscita{};
    qsizetype totale = 0;
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = uscita.data();
        z.avail_out = static_cast<uInt>(uscita.size());
        r = inflate(&z, Z_NO_FLUSH);
        const auto fatti = static_cast<qsizetype>(uscita.size() - z.avail_out);
        totale += fatti;
        budget -= fatti;
        if (totale > massimo || budget < 0)
            break;
    }
    inflateEnd(&z);
    return r == Z_STREAM_END && totale <= massimo && budget >= 0 ? totale : -1;
}

} // namespace

TagV2Ripulito RipulisciTagV2(TagLib::IOStream& flusso) {
    TagV2Ripulito out;
    out.inizio = posizioneTag(flusso);
    if (out.inizio < 0)
        return out;
    flusso.seek(out.inizio);
    const TagLib::ByteVector h = flusso.readBlock(DimensioneIntestazione);
    QByteArray testa(h.data(), static_cast<qsizetype>(h.size()));
    // Only what TagLib reads as a tag's size is rewritten; an unreadable size reads as none.
    if (testa.size() < DimensioneIntestazione) {
        out.byte = testa;
        return out;
    }
    for (int i = 6; i < 10; ++i)
        if (static_cast<uchar>(testa.at(i)) >= 0x80) {
            out.byte = testa;
            return out;
        }
    const int versione = static_cast<uchar>(testa.at(3));
    const uchar flag = static_cast<uchar>(testa.at(5));
    const quint32 dimensione = sincrono(testa, 6);
    const TagLib::ByteVector letti = flusso.readBlock(dimensione);
    QByteArray dati(letti.data(), static_cast<qsizetype>(letti.size()));
    const qsizetype spazio = dati.size();

    // Tags before version 2.4 are unsynchronised as a whole, later ones frame by frame.
    if ((flag & 0x80) && versione <= 3)
        dati = risincronizza(dati);
    qsizetype da = 0;
    if (flag & 0x40) {
        // The extended header: its size counts itself in 2.4, not before.
        if (dati.size() >= 4) {
            const quint32 n = versione >= 4 ? sincrono(dati, 0) : grande(dati, 0, 4) + 4;
            da = n <= static_cast<quint32>(dati.size()) ? static_cast<qsizetype>(n) : dati.size();
        }
    }
    if ((flag & 0x10) && dati.size() >= da + DimensioneIntestazione)
        dati.chop(DimensioneIntestazione);

    QByteArray frame;
    qsizetype budget = EspansoTotaleMassimo;
    Frame f;
    for (; leggiFrame(dati, da, dati.size(), versione, f); da += f.intestazione + f.corpo) {
        if (++out.frame > FrameMassimi) {
            out.rifiutato = true;
            break;
        }
        if ((f.id == "CHAP" || f.id == "CTOC") && versione >= 3) {
            if (!contaCapitoli(dati, f, versione, out.frame)) {
                out.rifiutato = true;
                break;
            }
            continue;
        }
        if (!f.id.startsWith('T'))
            continue;
        const bool compresso = versione == 3 ? (f.flag & 0x80) : versione >= 4 && (f.flag & 0x08);
        const bool cifrato = versione == 3 ? (f.flag & 0x40) : versione >= 4 && (f.flag & 0x04);
        if (cifrato)
            continue;
        if (compresso) {
            // TagLib inflates from after the four bytes of the size it was stored with.
            const QByteArray corpo = dati.mid(f.inizio + f.intestazione, f.corpo);
            const QByteArray z =
                versione >= 4 && ((flag & 0x80) || (f.flag & 0x02)) ? risincronizza(corpo) : corpo;
            if (z.size() <= 4 ||
                espanso(z.constData() + 4, z.size() - 4, TestoEspansoMassimo, budget) < 0) {
                ++out.tralasciati;
                continue;
            }
        }
        QByteArray intera = dati.mid(f.inizio, f.intestazione + f.corpo);
        if (versione >= 4)
            scriviSincrono(intera, 4, f.corpo); // the size as TagLib reads it first
        frame += intera;
    }

    out.byte = testa;
    if (versione <= 3)
        out.byte[5] = static_cast<char>(flag & ~0xC0);
    else
        out.byte[5] = static_cast<char>(flag & ~0x40);
    if (!out.rifiutato)
        out.byte += frame;
    out.byte.append(DimensioneIntestazione + spazio - out.byte.size(), '\0');
    return out;
}

} // namespace id3
