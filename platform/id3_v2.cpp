// The ID3v2 tag checked and rewritten before TagLib parses it. TagLib follows a chapter
// frame into the frames it embeds once per level, inflates a compressed frame without a
// bound, keeps each NUL-separated value of a text as a string of its own and takes a genre
// of many "(n)" apart in time growing with its square; a hostile file could overflow the
// stack or take gigabytes or hours. Here the tag is read with explicit bounds and TagLib
// gets only the text frames that pass.

#include "platform/id3_p.h"

#include <taglib/tbytevector.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tfile.h>
#include <taglib/tstring.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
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

namespace {

constexpr long DimensioneIntestazione = 10;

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

// What a compressed frame inflates to, counting against `budget`; nullopt when the stream
// does not end inside the frame, is damaged, or inflates beyond `massimo` or the budget.
std::optional<QByteArray> espanso(const char* dati, qsizetype n, qsizetype massimo,
                                  qsizetype& budget) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati));
    z.avail_in = static_cast<uInt>(n);
    std::array<Bytef, 16384> uscita{};
    QByteArray out;
    int r = Z_OK;
    bool troppo = false;
    while (r == Z_OK && !troppo) {
        z.next_out = uscita.data();
        z.avail_out = static_cast<uInt>(uscita.size());
        r = inflate(&z, Z_NO_FLUSH);
        const auto fatti = static_cast<qsizetype>(uscita.size() - z.avail_out);
        budget -= fatti;
        troppo = out.size() + fatti > massimo || budget < 0;
        if (!troppo)
            out.append(reinterpret_cast<const char*>(uscita.data()), fatti);
    }
    inflateEnd(&z);
    if (troppo || r != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The tag's bytes after its header made ready for the frame walk as TagLib makes them:
// tags before version 2.4 are unsynchronised as a whole (later ones frame by frame). The
// size in the header leaves a footer out, so the bytes end with the last frame or padding.
// Gives where the frames start, after an extended header.
qsizetype preparaFrame(QByteArray& dati, int versione, uchar flag) {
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
    return da;
}

bool eCommento(const Frame& f) {
    return f.id == "COMM" || f.id == "COM";
}

// A comment frame stored plainly: not compressed, encrypted or grouped. Only these are read
// and told apart by their description.
bool commentoSemplice(const Frame& f, int versione) {
    if (versione == 3)
        return (f.flag & 0xE0) == 0;
    return versione < 3 || (f.flag & 0x4C) == 0;
}

// The body of a plainly stored frame: unsynchronised back, without a data length indicator.
QByteArray corpoSemplice(const QByteArray& dati, const Frame& f, int versione, uchar flagTag) {
    QByteArray corpo = dati.mid(f.inizio + f.intestazione, f.corpo);
    if (versione >= 4 && ((flagTag & 0x80) || (f.flag & 0x02)))
        corpo = risincronizza(corpo);
    if (versione >= 4 && (f.flag & 0x01))
        corpo = corpo.mid(4);
    return corpo;
}

// Whether a comment body (encoding, language, description, text) has no description as
// TagLib reads it: a body without a separator after the description, or one whose
// description decodes to nothing (bytes that are no UTF-8, a byte order mark alone), has
// none, and the reader takes it as the comment.
bool senzaDescrizione(const QByteArray& corpo) {
    constexpr qsizetype Descrizione = 4;
    if (corpo.size() <= Descrizione)
        return true;
    // TagLib takes an encoding byte it does not know as big-endian UTF-16 with one-byte
    // separators at even places.
    const auto byte = static_cast<uchar>(corpo.at(0));
    const auto codifica = byte <= TagLib::String::UTF16LE ? static_cast<TagLib::String::Type>(byte)
                                                          : TagLib::String::UTF16BE;
    const bool largo = byte == TagLib::String::UTF16 || byte == TagLib::String::UTF16BE ||
                       byte == TagLib::String::UTF16LE;
    const bool stretto = byte == TagLib::String::Latin1 || byte == TagLib::String::UTF8;
    const TagLib::ByteVectorList parti = TagLib::ByteVectorList::split(
        TagLib::ByteVector(corpo.constData() + Descrizione,
                           static_cast<unsigned>(corpo.size() - Descrizione)),
        TagLib::ByteVector(largo ? 2 : 1, '\0'), stretto ? 1 : 2, 2);
    return parti.size() != 2 || TagLib::String(parti.front(), codifica).isEmpty();
}

// The field a frame gives. TagLib joins a 2.3 tag's year, date and time frames into one
// date, so all three give the year.
std::optional<Campo> campoDelFrame(const QByteArray& id) {
    static const std::pair<const char*, Campo> ids[] = {
        {"TIT2", Campo::Titolo},  {"TT2", Campo::Titolo},   {"TPE1", Campo::Artista},
        {"TP1", Campo::Artista},  {"TALB", Campo::Album},   {"TAL", Campo::Album},
        {"TYER", Campo::Anno},    {"TDRC", Campo::Anno},    {"TDAT", Campo::Anno},
        {"TIME", Campo::Anno},    {"TYE", Campo::Anno},     {"TDA", Campo::Anno},
        {"TIM", Campo::Anno},     {"TRCK", Campo::Traccia}, {"TRK", Campo::Traccia},
        {"TCON", Campo::Genere},  {"TCO", Campo::Genere},   {"COMM", Campo::Commento},
        {"COM", Campo::Commento},
    };
    for (const auto& [nome, campo] : ids)
        if (id == nome)
            return campo;
    return std::nullopt;
}

// The values TagLib keeps of a text frame's body (the encoding, then the text): the texts
// between separators (a NUL, two in UTF-16), and in a genre each "(" too. Counts up to one
// past ValoriMassimi.
int valori(const QByteArray& corpo, bool genere) {
    if (corpo.isEmpty())
        return 0;
    const auto codifica = static_cast<uchar>(corpo.at(0));
    const qsizetype passo = codifica == 1 || codifica == 2 ? 2 : 1;
    int n = 1;
    for (qsizetype i = 1; i + passo <= corpo.size() && n <= ValoriMassimi; i += passo) {
        const char a = corpo.at(i);
        const char b = passo == 2 ? corpo.at(i + 1) : '\0';
        const bool separatore = a == '\0' && b == '\0';
        const bool parentesi = (a == '(' && b == '\0') || (a == '\0' && b == '(');
        if (separatore || (genere && parentesi))
            ++n;
    }
    return n;
}

// A text or comment frame's body as TagLib parses it (inflated, unsynchronised back, without
// a data length indicator); nullopt when it is past TestoFrameMassimo or does not inflate
// within it and the budget.
std::optional<QByteArray> corpoPerTagLib(const QByteArray& dati, const Frame& f, int versione,
                                         uchar flagTag, qsizetype& budget) {
    if (f.corpo > TestoFrameMassimo)
        return std::nullopt;
    const bool compresso = versione == 3 ? (f.flag & 0x80) : versione >= 4 && (f.flag & 0x08);
    if (!compresso)
        return corpoSemplice(dati, f, versione, flagTag);
    // TagLib inflates from after the four bytes of the size it was stored with.
    const QByteArray corpo = dati.mid(f.inizio + f.intestazione, f.corpo);
    const QByteArray z =
        versione >= 4 && ((flagTag & 0x80) || (f.flag & 0x02)) ? risincronizza(corpo) : corpo;
    if (z.size() <= 4)
        return std::nullopt;
    return espanso(z.constData() + 4, z.size() - 4, TestoFrameMassimo, budget);
}

} // namespace

