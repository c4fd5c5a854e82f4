/*
 * Reads an MP3 file's technical data and ID3v1 tag straight from its bytes. The bytes come from a
 * mapped file, a read copy or the caller's memory, and pass through the same two steps: one looks
 * for the first valid frame header near the start, the other looks at the last 128 bytes. The
 * header step first estimates the duration from size and bit rate, then replaces it when a Xing
 * header gives a frame count. The genre table is built once and shared by all objects.
 */
#include "music/brano.h"

#include "core/utilita.h"
#include "core/valore.h"
#include "platform/id3.h"
#include "platform/id3_p.h"
#include "platform/testo.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bit rates in kbit/s by index 0..14: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I,
// and their layers II and III.
constexpr std::array<std::array<int, 15>, 5> TabelleBitRate = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

// Sampling rates by version bits (00 MPEG 2.5, 10 MPEG 2, 11 MPEG 1) and index.
constexpr int Frequenze[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Needs four readable bytes. Besides the eleven sync bits it refuses the reserved version, layer
// and sampling rate values and bit rate index 15, so the table lookups in leggiIntestazione() need
// no range checks of their own.
bool intestazione(const uchar* p) {
    const quint32 h = (quint32{p[0]} << 24) | (quint32{p[1]} << 16) | (quint32{p[2]} << 8) | p[3];
    return (h >> 21) == 0x7FF && ((h >> 19) & 3) != 1 && ((h >> 17) & 3) != 0 &&
           ((h >> 12) & 0xF) != 0xF && ((h >> 10) & 3) != 3;
}

QString testoFisso(const uchar* p, int n) {
    return testo::Decodifica(QByteArray(reinterpret_cast<const char*>(p), n));
}

} // namespace

const QStringList& brano::Generi() {
    static const QStringList generi = [] {
        QStringList g = id3::GeneriId3v1();
        g << "Goa"
          << "Drum & Bass"
          << "Club-House"
          << "Hardcore"
          << "Terror"
          << "Indie"
          << "BritPop"
          << "Afro-Punk"
          << "Polsk Punk"
          << "Beat"
          << "Christian Gangsta Rap"
          << "Heavy Metal"
          << "Black Metal"
          << "Crossover"
          << "Contemporary Christian"
          << "Christian Rock"
          << "Merengue"
          << "Salsa"
          << "Thrash Metal"
          << "Anime"
          << "JPop"
          << "Synthpop"
          << " ";
        // These spellings replace names by position, some of them just appended: 131 turns "Indie"
        // into "indie". The positions count on the base list ending at 125, which puts "Goa" at
        // 126 and the blank at 148.
        const std::pair<int, const char*> propri[] = {
            {27, "Trip Hop"},     {40, "Alt. Rock"},
            {59, "Gangsta Rap"},  {62, "Pop/Punk"},
            {67, "Phychedelic"},  {81, "Folk/Rock"},
            {84, "Fast-Fusion"},  {89, "Blue Grass"},
            {90, "Avantegarde"},  {117, "power Ballad"},
            {123, "A Capella"},   {131, "indie"},
            {132, "Brit Pop"},    {140, "Comteporary Christian"},
            {144, "Trash Metal"}, {147, "Synth Pop"}};
        for (const auto& [n, nome] : propri)
            g[n] = QString::fromUtf8(nome);
        return g;
    }();
    return generi;
}

QString brano::Genere() const {
    return Generi().at(std::min(m_genere, 148));
}

void brano::setNomeFile(const QString& percorso) {
    // Cleared here because leggiIntestazione() leaves the flag alone when it finds no header.
    m_vbr = false;
    QFile f(percorso);
    if (f.open(QIODevice::ReadOnly)) {
        const qint64 n = f.size();
        QByteArray copia;
        // Mapping avoids loading the whole file. If it fails the file is read into copia, which
        // must live as long as dati points into it. An empty file gives no data and skips both
        // steps.
        const uchar* dati = n > 0 ? f.map(0, n) : nullptr;
        if (!dati && n > 0) {
            copia = f.readAll();
            dati = reinterpret_cast<const uchar*>(copia.constData());
        }
        if (dati) {
            leggiIntestazione(dati, copia.isEmpty() ? n : copia.size());
            leggiId3v1(dati, copia.isEmpty() ? n : copia.size());
        }
    }
    // The name is set even when the file could not be opened. Without a slash lastIndexOf() gives
    // -1, so mid(0) keeps the whole text.
    m_nomeFile = percorso.mid(percorso.lastIndexOf(QLatin1Char('/')) + 1);
}

void brano::LeggiDati(const QByteArray& dati) {
    m_vbr = false;
    const auto* p = reinterpret_cast<const uchar*>(dati.constData());
    leggiIntestazione(p, dati.size());
    leggiId3v1(p, dati.size());
}

