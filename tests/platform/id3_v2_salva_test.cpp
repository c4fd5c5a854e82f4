// An edit saved into ID3v2 tags of every layout the reader takes (a footer, an extended
// header, unsynchronisation), read back by a strict frame walker written here after the
// tag's published structure, apart from the program's own, and by TagLib: every frame not
// edited is still there with its bytes, and the audio after the tag is untouched.

#include "music/mp3prova.h"
#include "platform/id3.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace mp3prova;

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- The walker: what the tag's structure says, and nothing the program decides. ----

struct FrameLetto {
    QByteArray id;
    QByteArray corpo; // as the frame means it: unsynchronisation and length indicator off
    bool operator==(const FrameLetto&) const = default;
};

struct TagLetto {
    std::vector<FrameLetto> frame;
    qsizetype fine = 0; // where the audio starts: after the tag and its footer
};

quint32 settebit(const QByteArray& b, qsizetype da, bool& ok) {
    quint32 v = 0;
    for (qsizetype i = da; i < da + 4; ++i) {
        const auto c = static_cast<uchar>(b.at(i));
        ok = ok && c < 0x80;
        v = (v << 7) | (c & 0x7F);
    }
    return v;
}

quint32 ottobit(const QByteArray& b, qsizetype da) {
    quint32 v = 0;
    for (qsizetype i = da; i < da + 4; ++i)
        v = (v << 8) | static_cast<uchar>(b.at(i));
    return v;
}

// Every 0xFF 0x00 back to 0xFF.
QByteArray senzaDesincronizzazione(const QByteArray& b) {
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); ++i) {
        out += b.at(i);
        if (static_cast<uchar>(b.at(i)) == 0xFF && i + 1 < b.size() && b.at(i + 1) == '\0')
            ++i;
    }
    return out;
}

// The tag at the start of the file, version 2.3 or 2.4; nullopt with the reason when
// anything breaks the structure: unknown flags, sizes, frame ids, padding that holds other
// bytes, a footer unlike the header or beside padding.
std::optional<TagLetto> Cammina(const QByteArray& file, std::string& errore) {
    const auto no = [&](const char* perche) {
        errore = perche;
        return std::optional<TagLetto>();
    };
    if (file.size() < 10 || !file.startsWith("ID3"))
        return no("no tag header");
    const int versione = file.at(3);
    const auto flag = static_cast<uchar>(file.at(5));
    if ((versione != 3 && versione != 4) || file.at(4) != '\0')
        return no("version");
    if (flag & (versione == 3 ? 0x1F : 0x0F))
        return no("unknown header flags");
    bool ok = true;
    const qsizetype dimensione = settebit(file, 6, ok);
    const bool piede = versione == 4 && (flag & 0x10);
    if (!ok || file.size() < 10 + dimensione + (piede ? 10 : 0))
        return no("tag size");
    QByteArray corpo = file.mid(10, dimensione);
    const bool desinc = flag & 0x80;
    if (versione == 3 && desinc)
        corpo = senzaDesincronizzazione(corpo);
    qsizetype p = 0;
    if (flag & 0x40) {
        if (corpo.size() < 4)
            return no("extended header");
        const qsizetype n = versione == 3 ? 4 + ottobit(corpo, 0) : settebit(corpo, 0, ok);
        if (!ok || n < (versione == 3 ? 10 : 6) || n > corpo.size())
            return no("extended header size");
        p = n;
    }
    TagLetto out;
    bool padding = false;
    while (p < corpo.size()) {
        if (corpo.at(p) == '\0') {
            for (qsizetype i = p; i < corpo.size(); ++i)
                if (corpo.at(i) != '\0')
                    return no("bytes inside the padding");
            padding = true;
            break;
        }
        if (p + 10 > corpo.size())
            return no("frame header cut");
        const QByteArray id = corpo.mid(p, 4);
        for (const char c : id)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                return no("frame id");
        const qsizetype n = versione == 3 ? ottobit(corpo, p + 4) : settebit(corpo, p + 4, ok);
        if (!ok || n < 1 || p + 10 + n > corpo.size())
            return no("frame size");
        const auto f1 = static_cast<uchar>(corpo.at(p + 8));
        const auto f2 = static_cast<uchar>(corpo.at(p + 9));
        if ((versione == 3 && ((f1 & 0x1F) || (f2 & 0x1F))) ||
            (versione == 4 && ((f1 & 0x8F) || (f2 & 0xB0))))
            return no("unknown frame flags");
        QByteArray dati = corpo.mid(p + 10, n);
        if (versione == 4 && (desinc || (f2 & 0x02)))
            dati = senzaDesincronizzazione(dati);
        if (versione == 4 && (f2 & 0x01)) {
            if (dati.size() < 4 || settebit(dati, 0, ok) != static_cast<quint32>(dati.size() - 4) ||
                !ok)
                return no("data length indicator");
            dati = dati.mid(4);
        }
        out.frame.push_back({id, dati});
        p += 10 + n;
    }
    out.fine = 10 + dimensione;
    if (piede) {
        if (padding)
            return no("padding beside a footer");
        if (file.mid(out.fine, 10) != "3DI" + file.mid(3, 7))
            return no("footer unlike the header");
        out.fine += 10;
    }
    return out;
}