long PosizionePiedeApe(TagLib::IOStream& flusso) {
    // The ID3v1 block as TagLib finds it: "TAG" 128 bytes from the end, unless those are the
    // middle of an APE footer's "APETAGEX". A file too short for the block and a footer holds
    // a few items at most: it is left as it is.
    const long lunghezza = flusso.length();
    constexpr long Piede = 32;
    if (lunghezza < 128 + Piede)
        return -1;
    flusso.seek(lunghezza - 131);
    const TagLib::ByteVector v = flusso.readBlock(8);
    const bool v1 = v.containsAt("TAG", 3) && v != TagLib::ByteVector("APETAGEX", 8);
    const long piede = (v1 ? lunghezza - 128 : lunghezza) - Piede;
    flusso.seek(piede);
    return flusso.readBlock(8) == TagLib::ByteVector("APETAGEX", 8) ? piede : -1;
}

TagV2Ripulito RipulisciTagV2(TagLib::IOStream& flusso) {
    TagV2Ripulito out;
    out.ricerca = CercaTagV2(flusso);
    out.inizio = out.ricerca.posizione;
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
    QByteArray dati;
    {
        const TagLib::ByteVector letti = flusso.readBlock(dimensione);
        dati = QByteArray(letti.data(), static_cast<qsizetype>(letti.size()));
    }
    const qsizetype spazio = dati.size();

    qsizetype da = preparaFrame(dati, versione, flag);

    QByteArray frame;
    qsizetype budget = EspansoTotaleMassimo;
    int perTagLib = 0;       // frames given to TagLib
    qsizetype testoDato = 0; // the bytes of their bodies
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
        const bool commento = eCommento(f) && commentoSemplice(f, versione);
        if (!f.id.startsWith('T') && !commento)
            continue;
        const bool cifrato = versione == 3 ? (f.flag & 0x40) : versione >= 4 && (f.flag & 0x04);
        if (cifrato)
            continue;
        const std::optional<QByteArray> corpo =
            perTagLib < FrameTestoMassimi ? corpoPerTagLib(dati, f, versione, flag, budget)
                                          : std::nullopt;
        const bool genere = f.id == "TCON" || f.id == "TCO";
        if (!corpo || testoDato + corpo->size() > TestoTotaleMassimo ||
            (!commento && valori(*corpo, genere) > ValoriMassimi)) {
            ++out.tralasciati;
            if (const std::optional<Campo> c = campoDelFrame(f.id))
                out.campiTralasciati |= *c;
            continue;
        }
        ++perTagLib;
        testoDato += corpo->size();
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
    // TagLib takes a footer's size off the frames it reads, as if the tag's size counted it,
    // and so misses a last frame that starts near the end: the footer becomes padding of a
    // tag without one that ends where it did.
    const qsizetype piede =
        (flag & 0x10) && spazio == static_cast<qsizetype>(dimensione) &&
                dimensione + DimensioneIntestazione <= 0x0FFFFFFF &&
                out.inizio + 2 * DimensioneIntestazione + spazio <= flusso.length()
            ? DimensioneIntestazione
            : 0;
    if (piede) {
        out.byte[5] = static_cast<char>(out.byte.at(5) & ~0x10);
        scriviSincrono(out.byte, 6, static_cast<quint32>(dimensione + piede));
    }
    if (out.rifiutato)
        out.campiTralasciati = TuttiICampi;
    else
        out.byte += frame;
    out.byte.append(DimensioneIntestazione + spazio + piede - out.byte.size(), '\0');
    return out;
}

