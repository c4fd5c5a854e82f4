/*
 * Compares testo::Decodifica with the expected text for a table of byte strings: valid UTF-8 is
 * read as such, and input with any invalid sequence is read whole as Windows-1252.
 */
#include "platform/testo.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nome;
    QByteArray dati;
    QString atteso;
};

TEST(Decodifica, Utf8ElseWindows1252) {
    // One bad byte changes how the entire input is read: C3 A0 alone is U+00E0, but with a lone E8
    // after it the pair becomes U+00C3 U+00A0. The byte-order mark has its own literal because the
    // hex escape would otherwise take in the letters abc.
    const Caso casi[] = {
        {"ascii", "Rossi", QStringLiteral("Rossi")},
        {"empty", "", QString()},
        {"utf-8 accents", "citt\xC3\xA0 \xE2\x82\xAC", QStringLiteral("citt\u00E0 \u20AC")},
        {"utf-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "abc",
         QStringLiteral("abc")},
        {"1252 accents", "citt\xE0", QStringLiteral("citt\u00E0")},
        {"1252 high range", "\x80\x85\x8A\x92\x96\x99\x9F",
         QStringLiteral("\u20AC\u2026\u0160\u2019\u2013\u2122\u0178")},
        {"1252 unassigned bytes keep Latin-1", "\x81\x8D\x8F\x90\x9D",
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"mixed: valid utf-8 then a 1252 byte", "\xC3\xA0 \xE8",
         QStringLiteral("\u00C3\u00A0 \u00E8")},
        {"truncated utf-8 sequence", "ab\xE2\x82", QStringLiteral("ab\u00E2\u201A")},
        {"overlong encoding is not utf-8", "\xC0\xAF", QStringLiteral("\u00C0\u00AF")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(testo::Decodifica(c.dati), c.atteso) << c.nome;
}

} // namespace
