#pragma once
// MP3 files made by the tests: valid MPEG-1 layer III frames (128 kbit/s, 44100 Hz, 417
// bytes each), an ID3v2 tag written by TagLib and an ID3v1 block from our own writer.

#include "platform/id3.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <utility>
#include <vector>

namespace mp3prova {

constexpr int ByteFrame = 417;

// `frame` frames; the fourth header byte carries mode, copyright (0x08) and original (0x04).
inline QByteArray Flusso(int frame, quint8 quarto = 0x00) {
    QByteArray f(ByteFrame, '\0');
    f[0] = static_cast<char>(0xFF);
    f[1] = static_cast<char>(0xFB);
    f[2] = static_cast<char>(0x90);
    f[3] = static_cast<char>(quarto);
    QByteArray out;
    out.reserve(ByteFrame * frame);
    for (int i = 0; i < frame; ++i)
        out += f;
    return out;
}

inline bool Scrivi(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

using Frame = std::vector<std::pair<QByteArray, QString>>;

// Adds an ID3v2 tag (version 3 or 4) holding these text frames.
inline bool TagV2(const QString& percorso, const Frame& frame, int versione = 3) {
    const QByteArray nome = QFile::encodeName(percorso);
    TagLib::MPEG::File f(nome.constData());
    TagLib::ID3v2::Tag* t = f.ID3v2Tag(true);
    for (const auto& [id, testo] : frame) {
        auto* fr = new TagLib::ID3v2::TextIdentificationFrame(
            TagLib::ByteVector(id.constData(), static_cast<unsigned>(id.size())),
            TagLib::String::UTF8);
        fr->setText(TagLib::String(testo.toStdString(), TagLib::String::UTF8));
        t->addFrame(fr);
    }
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                  versione == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
}

struct V1 {
    QString titolo, artista, album, anno, commento;
    quint8 traccia = 0;
    quint8 genere = 255;
};

inline QByteArray BloccoV1(const V1& v) {
    return id3::BloccoId3v1(v.titolo, v.artista, v.album, v.anno, v.commento, v.traccia, v.genere);
}

// A file of `frame` frames with the tags asked for (v2 first, v1 at the end).
inline bool Crea(const QString& percorso, int frame, const Frame* v2 = nullptr,
                 const V1* v1 = nullptr, quint8 quarto = 0x00) {
    if (!Scrivi(percorso, Flusso(frame, quarto)))
        return false;
    if (v2 && !TagV2(percorso, *v2))
        return false;
    if (v1) {
        QFile f(percorso);
        if (!f.open(QIODevice::Append) || f.write(BloccoV1(*v1)) != 128)
            return false;
    }
    return true;
}

// Raw ID3v2.3 pieces, for tags no tag writer makes: frames nested in chapters, frames that
// inflate to gigabytes.
inline QByteArray Sincrono(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, n >>= 7)
        b[i] = static_cast<char>(n & 0x7F);
    return b;
}

inline QByteArray FrameGrezzo(const QByteArray& id, const QByteArray& corpo, quint8 flag2 = 0) {
    QByteArray b = id;
    const auto n = static_cast<quint32>(corpo.size());
    for (int i = 3; i >= 0; --i)
        b.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    b.append('\0');
    b.append(static_cast<char>(flag2));
    return b + corpo;
}

// A text frame body: Latin-1 encoding byte, then the text.
inline QByteArray CorpoTesto(const QByteArray& testo) {
    return QByteArray(1, '\0') + testo;
}

// A comment frame body: Latin-1, language, description, text.
inline QByteArray CorpoCommento(const QByteArray& descrizione, const QByteArray& testo) {
    return QByteArray(1, '\0') + "ita" + descrizione + QByteArray(1, '\0') + testo;
}

// An ID3v2.2 frame: three-letter id, three-byte size.
inline QByteArray Frame22(const QByteArray& id, const QByteArray& corpo) {
    QByteArray b = id;
    const auto n = static_cast<quint32>(corpo.size());
    for (int i = 2; i >= 0; --i)
        b.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    return b + corpo;
}

inline QByteArray TagGrezzo(const QByteArray& frame, int versione = 3, int padding = 64,
                            quint8 flag = 0) {
    return "ID3" + QByteArray(1, static_cast<char>(versione)) + QByteArray(1, '\0') +
           QByteArray(1, static_cast<char>(flag)) +
           Sincrono(static_cast<quint32>(frame.size() + padding)) + frame +
           QByteArray(padding, '\0');
}

// The audio of a file's bytes: what lies between its ID3v2 tag (at the start) and its ID3v1
// block.
inline QByteArray Audio(const QByteArray& file) {
    qsizetype da = 0;
    if (file.startsWith("ID3") && file.size() >= 10) {
        da = 10;
        for (int i = 6; i < 10; ++i)
            da += qsizetype{static_cast<uchar>(file.at(i))} << (7 * (9 - i));
        if (static_cast<uchar>(file.at(5)) & 0x10)
            da += 10;
    }
    qsizetype a = file.size();
    if (a - 128 >= da && file.mid(a - 128, 3) == "TAG")
        a -= 128;
    return file.mid(da, a - da);
}

// An ID3v2.4 frame: its size in seven-bit bytes.
inline QByteArray Frame24(const QByteArray& id, const QByteArray& corpo) {
    return id + Sincrono(static_cast<quint32>(corpo.size())) + QByteArray(2, '\0') + corpo;
}

// Tags that cost a reader far more than their bytes, each about `byte` bytes long, with a
// plain title after the costly frame.
inline QByteArray TitoloDopo() {
    return FrameGrezzo("TIT2", CorpoTesto("Titolo"));
}

// A 2.4 artist of values "a" separated by NULs.
inline QByteArray TagValoriSeparati(qsizetype byte) {
    QByteArray corpo;
    corpo.reserve(byte + 1);
    corpo.append('\0');
    while (corpo.size() < byte)
        corpo.append("a\0", 2);
    return TagGrezzo(Frame24("TPE1", corpo) + TitoloDopo(), 4);
}

// A genre of "(1)" repeated.
inline QByteArray TagGenereRipetuto(qsizetype byte) {
    QByteArray testo;
    testo.reserve(byte);
    while (testo.size() < byte)
        testo.append("(1)");
    return TagGrezzo(FrameGrezzo("TCON", CorpoTesto(testo)) + TitoloDopo());
}

// An album of `byte` letters.
inline QByteArray TagTestoLungo(qsizetype byte) {
    return TagGrezzo(FrameGrezzo("TALB", CorpoTesto(QByteArray(byte, 'a'))) + TitoloDopo());
}

// Titles of one letter, as many as fill `byte` bytes.
inline QByteArray TagMoltiFrame(qsizetype byte) {
    const QByteArray uno = FrameGrezzo("TIT2", CorpoTesto("x"));
    QByteArray frame;
    frame.reserve(byte + uno.size());
    while (frame.size() < byte)
        frame += uno;
    return TagGrezzo(frame);
}

// An APE tag (header, items, footer) of `elementi` one-letter items, each under its own key.
inline QByteArray TagApe(qsizetype elementi) {
    const auto piccolo = [](quint32 n) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray voci;
    for (qsizetype i = 0; i < elementi; ++i) {
        voci += piccolo(1) + piccolo(0) + "K" + QByteArray::number(i) + QByteArray(1, '\0');
        voci += 'v';
    }
    const auto bordo = [&](quint32 flag) {
        return "APETAGEX" + piccolo(2000) + piccolo(static_cast<quint32>(voci.size() + 32)) +
               piccolo(static_cast<quint32>(elementi)) + piccolo(flag) + QByteArray(8, '\0');
    };
    return bordo(0xA0000000) + voci + bordo(0x80000000);
}

// `livelli` chapter (or table-of-contents) frames, each holding the next, the innermost a
// title; built from the inside out without copying the growing tail.
inline QByteArray Annidati(int livelli, bool capitolo) {
    const QByteArray interno = FrameGrezzo("TIT2", CorpoTesto("dentro"));
    const QByteArray campi =
        capitolo ? QByteArray("c\0", 2) + QByteArray(16, '\0') : QByteArray("t\0\0\0", 4);
    const QByteArray id = capitolo ? "CHAP" : "CTOC";
    std::vector<QByteArray> teste(static_cast<size_t>(livelli));
    auto resto = static_cast<quint32>(interno.size());
    for (int i = livelli - 1; i >= 0; --i) {
        resto += static_cast<quint32>(campi.size());
        QByteArray h = id;
        for (int b = 3; b >= 0; --b)
            h.append(static_cast<char>((resto >> (8 * b)) & 0xFF));
        h.append(2, '\0');
        teste[static_cast<size_t>(i)] = h + campi;
        resto += 10;
    }
    QByteArray out;
    out.reserve(resto);
    for (const QByteArray& h : teste)
        out += h;
    return out + interno;
}

} // namespace mp3prova