namespace {

// 0xFF before a byte a player could take for the rest of a sync (or before 0x00, or at the
// end) gets a 0x00 after it: the inverse of risincronizza.
QByteArray desincronizza(const QByteArray& b) {
    QByteArray out;
    out.reserve(b.size() + b.size() / 64 + 1);
    for (qsizetype i = 0; i < b.size(); ++i) {
        out.append(b.at(i));
        if (static_cast<uchar>(b.at(i)) != 0xFF)
            continue;
        if (i + 1 == b.size() || b.at(i + 1) == '\0' || static_cast<uchar>(b.at(i + 1)) >= 0xE0)
            out.append('\0');
    }
    return out;
}

// The id of a field's frame in a tag of that version.
QByteArray idScritto(Campo c, int versione) {
    const bool breve = versione < 3;
    switch (c) {
    case Campo::Titolo:
        return breve ? "TT2" : "TIT2";
    case Campo::Artista:
        return breve ? "TP1" : "TPE1";
    case Campo::Album:
        return breve ? "TAL" : "TALB";
    case Campo::Anno:
        return breve ? "TYE" : versione == 3 ? "TYER" : "TDRC";
    case Campo::Traccia:
        return breve ? "TRK" : "TRCK";
    case Campo::Genere:
        return breve ? "TCO" : "TCON";
    case Campo::Commento:
        break;
    }
    return breve ? "COM" : "COMM";
}

// A text as a frame of that version stores it: Latin-1 where that holds it (in 2.4, where
// UTF-8 is the rule, only ASCII), else UTF-16 with its byte order mark, or UTF-8 in 2.4.
std::pair<char, QByteArray> codificato(const QString& testo, int versione) {
    const char16_t massimo = versione >= 4 ? 0x7F : 0xFF;
    if (std::all_of(testo.begin(), testo.end(),
                    [massimo](QChar c) { return c.unicode() <= massimo; }))
        return {'\0', testo.toLatin1()};
    if (versione >= 4)
        return {'\3', testo.toUtf8()};
    QByteArray b("\xFF\xFE", 2);
    b.reserve(2 + testo.size() * 2);
    for (const QChar c : testo) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return {'\1', b};
}

// Sizes the frame header of each version can hold.
constexpr quint32 CorpoMassimo = 0x00FFFFFF;

QByteArray frameNuovo(const QByteArray& id, const QByteArray& corpo, int versione) {
    QByteArray b = id;
    const auto n = static_cast<quint32>(corpo.size());
    if (versione < 3) {
        for (int i = 2; i >= 0; --i)
            b.append(static_cast<char>((n >> (8 * i)) & 0xFF));
        return b + corpo;
    }
    if (versione == 3) {
        for (int i = 3; i >= 0; --i)
            b.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    } else {
        b.append(4, '\0');
        scriviSincrono(b, 4, n);
    }
    b.append(2, '\0');
    return b + corpo;
}

// The frame of a field's text: a text frame, or a comment without a description in
// `lingua`.
QByteArray frameDelCampo(const TestoCampoV2& t, int versione, const QByteArray& lingua) {
    const auto [codifica, testo] = codificato(t.testo, versione);
    QByteArray corpo(1, codifica);
    if (t.campo == Campo::Commento) {
        corpo += lingua;
        corpo.append(codifica == '\1' ? 2 : 1, '\0'); // the empty description
    }
    corpo += testo;
    if (corpo.size() > static_cast<qsizetype>(CorpoMassimo))
        return {};
    return frameNuovo(idScritto(t.campo, versione), corpo, versione);
}

} // namespace