// ---- Tags of each layout, built byte by byte. ----

// Bytes as unsynchronisation stores them: 0x00 after each 0xFF that precedes 0x00, a byte
// of 0xE0 or more, or the end.
QByteArray Desincronizzato(const QByteArray& b) {
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); ++i) {
        out += b.at(i);
        if (static_cast<uchar>(b.at(i)) == 0xFF &&
            (i + 1 == b.size() || b.at(i + 1) == '\0' || static_cast<uchar>(b.at(i + 1)) >= 0xE0))
            out += '\0';
    }
    return out;
}

// A 2.4 frame; with flag 0x02 its body is stored unsynchronised, with 0x01 after the length
// it has when read.
QByteArray F24(const QByteArray& id, const QByteArray& corpo, quint8 flag = 0) {
    QByteArray dati = corpo;
    if (flag & 0x01)
        dati = Sincrono(static_cast<quint32>(corpo.size())) + dati;
    if (flag & 0x02)
        dati = Desincronizzato(dati);
    return id + Sincrono(static_cast<quint32>(dati.size())) + QByteArray(1, '\0') +
           QByteArray(1, static_cast<char>(flag)) + dati;
}

QByteArray Testata(int versione, quint8 flag, qsizetype dimensione) {
    return "ID3" + QByteArray(1, static_cast<char>(versione)) + QByteArray(1, '\0') +
           QByteArray(1, static_cast<char>(flag)) + Sincrono(static_cast<quint32>(dimensione));
}

// A picture whose bytes hold what unsynchronisation changes.
const QByteArray immagine = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray("\xFF\xE0\xFF\x00", 4) +
                            QByteArray(3000, '\x7F') + "\xFF\xFB\x90" + "fine";

QByteArray CorpoImmagine() {
    return QByteArray("\0image/png\0\x03", 12) + QByteArray("copertina\0", 10) + immagine;
}

// The frames of a tag as the walker gives them back: id and body as meant.
struct Pezzo {
    QByteArray id, corpo;
    quint8 flag24 = 0;
};

const std::vector<Pezzo> seiFrame = {
    {"TIT2", CorpoTesto("Titolo vecchio")},
    {"TPE1", CorpoTesto("Artista")},
    {"TXXX", QByteArray("\0Catalogo\0", 10) + "AB-123"},
    {"COMM", CorpoCommento("", "Un commento")},
    {"TALB", CorpoTesto("Album")},
    {"APIC", CorpoImmagine()},
};

QByteArray Frame24(const std::vector<Pezzo>& pezzi) {
    QByteArray out;
    for (const Pezzo& p : pezzi)
        out += F24(p.id, p.corpo, p.flag24);
    return out;
}

QByteArray Frame23(const std::vector<Pezzo>& pezzi) {
    QByteArray out;
    for (const Pezzo& p : pezzi)
        out += FrameGrezzo(p.id, p.corpo);
    return out;
}

// A 2.4 tag of these frames: the extended header given, padding, a footer after.
QByteArray Tag24(const QByteArray& frame, quint8 flag, const QByteArray& estesa = {},
                 qsizetype padding = 0) {
    const QByteArray corpo = estesa + frame + QByteArray(padding, '\0');
    const QByteArray testa = Testata(4, flag, corpo.size());
    return testa + corpo + ((flag & 0x10) ? "3DI" + testa.mid(3) : QByteArray());
}

const QByteArray estesa24 = Sincrono(6) + QByteArray("\x01\0", 2);
const QByteArray estesa23 = QByteArray("\0\0\0\x06\0\0\0\0\0\0", 10);

std::vector<Pezzo> conUltimo(std::vector<Pezzo> pezzi, const char* id) {
    std::stable_partition(pezzi.begin(), pezzi.end(), [&](const Pezzo& p) { return p.id != id; });
    return pezzi;
}

std::vector<Pezzo> desincronizzati(std::vector<Pezzo> pezzi) {
    for (Pezzo& p : pezzi)
        p.flag24 = p.id == "APIC" ? 0x03 : 0x02;
    return pezzi;
}

struct Layout {
    const char* nome;
    std::vector<Pezzo> frame;
    QByteArray tag;
};

