/*
 * Checks formula evaluation from the bare expression up to the formulas stored in a collection.
 * Tables give a formula and its expected text, and the syntax tables run under both an Italian and
 * an English locale because the decimal separator changes what counts as a number. Failures are
 * told apart by number: #1 for a name that is no field, #2 for a field without a value, #3 for an
 * expression that cannot be computed. The later tests add formulas that depend on each other and
 * values read from the database.
 */
#include "plus/campi.h"
#include "plus/formule.h"
#include "plus/matheval.h"
#include "plus/modello.h"
#include "plus_fixture.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// One formula with the text expected under each locale, so that a row also states where the two
// must differ.
struct Caso {
    const char* nome;
    const char* formula;
    const char* italiano; // result with "," as decimal separator
    const char* inglese;  // result with "."
};

// Field values the formulas below name: a missing key has no field at all.
const QHash<QString, QString> valori{
    {"a", "2"},         {"ab", "5"},         {"prezzo", "3"},   {"testo", "abc"}, {"vuoto", ""},
    {"mille", "1 000"}, {"mezzo", "0,5"},    {"half", "0.5"},   {"b", "100000"},  {"inf", "4"},
    {"nan", "5"},       {"importo", "12.5"}, {"costo", "35,50"}};

// Stands in for the lookup of a record's fields, with its three outcomes: found with a value,
// known but without a value, and no such field, which is the default ValoreNome. The hash is
// walked because its own lookup is case-sensitive, while "PREZZO" has to find "prezzo".
ValoreNome risolvi(const QString& nome) {
    if (nome == "senzavalore")
        return {ValoreNome::ValoreAssente, {}};
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0)
            return {ValoreNome::Trovato, it.value()};
    return {};
}

const char* const n3 = "Formula non risolvibile #3";

const Caso casi[] = {
    {"subtraction left to right", "3 - 2 - 1", "0", "0"},
    {"power left to right", "2 ^ 3 ^ 2", "64", "64"},
    {"leading minus is a sign", "- 2 ^ 2", "4", "4"},
    {"minus with a number before it subtracts", "3 - 2 ^ 2", "-1", "-1"},
    {"minus after an operator is a sign", "2 * - 3 ^ 2", "18", "18"},
    {"integer division", "7 \\ 2", "3", "3"},
    {"division before multiplication", "8 / 2 * 4", "16", "16"},
    {"integer division before multiplication", "3 * 5 \\ 2", "6", "6"},
    {"integer division rounds halves to even up", "7,5 \\ 2", "4", n3},
    {"integer division rounds halves to even down", "6,5 \\ 2", "3", n3},
    {"integer division of a point decimal", "7.5 \\ 2", n3, "4"},
    {"decimal result", "10 / 4", "2,5", "2.5"},
    {"group joins the digits beside it", "2 ( 3 )", "23", "23"},
    {"two groups join", "( 2 ) ( 3 )", "23", "23"},
    {"single group", "( 1 )", "1", "1"},
    {"nested groups", "( ( 1 + 2 ) * ( 3 - 1 ) )", "6", "6"},
    {"minus minus", "5 - - 3", "8", "8"},
    {"leading plus", "+ 3", n3, n3},
    {"plus after an operator", "2 * + 3", n3, n3},
    {"two signs", "- - 3", n3, n3},
    {"empty group", "( )", n3, n3},
    {"division by zero", "10 / 0", n3, n3},
    {"integer division by zero", "1 \\ 0", n3, n3},
    {"unbalanced", "( 1 + 2", n3, n3},
    {"no real power", "( 0 - 8 ) ^ ( 1 / 2 )", n3, n3},
    {"no field name", "2 * 3", "6", "6"},
    {"text value", "testo + 1", n3, n3},
    {"empty value minus", "vuoto - 1", "-1", "-1"},
    {"empty value plus", "vuoto + 1", n3, n3},
    {"blanks inside a value", "mille * 2", "2000", "2000"},
    {"a name inside another is left alone", "a + ab", "7", "7"},
    {"longer name first", "ab + a", "7", "7"},
    {"names ignore case", "PREZZO * 2", "6", "6"},
    {"operator glued to a name", "prezzo*2", "Formula non risolvibile #1",
     "Formula non risolvibile #1"},
    {"unknown field", "nessuno + 1", "Formula non risolvibile #1", "Formula non risolvibile #1"},
    {"field without a value", "senzavalore + 1", "Formula non risolvibile #2",
     "Formula non risolvibile #2"},
    {"value with the locale's separator", "mezzo * 4", "2", n3},
    {"value with the other separator", "half * 4", n3, "2"},
    {"point decimal is no grouping", "importo * 4", n3, "50"},
    {"comma decimal is no grouping", "costo * 6", "213", n3},
    {"constant with a point decimal", "12.5 * 4", n3, "50"},
    {"constant with a comma decimal", "35,50 * 6", "213", n3},
    {"constant grouped in thousands", "1.000 * 2", "2000", "2"},
    {"constant grouped with decimals", "1.000,5 * 2", "2001", n3},
    {"fifteen digits", "10 ^ 14", "100000000000000", "100000000000000"},
    {"huge result in exponent form", "10 ^ 15", "1E+15", "1E+15"},
    {"huge partial result keeps its value", "10 ^ 15 + 1", "1E+15", "1E+15"},
    {"huge partial results subtract exactly", "10 ^ 15 - 10 ^ 15 + 1", "1", "1"},
    {"huge over huge", "10 ^ 20 / 10 ^ 19", "10", "10"},
    {"tiny partial result then plus", "prezzo / 100000 + 1", "1,00003", "1.00003"},
    {"tiny partial result then times", "prezzo / b * 2", "6E-05", "6E-05"},
    {"tiny partial result in a group", "( 1 / 1000000 ) * 1000000", "1", "1"},
    {"tiny negative partial result", "0 - 1 / 100000 * 2", "-2E-05", "-2E-05"},
    {"tiny partial result subtracted", "1 - 1 / 100000", "0,99999", "0.99999"},
    {"tiny and huge partial results", "1 / 10 ^ 300 * 10 ^ 300", "1", "1"},
    {"inf names a field", "inf * 2", "8", "8"},
    {"nan names a field", "nan + 1", "6", "6"},
    {"letters in the formula", "1e5 + 1", n3, n3},
    {"one third", "1 / 3", "0,333333333333333", "0.333333333333333"},
};

