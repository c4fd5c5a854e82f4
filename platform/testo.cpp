/*
 * Turns bytes into text by trying strict UTF-8 on the whole input first; a single invalid sequence
 * sends all of it through the Windows-1252 table instead.
 */
#include "platform/testo.h"

#include <QStringDecoder>

namespace testo {

namespace {

// Code points of the bytes 0x80..0x9F; the other bytes equal Latin-1.
constexpr char16_t Cp1252Alti[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString DecodificaCp1252(const QByteArray& dati) {
    QString testo;
    testo.reserve(dati.size());
    for (const char c : dati) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 takes entry 0, U+20AC, while 0xE8 stays U+00E8.
        testo += (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252Alti[b - 0x80]) : QChar(b);
    }
    return testo;
}

QString Decodifica(const QByteArray& dati) {
    const QByteArray corpo = dati.startsWith("\xEF\xBB\xBF") ? dati.mid(3) : dati;
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Storing into a QString runs the decoding; hasError means nothing before that.
    QString testo = utf8.decode(corpo);
    if (!utf8.hasError())
        return testo;
    return DecodificaCp1252(corpo);
}

} // namespace testo