qint64 LunghezzaTagV2(const QByteArray& testa) {
    if (testa.size() < DimensioneIntestazione || !testa.startsWith("ID3"))
        return -1;
    for (int i = 6; i < 10; ++i)
        if (static_cast<uchar>(testa.at(i)) >= 0x80)
            return -1;
    const bool piede = static_cast<uchar>(testa.at(5)) & 0x10;
    return DimensioneIntestazione * (piede ? 2 : 1) + sincrono(testa, 6);
}

QByteArray TagV2Vuoto() {
    return QByteArray("ID3\3\0\0\0\0\0\0", DimensioneIntestazione);
}

QByteArray TagV2Modificato(const QByteArray& tag, const std::vector<TestoCampoV2>& testi,
                           qsizetype spazio) {
    if (tag.size() < DimensioneIntestazione || !tag.startsWith("ID3"))
        return {};
    // Frames are written in the layout the reader (and TagLib) takes for the version: 2.4
    // above 4. Below 2.2 TagLib gives frames their stored ids, which name no field here.
    const int versione = static_cast<uchar>(tag.at(3));
    const auto flag = static_cast<uchar>(tag.at(5));
    if (versione < 2)
        return {};
    for (int i = 6; i < 10; ++i)
        if (static_cast<uchar>(tag.at(i)) >= 0x80)
            return {};
    const quint32 dimensione = sincrono(tag, 6);
    if (tag.size() < DimensioneIntestazione + static_cast<qsizetype>(dimensione))
        return {};
    QByteArray dati = tag.mid(DimensioneIntestazione, dimensione);
    qsizetype da = preparaFrame(dati, versione, flag);

    const auto testoDi = [&testi](Campo c) -> const TestoCampoV2* {
        for (const TestoCampoV2& t : testi)
            if (t.campo == c)
                return &t;
        return nullptr;
    };
    QByteArray frame;
    Campi scritti;
    bool troppoLungo = false;
    QByteArray lingua;
    const auto scrivi = [&](const TestoCampoV2& t) {
        scritti |= t.campo;
        if (t.testo.isEmpty())
            return;
        const QByteArray nuovo = frameDelCampo(t, versione, lingua.isEmpty() ? "XXX" : lingua);
        troppoLungo = troppoLungo || nuovo.isEmpty();
        frame += nuovo;
    };
    Frame f;
    for (; leggiFrame(dati, da, dati.size(), versione, f); da += f.intestazione + f.corpo) {
        std::optional<Campo> c = campoDelFrame(f.id);
        QByteArray corpo;
        if (c == Campo::Commento) {
            // Comments with a description (or stored in a way not read) belong to others.
            if (commentoSemplice(f, versione))
                corpo = corpoSemplice(dati, f, versione, flag);
            if (!commentoSemplice(f, versione) || !senzaDescrizione(corpo))
                c.reset();
        }
        const TestoCampoV2* t = c ? testoDi(*c) : nullptr;
        if (!t) {
            frame += dati.mid(f.inizio, f.intestazione + f.corpo);
            continue;
        }
        if (c == Campo::Commento && lingua.isEmpty() && corpo.size() >= 4)
            lingua = corpo.mid(1, 3);
        if (!scritti.testFlag(*c))
            scrivi(*t);
    }
    for (const TestoCampoV2& t : testi)
        if (!scritti.testFlag(t.campo))
            scrivi(t);
    if (troppoLungo)
        return {};

    if (versione <= 3 && (flag & 0x80))
        frame = desincronizza(frame);
    const qsizetype padding = DimensioneIntestazione + frame.size() <= spazio
                                  ? spazio - DimensioneIntestazione - frame.size()
                                  : PaddingNuovo;
    const qsizetype corpoTag = frame.size() + padding;
    if (corpoTag > 0x0FFFFFFF)
        return {};
    QByteArray out = tag.left(DimensioneIntestazione);
    out[5] = static_cast<char>(flag & ~0x50); // no extended header, no footer
    scriviSincrono(out, 6, static_cast<quint32>(corpoTag));
    out.reserve(DimensioneIntestazione + corpoTag);
    out += frame;
    out.append(padding, '\0');
    return out;
}

} // namespace id3