// The parameter picks the locale: true for Italian, false for English.
class Formule : public testing::TestWithParam<bool> {};

} // namespace

// Results show up to 15 significant digits, so 10 ^ 14 is written out and 10 ^ 15 turns to
// exponent form. That form is for the final text only: partial results keep their numeric value,
// which is why 10 ^ 15 - 10 ^ 15 + 1 gives 1.
TEST_P(Formule, EdgeTable) {
    const bool italiano = GetParam();
    const QLocale locale(italiano ? "it_IT" : "en_US");
    for (const Caso& c : casi)
        EXPECT_EQ(ValutaFormula(c.formula, risolvi, locale),
                  QString::fromUtf8(italiano ? c.italiano : c.inglese))
            << c.nome << ": " << c.formula;
}

// Names the two runs after their locale, so a failure shows which one it belongs to.
INSTANTIATE_TEST_SUITE_P(Locali, Formule, testing::Bool(),
                         [](const auto& p) { return p.param ? "it_IT" : "en_US"; });

// A value read as an operand: the other of "," and "." only groups thousands before the
// decimal separator; anywhere else the value is no number. Each value is read where a
// formula holds nothing else, as a left operand and as a right one.
TEST_P(Formule, OperandsReadWithTheUsersDecimalSeparator) {
    const bool italiano = GetParam();
    const QLocale locale(italiano ? "it_IT" : "en_US");
    // Groups must have three digits each after a first one of one to three. In Italian "1.000" is
    // therefore 1000, but "1.00" has a short last group, "1234.567" a long first one and ".500" an
    // empty first one, so all three fail. In English the same points are decimal separators and
    // the values are read as 1, 1234.567 and 0.5.
    const struct {
        const char* nome;
        const char* valore;
        const char* italiano;
        const char* inglese;
    } casi[] = {
        {"whole number", "12", "12", "12"},
        {"negative whole number", "-12", "-12", "-12"},
        {"point decimal", "12.5", n3, "12.5"},
        {"comma decimal", "35,50", "35,5", n3},
        {"point thousands", "1.000", "1000", "1"},
        {"comma thousands", "1,000", "1", "1000"},
        {"negative point thousands", "-1.000", "-1000", "-1"},
        {"point thousands, comma decimals", "12.500,5", "12500,5", n3},
        {"point thousand, comma decimal", "1.000,5", "1000,5", n3},
        {"comma thousand, point decimal", "1,000.5", n3, "1000.5"},
        {"millions", "1.000.000", "1000000", n3},
        {"millions with decimals", "123.456.789,25", "123456789,25", n3},
        {"two digits after the point", "1.00", n3, "1"},
        {"four digits after the point", "1.0000", n3, "1"},
        {"four digits before the point", "1234.567", n3, "1234.567"},
        {"first group empty, point", ".500", n3, "0.5"},
        {"first group empty, comma", ",500", "0,5", n3},
        {"two points together", "1..000", n3, n3},
        {"short last group", "1.000.00", n3, n3},
        {"trailing comma", "5,", "5", n3},
        {"blanks dropped", "1 000", "1000", "1000"},
    };
    for (const auto& c : casi) {
        // Knows the single name x and answers with the value of the current row.
        const auto risolviX = [&](const QString& nome) {
            return nome == "x" ? ValoreNome{ValoreNome::Trovato, c.valore} : ValoreNome{};
        };
        const QString atteso = QString::fromUtf8(italiano ? c.italiano : c.inglese);
        // Adding or subtracting zero leaves the number as it is, so all three forms must give the
        // same text, including the same error.
        for (const char* formula : {"x", "x - 0", "0 + x"})
            EXPECT_EQ(ValutaFormula(formula, risolviX, locale), atteso)
                << c.nome << ": " << c.valore << " in " << formula;
    }
}