void brano::leggiIntestazione(const uchar* dati, qint64 n) {
    // The header is looked for as far as the tag reader looks for the stream: a large file
    // of anything else is not read through.
    const qint64 cerca = std::min(n, qint64{id3::RicercaMassima});
    qint64 p = 0;
    // The bound keeps the four bytes that intestazione() reads inside the data.
    while (p + 3 < cerca && !intestazione(dati + p))
        ++p;
    if (p + 3 >= cerca)
        return;
    const uchar* h = dati + p;
    const int versione = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int indice = h[2] >> 4;
    const int frequenza = Frequenze[versione][(h[2] >> 2) & 3];
    static const char* const versioni[] = {
        "MPEG 2.5 (unofficial)", "", "MPEG 2.0 (ISO/IEC 13818-3)", "MPEG 1.0 (ISO/IEC 11172-3)"};
    static const char* const layers[] = {"", "Layer III", "Layer II", "Layer I"};
    m_versione = QString::fromLatin1(versioni[versione]);
    m_layer = QString::fromLatin1(layers[layer]);
    m_crc = TestoSiNo((h[1] & 1) == 0);
    const int tabella = versione == 3 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitRate = TabelleBitRate[static_cast<size_t>(tabella)][static_cast<size_t>(indice)];
    m_bitRate = QString::number(bitRate);
    m_vbr = indice == 0;
    m_sampleRate = QString::number(frequenza);
    static const char* const modi[] = {"Stereo", "Joint Stereo (Stereo)", "Dual Channel (Stereo)",
                                       "Single Channel (Mono)"};
    m_canali = QString::fromLatin1(modi[h[3] >> 6]);
    m_copyright = TestoSiNo(h[3] & 0x08);
    m_original = TestoSiNo(h[3] & 0x04);
    static const char* const enfasi[] = {"No", "50/15 ms", "", "CCT J.17"};
    m_enfasi = QString::fromLatin1(enfasi[h[3] & 3]);

    // A free-format header has bit rate 0 and would divide by zero, so it gets no estimate.
    // Otherwise 4,000,000 bytes at 128 kbit/s make 250 seconds, less one: 249, shown as "04:09".
    if (bitRate > 0) {
        const double secondi = ArrotondaPari(static_cast<double>(n) * 8 / 1000 / bitRate - 1);
        const qint64 s = static_cast<qint64>(secondi);
        m_durata = QStringLiteral("%1:%2")
                       .arg(s / 60, 2, 10, QLatin1Char('0'))
                       .arg(s % 60, 2, 10, QLatin1Char('0'));
    }

    // The Xing header lies inside the first frame: the search stops at the next frame.
    const qint64 fineXing = std::min(n, p + id3::RicercaMassima);
    for (qint64 q = p + 1; q + 3 < fineXing && !intestazione(dati + q); ++q) {
        if (std::memcmp(dati + q, "Xing", 4) != 0)
            continue;
        m_vbr = true;
        // A header cut off by the end of the data still marks the file as variable, but the
        // duration stays the estimate made above.
        if (q + 16 > n || frequenza == 0)
            return;
        const uchar* c = dati + q + 8;
        const quint32 frame =
            (quint32{c[0]} << 24) | (quint32{c[1]} << 16) | (quint32{c[2]} << 8) | c[3];
        // Samples per frame: 384 in layer I, 1152 in layer II and MPEG-1 layer III, 576 in
        // layer III of MPEG-2 and 2.5.
        const int campioni = layer == 3 ? 384 : (layer == 1 && versione != 3 ? 576 : 1152);
        // At 44100 Hz, 10000 frames of 1152 samples last about 261 seconds, shown as "4:21".
        const qint64 s =
            static_cast<qint64>(ArrotondaPari(static_cast<double>(frame) * campioni / frequenza));
        m_durata = QString::number(s / 60) +
                   (s % 60 > 9 ? QStringLiteral(":") : QStringLiteral(":0")) +
                   QString::number(s % 60);
        return;
    }
}

void brano::leggiId3v1(const uchar* dati, qint64 n) {
    if (n < 128)
        return;
    // The tag is a fixed block at the very end, so without "TAG" at this exact place the fields
    // are left as they were.
    const uchar* t = dati + n - 128;
    if (std::memcmp(t, "TAG", 3) != 0)
        return;
    m_titolo = testoFisso(t + 3, 30);
    m_autore = testoFisso(t + 33, 30);
    m_album = testoFisso(t + 63, 30);
    m_anno = testoFisso(t + 93, 4);
    // The comment stops at 29 bytes because byte 126 holds the track number and byte 127 the
    // genre.
    m_commenti = testoFisso(t + 97, 29);
    m_traccia = t[126];
    // Values above the table's end become 148, the blank name: 255 is stored as 148.
    m_genere = std::min<int>(t[127], 148);
}
