// The MP3 readers on a file's bytes: the tag layer (ID3v1 block, the ID3v2 tag rewritten for
// TagLib, the stream values) and the self-contained header reader, then what the editor
// and the import make of the result.

#include "music/brano.h"
#include "music/mp3import.h"
#include "music/mp3tag.h"
#include "platform/id3.h"
#include "platform/id3_p.h"

#include <QStringList>

#include <taglib/tbytevectorstream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void verifica(bool vero, const char* cosa) {
    if (!vero) {
        std::fprintf(stderr, "invariant broken: %s\n", cosa);
        std::abort();
    }
}

id3::TagV2Ripulito ripulisci(const QByteArray& dati) {
    TagLib::ByteVectorStream s(
        TagLib::ByteVector(dati.constData(), static_cast<unsigned>(dati.size())));
    return id3::RipulisciTagV2(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray dati(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    id3::TagMp3 tag;
    const id3::Esito esito = tag.ReadBytes(dati);
    verifica(esito == id3::Esito::Ok || esito == id3::Esito::NonLeggibile, "read result");
    verifica(tag.HaveTag() >= 0 && tag.HaveTag() <= 3, "HaveTag in 0..3");
    verifica(tag.TextFrameNum() >= 0 && tag.TextFrameNum() <= id3::FrameTestoMassimi,
             "frame count within the bound");
    // A character comes from a byte at least, and a genre's numbers gain their parentheses.
    constexpr qsizetype Parentesi = 2 * id3::ValoriMassimi;
    qsizetype testo = tag.CommentFrame().size();
    verifica(tag.CommentFrame().size() <= id3::TestoFrameMassimo, "a comment within its bound");
    for (int i = 1; i <= tag.TextFrameNum(); ++i) {
        const QString id = tag.TextFrameName(i);
        verifica(id.size() >= 3 && id.size() <= 4 && id.startsWith(QLatin1Char('T')),
                 "text frame ids");
        verifica(tag.TextFrame(i).size() <= id3::TestoFrameMassimo + Parentesi,
                 "a frame's text within its bound");
        testo += tag.TextFrame(i).size();
    }
    verifica(testo <= id3::TestoTotaleMassimo + Parentesi * tag.TextFrameNum(),
             "the tag's text within its bound");
    verifica(tag.Length >= 0 && tag.Bitrate >= 0 && tag.Frequency >= 0, "stream values");
    verifica(tag.Genre.isEmpty() || id3::GeneriId3v1().contains(tag.Genre), "genre name");

    // The rewritten tag keeps the tag's place and size, and rewriting it again changes
    // nothing.
    const id3::TagV2Ripulito v2 = ripulisci(dati);
    if (v2.inizio >= 0) {
        verifica(v2.inizio + v2.byte.size() <= dati.size(), "rewrite stays inside the file");
        verifica(v2.tralasciati <= v2.frame, "frames left out were met");
        if (v2.inizio == 0 && v2.byte.size() >= 10) {
            QByteArray riscritto = dati;
            riscritto.replace(0, v2.byte.size(), v2.byte);
            const id3::TagV2Ripulito ancora = ripulisci(riscritto);
            verifica(ancora.inizio == 0 && ancora.byte == v2.byte, "rewrite is stable");
            verifica(ancora.tralasciati == 0, "what passed the bounds passes them again");
        }
    }

    // An edit of a tag that reads keeps the bytes after it and reads back with the new
    // title and without the old comment.
    if (v2.inizio == 0 && !v2.rifiutato && (tag.HaveTag() & 2) && dati.size() >= 10 &&
        dati.at(3) >= 2) {
        const qint64 lunghezza = id3::LunghezzaTagV2(dati.left(10));
        if (lunghezza >= 0 && lunghezza <= dati.size()) {
            const QByteArray vecchio = dati.left(static_cast<qsizetype>(lunghezza));
            const QByteArray nuovo = id3::TagV2Modificato(
                vecchio,
                {{id3::Campo::Titolo, QStringLiteral("Fuzz")}, {id3::Campo::Commento, QString()}},
                vecchio.size());
            verifica(!nuovo.isEmpty(), "a tag that reads can be edited");
            verifica(id3::LunghezzaTagV2(nuovo.left(10)) == nuovo.size(),
                     "the edited tag spans its bytes");
            id3::TagMp3 letto;
            const QByteArray modificato = nuovo + dati.mid(vecchio.size());
            letto.ReadBytes(modificato);
            verifica((letto.HaveTag() & 2) && letto.CommentFrame().isEmpty(), "edit reads back");
            bool titolo = false;
            for (int i = 1; i <= letto.TextFrameNum(); ++i)
                if (letto.TextFrameName(i) == QLatin1String("TIT2"))
                    titolo = letto.TextFrame(i) == QLatin1String("Fuzz");
            // Unless the frames before it took all the tag may give.
            verifica(titolo || ripulisci(modificato).campiTralasciati.testFlag(id3::Campo::Titolo),
                     "the new title is the tag's title");
            // Every other text frame reads back in its order, where the first read left none
            // out and the new title cannot take a bound's last room. By id: TagLib reads a
            // frame whose data length indicator says more than its size into what follows it.
            if (v2.tralasciati == 0 && tag.TextFrameNum() + 1 < id3::FrameTestoMassimi &&
                testo * 3 + 1024 < id3::TestoTotaleMassimo) {
                const auto altri = [](const id3::TagMp3& t) {
                    QStringList out;
                    for (int i = 1; i <= t.TextFrameNum(); ++i)
                        if (t.TextFrameName(i) != QLatin1String("TIT2"))
                            out << t.TextFrameName(i);
                    return out;
                };
                verifica(altri(letto) == altri(tag), "an edit keeps the frames it does not edit");
            }
        }
    }

    // TagLib gets an APE tag's footer with no items, where it looks for one.
    {
        TagLib::ByteVectorStream s(
            TagLib::ByteVector(dati.constData(), static_cast<unsigned>(dati.size())));
        const long piede = id3::PosizionePiedeApe(s);
        verifica(piede < 0 || (piede + 32 <= dati.size() && dati.mid(piede, 8) == "APETAGEX"),
                 "an APE footer where the reader finds one");
    }

    const VistaTag vista = VistaDaTag(tag);
    verifica(vista.durata.contains(QLatin1Char(':')), "duration text");
    const CanzoneMp3 c = ValoriCanzone(tag, QStringLiteral("/m/brano.mp3"), false, 2026);
    verifica(!c.titolo.isEmpty() && !c.anno.isEmpty(), "a song always has title and year");

    brano b;
    b.LeggiDati(dati);
    (void)b.Genere();
    (void)b.Durata();
    return 0;
}