TEST(MathEval, FailureGivesZeroAndNeverThrows) {
    // Starts away from zero, so the zero checked below must have been written by the failing call.
    double v = 99;
    EXPECT_FALSE(ValutaEspressione("2 + x", v, QLocale::c()));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ValutaEspressione(QString(5000, '('), v, QLocale::c()));
    // The brackets balance here, so it is the depth of nesting alone that makes this fail. Very
    // deep input has to be refused with false, not end in a stack overflow.
    EXPECT_FALSE(ValutaEspressione(QString(5000, '(') + "1" + QString(5000, ')'), v, QLocale::c()));
    // Operands of integer division must fit a signed 32-bit integer: 2147483647 is the largest one
    // accepted, and one more fails even though a double could hold it.
    EXPECT_FALSE(ValutaEspressione("2147483648 \\ 1", v, QLocale::c()));
    EXPECT_TRUE(ValutaEspressione("2147483647 \\ 1", v, QLocale::c()));
    EXPECT_EQ(v, 2147483647.0);
    // The result is beyond the range of a double, and an infinite result counts as a failure.
    EXPECT_FALSE(ValutaEspressione("10 ^ 400", v, QLocale::c()));
}

TEST(FormuleCollegate, AFormulaTakesTheResultOfTheOneItNamesWhateverTheirOrder) {
    // Field ids by name; every field has a stored row but "vuoto" (a formula field too).
    const QHash<QString, qint32> ids{
        {"a", 1},      {"b", 2},      {"doppio", 10},  {"successivo", 11}, {"quadruplo", 12},
        {"x", 20},     {"y", 21},     {"se", 22},      {"dopo", 23},       {"manca", 24},
        {"senza", 25}, {"vuoto", 26}, {"usavuoto", 27}};
    // With a = 3, successivo is 3 + 1 = 4, doppio is 4 * 2 = 8 and quadruplo is 8 * 2 = 16,
    // although doppio comes before the formula it needs. A cycle gives #3 to its members and also
    // to a field that merely names one of them. A formula field without a stored row still gets
    // its own result, but naming it gives #2, as for a plain field without a value.
    const struct {
        const char* nome;
        const char* campo;
        const char* formula;
        const char* atteso;
    } casi[] = {
        {"names a formula field defined after it", "doppio", "successivo * 2", "8"},
        {"names a plain field", "successivo", "a + 1", "4"},
        {"chain of three", "quadruplo", "DOPPIO * 2", "16"},
        {"two in a cycle, first", "x", "y + 1", "Formula non risolvibile #3"},
        {"two in a cycle, second", "y", "x + 1", "Formula non risolvibile #3"},
        {"names itself", "se", "se + 1", "Formula non risolvibile #3"},
        {"names a field of a cycle", "dopo", "x * 2", "Formula non risolvibile #3"},
        {"names no field (deleted)", "manca", "tolto + 1", "Formula non risolvibile #1"},
        {"names a field without a row", "senza", "b + 1", "Formula non risolvibile #2"},
        {"formula field without a row of its own", "vuoto", "a", "3"},
        {"names a formula field without a row", "usavuoto", "vuoto + 1",
         "Formula non risolvibile #2"},
    };
    QHash<qint32, QString> formule;
    QHash<qint32, QString> valori{{1, "3"}};
    // Each formula field but "vuoto" gets an outdated stored value. Since "vecchio" is no number,
    // a formula that took the stored text of another instead of its fresh result would fail with
    // #3.
    for (const auto& k : casi) {
        formule.insert(ids.value(k.campo), k.formula);
        if (QLatin1String(k.campo) != QLatin1String("vuoto"))
            valori.insert(ids.value(k.campo), "vecchio");
    }
    // The keys are in lower case, so the name is lowered to make the lookup ignore case; -1 stands
    // for no such field.
    const auto campo = [&](const QString& nome) { return ids.value(nome.toLower(), -1); };
    const QHash<qint32, QString> risultati = ValutaFormule(formule, campo, valori, QLocale::c());
    // Formulas that fail have an entry as well, holding their error text.
    EXPECT_EQ(risultati.size(), formule.size());
    for (const auto& k : casi)
        EXPECT_EQ(risultati.value(ids.value(k.campo)), k.atteso) << k.nome;
}

