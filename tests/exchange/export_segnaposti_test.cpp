/*
 * Checks how placeholders in an export template are replaced, running each row of one table
 * through both the text and the HTML function. The same inputs have two expected results because
 * line breaks and tabs differ between the two.
 */
#include "exchange/segnaposti.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nome;
    QString modello;
    QString data;
    qint32 numero;
    qint32 totale;
    QString testo;
    QString html;
};

// Matching is case-sensitive and needs no separator: "%Tab" with a total of 7 is "%T" followed by
// "ab", giving "7ab". HTML has no tab placeholder, so "%tab%" stays as written there. The date
// goes in before "%N" is replaced, so one inside it is expanded too.
const Caso kCasi[] = {
    {"numero_e_totale_con_a_capo", "Record %R di %T%N", "", 3, 10, "Record 3 di 10\r\n",
     "Record 3 di 10<br>"},
    {"tab_solo_nel_testo", "%R%tab%D", "05/03/2004", 12, 1, "12\t05/03/2004", "12%tab05/03/2004"},
    {"totale_prima_di_tab", "%Tab", "", 1, 7, "7ab", "7ab"},
    {"minuscole_restano", "%r %t %d %n", "x", 1, 2, "%r %t %d %n", "%r %t %d %n"},
    {"ogni_occorrenza", "%R-%R", "", 5, 9, "5-5", "5-5"},
    {"percento_doppio", "%%R", "", 2, 9, "%2", "%2"},
    {"senza_segnaposti", "Scheda", "", 1, 1, "Scheda", "Scheda"},
    {"vuoto", "", "", 1, 1, "", ""},
    {"data_con_segnaposto_espansa_dopo", "%D", "a%Nb", 1, 1, "a\r\nb", "a<br>b"},
    {"segni_attaccati", "%R%T%N%tab%", "", 1, 2, "12\r\n\t%", "12<br>%tab%"},
    {"percento_senza_segno", "100% %x %%T", "", 1, 3, "100% %x %3", "100% %x %3"},
    {"numeri_a_32_bit", "%R/%T", "", 40000, 2147483647, "40000/2147483647", "40000/2147483647"},
};

class Segnaposti : public testing::TestWithParam<Caso> {};

TEST_P(Segnaposti, TestoEHtml) {
    const Caso& c = GetParam();
    EXPECT_EQ(SostituisciSegnapostiTesto(c.modello, c.data, c.numero, c.totale), c.testo);
    EXPECT_EQ(SostituisciSegnapostiHtml(c.modello, c.data, c.numero, c.totale), c.html);
}

// Each nome becomes part of a test name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Casi, Segnaposti, testing::ValuesIn(kCasi),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