std::vector<Layout> Layouts() {
    const std::vector<Pezzo> testoUltimo = conUltimo(seiFrame, "TALB");
    const std::vector<Pezzo> desinc = desincronizzati(seiFrame);
    return {
        {"v24PiedeImmagineUltima", seiFrame, Tag24(Frame24(seiFrame), 0x10)},
        {"v24PiedeTestoUltimo", testoUltimo, Tag24(Frame24(testoUltimo), 0x10)},
        {"v24EstesaEPadding", seiFrame, Tag24(Frame24(seiFrame), 0x40, estesa24, 200)},
        {"v24EstesaEPiede", seiFrame, Tag24(Frame24(seiFrame), 0x50, estesa24)},
        {"v24DesincronizzatoEPiede", desinc, Tag24(Frame24(desinc), 0x90)},
        {"v23Desincronizzato", seiFrame,
         [] {
             const QByteArray corpo = Desincronizzato(Frame23(seiFrame));
             return Testata(3, 0x80, corpo.size()) + corpo;
         }()},
        {"v23EstesaSenzaPadding", seiFrame,
         [] {
             const QByteArray corpo = estesa23 + Frame23(seiFrame);
             return Testata(3, 0x40, corpo.size()) + corpo;
         }()},
    };
}

QStringList IdsTagLib(const QString& p, QByteArray& immagineLetta) {
    const QByteArray nome = QFile::encodeName(p);
    TagLib::MPEG::File f(nome.constData(), false);
    QStringList out;
    if (!f.hasID3v2Tag())
        return out;
    for (const TagLib::ID3v2::Frame* fr : f.ID3v2Tag()->frameList()) {
        out << QString::fromLatin1(fr->frameID().data(),
                                   static_cast<qsizetype>(fr->frameID().size()));
        if (const auto* a = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(fr))
            immagineLetta =
                QByteArray(a->picture().data(), static_cast<qsizetype>(a->picture().size()));
    }
    return out;
}

} // namespace

// A title saved into tags of every layout, first in the room the tag has, then longer than
// it: the walker finds every other frame with its bytes, TagLib finds the same frames and the
// picture, the audio and the rest of the ID3v1 block keep their bytes.
TEST(Id3Salva, EveryFrameNotEditedStaysInEveryLayout) {
    for (const Layout& c : Layouts()) {
        const QString p = testenv::root() + "/salva.mp3";
        const QByteArray flusso = Flusso(10);
        const QByteArray v1 = BloccoV1({"Titolo vecchio", "Artista", "Album", "2001", "", 1, 17});
        ASSERT_TRUE(Scrivi(p, c.tag + flusso + v1)) << c.nome;
        std::string errore;
        ASSERT_TRUE(Cammina(leggi(p), errore)) << c.nome << ": the fixture breaks " << errore;

        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        QStringList letti;
        for (int i = 1; i <= t.TextFrameNum(); ++i)
            letti << t.TextFrameName(i) + "=" + t.TextFrame(i);
        EXPECT_TRUE(letti.contains("TALB=Album")) << c.nome << letti.join('|').toStdString();
        EXPECT_EQ(t.CommentFrame(), "Un commento") << c.nome;

        for (const QString& titolo : {QStringLiteral("Nuovo"), QString(60, 'T')}) {
            t.Song = titolo;
            ASSERT_EQ(t.Save(id3::Campo::Titolo), id3::Esito::Ok) << c.nome;
            const QByteArray dopo = leggi(p);
            const std::optional<TagLetto> letto = Cammina(dopo, errore);
            ASSERT_TRUE(letto) << c.nome << ": the saved tag breaks " << errore;
            std::vector<FrameLetto> attesi;
            for (const Pezzo& f : c.frame)
                attesi.push_back({f.id, f.id == "TIT2" ? CorpoTesto(titolo.toLatin1()) : f.corpo});
            EXPECT_EQ(letto->frame.size(), attesi.size()) << c.nome;
            for (const FrameLetto& atteso : attesi)
                EXPECT_NE(std::find(letto->frame.begin(), letto->frame.end(), atteso),
                          letto->frame.end())
                    << c.nome << ": " << atteso.id.toStdString() << " lost";
            EXPECT_EQ(letto->frame.front().id, "TIT2") << c.nome; // where the old one stood
            EXPECT_TRUE(dopo.mid(letto->fine, flusso.size()) == flusso) << c.nome << ": audio";
            EXPECT_EQ(dopo.size(), letto->fine + flusso.size() + 128) << c.nome;
            EXPECT_TRUE(dopo.right(128).mid(33) == v1.mid(33)) << c.nome << ": ID3v1 block";

            QByteArray figura;
            QStringList ids;
            for (const Pezzo& f : c.frame)
                ids << QString::fromLatin1(f.id);
            EXPECT_EQ(IdsTagLib(p, figura).join('|').toStdString(), ids.join('|').toStdString())
                << c.nome;
            EXPECT_TRUE(figura == immagine) << c.nome << ": TagLib's picture";
        }
    }
}