using FormuleDatabase = DatabasePlus;

TEST_F(FormuleDatabase, NamesAndValuesComeFromTheRecordOfTheCollection) {
    // RisultatiFormule() is given no locale, so the default one decides how the stored values are
    // read.
    QLocale::setDefault(QLocale("it_IT"));
    const qint32 c = CreaCollezione("Spese", "");
    const qint32 altra = CreaCollezione("Altra", "");
    const qint32 prezzo = aggiungiCampo(c, {.nome = "prezzo"});
    const qint32 spese = aggiungiCampo(c, {.nome = "Spese"});
    aggiungiCampo(altra, {.nome = "sconto"});
    // Each record tries one case: 1 is complete, 2 lacks a value for Spese, 3 has a grouped number
    // and 4 has a point decimal, which is no number in Italian. For the first formula that gives
    // (10,5 + 2) * 2 = 25, then #2, then (1000,5 + 2) * 2 = 2005, then #3.
    aggiungiValore(prezzo, 1, "10,5");
    aggiungiValore(spese, 1, "2");
    aggiungiValore(prezzo, 2, "4");
    aggiungiValore(prezzo, 3, "1.000,5");
    aggiungiValore(spese, 3, "2");
    aggiungiValore(prezzo, 4, "12.5");
    aggiungiValore(spese, 4, "2");
    const char* const n1 = "Formula non risolvibile #1";
    const char* const n2 = "Formula non risolvibile #2";
    // The field sconto exists, but in the other collection, so naming it gives #1 in every record.
    // The apostrophe in the last formula counts as part of the name, which then matches no field.
    const struct {
        const char* formula;
        const char* record[4];
    } casi[] = {
        {"( prezzo + spese ) * 2", {"25", n2, "2005", n3}},
        {"PREZZO - SPESE", {"8,5", n2, "998,5", n3}},
        {"prezzo - sconto", {n1, n1, n1, n1}},
        {"prezzo' + 1", {n1, n1, n1, n1}},
    };
    // Filled in the order of casi, so that campi[i] is the id of the field holding the formula of
    // casi[i].
    std::vector<qint32> campi;
    for (const auto& k : casi)
        campi.push_back(
            aggiungiCampo(c, {.nome = "f" + QString::number(campi.size()), .formula = k.formula}));
    // A formula on a field of another kind is not computed.
    aggiungiCampo(c, {.nome = "nota", .tipo = "memo", .formula = "prezzo * 2"});
    for (qint32 r = 1; r <= 4; ++r) {
        const QHash<qint32, QString> risultati = RisultatiFormule(c, r);
        // Four results are the four formula fields: plain fields and the memo field must have no
        // entry.
        EXPECT_EQ(risultati.size(), 4) << "record " << r;
        for (size_t i = 0; i < campi.size(); ++i)
            EXPECT_EQ(risultati.value(campi[i]), casi[i].record[r - 1])
                << casi[i].formula << ", record " << r;
    }
    // The default locale belongs to the whole process, so it is set back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::c());
}
