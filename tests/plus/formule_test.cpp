#include "plus/campi.h"
#include "plus/formule.h"
#include "plus/matheval.h"
#include "plus/modello.h"
#include "plus_fixture.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nome;
    const char* formula;
    const char* italiano; // result with "," as decimal separator
    const char* inglese;  // result with "."
};

// Field values the formulas below name: a missing key has no field at all.
const QHash<QString, QString> valori{{"a", "2"},       {"ab", "5"},     {"prezzo", "3"},
                                     {"testo", "abc"}, {"vuoto", ""},   {"mille", "1 000"},
                                     {"mezzo", "0,5"}, {"half", "0.5"}, {"b", "100000"},
                                     {"inf", "4"},     {"nan", "5"}};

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
    {"integer division rounds halves to even up", "7,5 \\ 2", "4", "37"},
    {"integer division rounds halves to even down", "6,5 \\ 2", "3", "32"},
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
    {"value with the locale's separator", "mezzo * 4", "2", "20"},
    {"value with the other separator", "half * 4", "20", "2"},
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

class Formule : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(Formule, EdgeTable) {
    const bool italiano = GetParam();
    const QLocale locale(italiano ? "it_IT" : "en_US");
    for (const Caso& c : casi)
        EXPECT_EQ(ValutaFormula(c.formula, risolvi, locale),
                  QString::fromUtf8(italiano ? c.italiano : c.inglese))
            << c.nome << ": " << c.formula;
}

INSTANTIATE_TEST_SUITE_P(Locali, Formule, testing::Bool(),
                         [](const auto& p) { return p.param ? "it_IT" : "en_US"; });

TEST(MathEval, FailureGivesZeroAndNeverThrows) {
    double v = 99;
    EXPECT_FALSE(ValutaEspressione("2 + x", v, QLocale::c()));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ValutaEspressione(QString(5000, '('), v, QLocale::c()));
    EXPECT_FALSE(ValutaEspressione(QString(5000, '(') + "1" + QString(5000, ')'), v, QLocale::c()));
    EXPECT_FALSE(ValutaEspressione("2147483648 \\ 1", v, QLocale::c()));
    EXPECT_TRUE(ValutaEspressione("2147483647 \\ 1", v, QLocale::c()));
    EXPECT_EQ(v, 2147483647.0);
    EXPECT_FALSE(ValutaEspressione("10 ^ 400", v, QLocale::c()));
}

TEST(FormuleCollegate, AFormulaTakesTheResultOfTheOneItNamesWhateverTheirOrder) {
    // Field ids by name; every field has a stored row but "vuoto" (a formula field too).
    const QHash<QString, qint32> ids{
        {"a", 1},      {"b", 2},      {"doppio", 10},  {"successivo", 11}, {"quadruplo", 12},
        {"x", 20},     {"y", 21},     {"se", 22},      {"dopo", 23},       {"manca", 24},
        {"senza", 25}, {"vuoto", 26}, {"usavuoto", 27}};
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
    for (const auto& k : casi) {
        formule.insert(ids.value(k.campo), k.formula);
        if (QLatin1String(k.campo) != QLatin1String("vuoto"))
            valori.insert(ids.value(k.campo), "vecchio");
    }
    const auto campo = [&](const QString& nome) { return ids.value(nome.toLower(), -1); };
    const QHash<qint32, QString> risultati = ValutaFormule(formule, campo, valori, QLocale::c());
    EXPECT_EQ(risultati.size(), formule.size());
    for (const auto& k : casi)
        EXPECT_EQ(risultati.value(ids.value(k.campo)), k.atteso) << k.nome;
}

using FormuleDatabase = DatabasePlus;

TEST_F(FormuleDatabase, NamesAndValuesComeFromTheRecordOfTheCollection) {
    QLocale::setDefault(QLocale("it_IT"));
    const qint32 c = CreaCollezione("Spese", "");
    const qint32 altra = CreaCollezione("Altra", "");
    const qint32 prezzo = aggiungiCampo(c, {.nome = "prezzo"});
    const qint32 spese = aggiungiCampo(c, {.nome = "Spese"});
    aggiungiCampo(altra, {.nome = "sconto"});
    aggiungiValore(prezzo, 1, "10,5");
    aggiungiValore(spese, 1, "2");
    aggiungiValore(prezzo, 2, "4");
    const struct {
        const char* formula;
        const char* record1;
        const char* record2;
    } casi[] = {
        {"( prezzo + spese ) * 2", "25", "Formula non risolvibile #2"},
        {"PREZZO - SPESE", "8,5", "Formula non risolvibile #2"},
        {"prezzo - sconto", "Formula non risolvibile #1", "Formula non risolvibile #1"},
        {"prezzo' + 1", "Formula non risolvibile #1", "Formula non risolvibile #1"},
    };
    std::vector<qint32> campi;
    for (const auto& k : casi)
        campi.push_back(
            aggiungiCampo(c, {.nome = "f" + QString::number(campi.size()), .formula = k.formula}));
    // A formula on a field of another kind is not computed.
    aggiungiCampo(c, {.nome = "nota", .tipo = "memo", .formula = "prezzo * 2"});
    const QHash<qint32, QString> primo = RisultatiFormule(c, 1);
    const QHash<qint32, QString> secondo = RisultatiFormule(c, 2);
    EXPECT_EQ(primo.size(), 4);
    for (size_t i = 0; i < campi.size(); ++i) {
        EXPECT_EQ(primo.value(campi[i]), casi[i].record1) << casi[i].formula;
        EXPECT_EQ(secondo.value(campi[i]), casi[i].record2) << casi[i].formula;
    }
    QLocale::setDefault(QLocale::c());
}
