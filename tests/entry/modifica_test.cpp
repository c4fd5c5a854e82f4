// The editing rules of the collection pages' text boxes, without the window.

#include "core/impostazioni.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/modifica.h"
#include "profilo.h"

#include <set>

namespace {

// The boxes whose column is only written while their text is not blank.
const std::set<std::pair<int, int>> nonVuote = {
    {colCanzoni, 0},   {colCanzoni, 1}, {colFilm, 0},        {colVideoGiochi, 0},
    {colCartoline, 0}, {colMonete, 0},  {colFrancobolli, 0}, {colSchedeTelefoniche, 2},
    {colRubrica, 0},   {colLibri, 0},   {colFumetti, 0},     {colFumetti, 1},
};

} // namespace

// Checks the whole rule table against the schema, so a new or moved column without a matching rule
// shows up here. The expected conversion is derived from the column type, not listed by hand.
TEST(Modifica, EveryBoxWritesTheColumnItShowsWithTheConversionOfItsType) {
    // Collections count from 1. Number 0 has no rules, as checked after the loop.
    for (int indice = 1; indice <= NumeroCollezioni; ++indice) {
        const auto& schema = SchemaCollezione(indice);
        const auto& regole = RegoleCaselle(indice);
        // Stops on a wrong count, because the loop below pairs rules and columns by position.
        ASSERT_EQ(static_cast<int>(regole.size()), NumeroCaselle(indice)) << indice;
        for (int k = 0; k < static_cast<int>(regole.size()); ++k) {
            const RegolaCasella& r = regole[static_cast<size_t>(k)];
            // The first column has no box, so box k shows column k + 1: box 0 goes with schema[1].
            const dao::FieldDef& colonna = schema[static_cast<size_t>(k + 1)];
            SCOPED_TRACE(QStringLiteral("%1 box %2").arg(indice).arg(k).toStdString());
            EXPECT_EQ(r.casella, k);
            EXPECT_EQ(r.colonna, colonna.Name);
            // Holds for every column type that the switch does not name.
            Conversione attesa = Conversione::Testo;
            switch (colonna.Type) {
            case dao::dbByte:
            case dao::dbInteger:
                attesa = Conversione::Intero;
                break;
            case dao::dbLong:
                attesa = Conversione::InteroLungo;
                break;
            case dao::dbDouble:
                attesa = Conversione::Decimale;
                break;
            case dao::dbDate:
                attesa = Conversione::DataOggi;
                break;
            default:
                break;
            }
            EXPECT_EQ(r.conversione, attesa);
            // Checked in both directions: a box in nonVuote must have the condition, and a box
            // outside it must not.
            EXPECT_EQ(r.condizione == CondizioneScrittura::NonVuoto,
                      nonVuote.count({indice, k}) == 1);
        }
    }
    EXPECT_TRUE(RegoleCaselle(0).empty());
    // A box number without a rule gives a null pointer, so callers must know that the box exists
    // or test the result.
    EXPECT_EQ(RegolaPerCasella(colCanzoni, 8), nullptr);
}

// Two steps are checked: a key press becomes a character code, then a filter accepts or refuses
// that code.
TEST(Modifica, KeyCodesAndFilters) {
    // The key, modifiers and text as a key event carries them, with the code they must give.
    struct Tasto {
        int tasto;
        Qt::KeyboardModifiers mod;
        QString testo;
        int codice;
    };
    // With Control, a letter gives its place in the alphabet even when the event has no text: C is
    // 3, V is 22, X is 24, with or without Shift. -1 marks keys that give no character code. Tab,
    // Escape and Delete are among them although their events carry text, so the text alone cannot
    // decide.
    const Tasto tasti[] = {
        {Qt::Key_5, Qt::NoModifier, "5", '5'},
        {Qt::Key_Plus, Qt::ShiftModifier, "+", '+'},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {Qt::Key_V, Qt::ControlModifier, "\x16", 22},
        {Qt::Key_C, Qt::ControlModifier, "", 3},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "", 24},
        {Qt::Key_A, Qt::NoModifier, "a", 'a'},
        {Qt::Key_Agrave, Qt::NoModifier, QString::fromUtf8("à"), 0xe0},
        {Qt::Key_Tab, Qt::NoModifier, "\t", -1},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", -1},
        {Qt::Key_Left, Qt::NoModifier, "", -1},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", -1},
        {Qt::Key_T, Qt::AltModifier, "t", -1},
        {Qt::Key_Insert, Qt::ShiftModifier, "", -1},
    };
    for (const Tasto& t : tasti)
        EXPECT_EQ(CodiceTasto(t.tasto, t.mod, t.testo), t.codice) << t.tasto;

    // One filter and the probe characters it must let through. A probe missing from the string
    // must be refused.
    struct Filtro {
        FiltroTasti filtro;
        const char* accettati; // of the probe characters below
    };
    // Probes: Backspace, digits 0 and 9, +, -, /, \, ., a, Enter, Ctrl+V, Ctrl+C, Ctrl+X, space.
    const int sonde[] = {8, '0', '9', '+', '-', '/', '\\', '.', 'a', 13, 22, 3, 24, ' '};
    // In these strings \x16, \x03 and \x18 are the codes 22, 3 and 24. Backspace passes every
    // filter, while Enter and the three Control codes pass only Nessuno. Data takes both kinds of
    // slash.
    const Filtro filtri[] = {
        {FiltroTasti::Nessuno, "\b09+-/\\.a\r\x16\x03\x18 "},
        {FiltroTasti::Cifre, "\b09"},
        {FiltroTasti::CifrePiu, "\b09+"},
        {FiltroTasti::CifreMeno, "\b09-"},
        {FiltroTasti::Data, "\b09/\\"},
    };
    // Each probe is tried with each filter, and its presence in the string must equal the answer,
    // so wrongly accepted keys fail as well.
    for (const Filtro& f : filtri)
        for (int c : sonde)
            EXPECT_EQ(TastoAccettato(f.filtro, c),
                      std::string(f.accettati).find(static_cast<char>(c)) != std::string::npos)
                << static_cast<int>(f.filtro) << " " << c;
}

// ValoreDaScrivere gets the rule, the text of the box and the stored value, and answers with the
// value to write or with nothing.
TEST(Modifica, WhatAChangeWrites) {
    // The date rows use day/month/year texts, so the result must not depend on the machine's
    // locale. The numbers still use a point, although Italian writes a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // An invalid QVariant, the column's Null. It differs from nullopt, which stands for a column
    // that could not be read.
    const QVariant Null;
    const QDateTime marzo(QDate(2003, 3, 1), QTime(0, 0));
    // titolo is one of the boxes in nonVuote, album is not. This is why an empty text writes
    // nothing for the first but "" for the second.
    const RegolaCasella& titolo = *RegolaPerCasella(colCanzoni, 0);
    const RegolaCasella& album = *RegolaPerCasella(colCanzoni, 2);
    const RegolaCasella& anno = *RegolaPerCasella(colCanzoni, 4);
    const RegolaCasella& note = *RegolaPerCasella(colFilm, 8);
    const RegolaCasella& tiratura = *RegolaPerCasella(colSchedeTelefoniche, 0);
    const RegolaCasella& valore = *RegolaPerCasella(colMonete, 1);
    const RegolaCasella& data = *RegolaPerCasella(colCartoline, 1);
    struct Caso {
        const RegolaCasella& regola;
        std::optional<QVariant> memorizzato; // nullopt: the column could not be read
        QString testo;
        // nullopt means that nothing is written and the stored value stays.
        std::optional<QVariant> scritto;
    };
    // A text equal to what the stored value shows writes nothing, so a Null stays Null. Halves go
    // to the even number: "2.5" gives 2 and "3.5" gives 4. A number too large for its column, like
    // 99999 for a year or 3000000000 for tiratura, is not written, whereas an impossible date such
    // as 31/02/2003 becomes today.
    const Caso casi[] = {
        {titolo, "Vecchio", "", std::nullopt},
        {titolo, "Vecchio", "   ", std::nullopt},
        {titolo, "Vecchio", " Nuovo ", " Nuovo "},
        {titolo, "Vecchio", "Vecchio", std::nullopt},
        {album, "Vecchio", "", ""},
        {album, Null, "", std::nullopt}, // shown as "" and left so
        {album, std::nullopt, "", ""},
        {anno, 1999, "12abc", 12},
        {anno, 1999, "", 0},
        {anno, Null, "", std::nullopt},
        {anno, 1999, "2.5", 2},
        {anno, 1999, "3.5", 4},
        {anno, 1999, "99999", std::nullopt},
        {anno, 1999, "-32768", -32768},
        {anno, 1999, "1999", std::nullopt},
        {tiratura, 5, "3000000000", std::nullopt},
        {tiratura, 5, "2147483647", 2147483647},
        {valore, 3.5, "3.5", std::nullopt}, // a fraction shown is a fraction kept
        {valore, 3.5, "2.25", 2.25},
        {valore, Null, "", std::nullopt},
        {valore, 3.5, "", 0.0},
        {data, marzo, "01/03/2003", std::nullopt},
        {data, Null, "", std::nullopt}, // a missing date does not become today
        {data, marzo, "", Oggi()},
        {data, marzo, "31/02/2003", Oggi()},
        {data, marzo, "15/08/2004", QDateTime(QDate(2004, 8, 15), QTime(0, 0))},
        {note, "uno\ndue", "uno\r\ndue", std::nullopt}, // the box breaks lines with CR LF
        {note, "uno\ndue", "uno\r\ntre", "uno\r\ntre"},
    };
    // Only labels the failures, counting from 0: case 7 is the "12abc" row.
    int n = 0;
    for (const Caso& c : casi) {
        // Compares addresses, not contents. The rule in the row is a reference to the same object
        // as note, so only the note rows count as several lines.
        const bool piuRighe = &c.regola == &note;
        const auto scritto = ValoreDaScrivere(c.regola, c.testo, c.memorizzato, piuRighe);
        // Stops unless both sides have a value or both have none, so the comparison below can read
        // both.
        ASSERT_EQ(scritto.has_value(), c.scritto.has_value()) << "case " << n;
        if (scritto) {
            // Compared as the text they show, so the number type inside the QVariant does not
            // matter.
            EXPECT_EQ(TestoCampo(*scritto), TestoCampo(*c.scritto)) << "case " << n;
        }
        ++n;
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

// These checks normalise what is typed and are looser than the ones that build links: "@." passes
// both.
TEST(Modifica, AddressChecks) {
    struct Caso {
        const char* testo;
        // nullopt is a refusal, while an empty string is the accepted result for an empty box.
        std::optional<QString> email, web;
    };
    const Caso casi[] = {
        {"", "", ""},
        {"Mario.Rossi@Example.IT", "mario.rossi@example.it", "http://mario.rossi@example.it"},
        {"mario@localhost", std::nullopt, std::nullopt},
        {"mario.rossi", std::nullopt, "http://mario.rossi"},
        {"WWW.Example.it", std::nullopt, "http://www.example.it"},
        {"HTTP://Example.it", std::nullopt, "http://example.it"},
        {"https://example.it/Pagina", std::nullopt, "https://example.it/pagina"},
        {"@.", "@.", "http://@."},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(VerificaEmail(c.testo), c.email) << c.testo;
        EXPECT_EQ(VerificaWeb(c.testo), c.web) << c.testo;
    }
}

// Adds nothing to Profilo; it gives these tests their own suite name along with its settings and
// tables.
class Suggerimenti : public Profilo {};

TEST_F(Suggerimenti, ModifierComesFromTheUserSetting) {
    struct Caso {
        std::optional<QString> valore;
        int modificatore;
    };
    // The unset case has to come first, because each later row writes the setting and nothing
    // removes it. Text that is no number gives 0, "1.5" is rounded to 2, and a number out of range
    // gives -1.
    const Caso casi[] = {{std::nullopt, 2}, {"1", 1}, {"4", 4},   {"2", 2},
                         {"0", 0},          {"x", 0}, {"1.5", 2}, {"99999999", -1}};
    for (const Caso& c : casi) {
        if (c.valore)
            ScriviImpostazione(SezioneUtente(), "modalitàFacilitata", *c.valore);
        EXPECT_EQ(ModificatoreFacilitato(), c.modificatore)
            << c.valore.value_or("unset").toStdString();
    }
    // The modifiers add up to one number: Shift with Control gives 3 and Alt gives 4. The keypad
    // flag adds nothing.
    EXPECT_EQ(StatoModificatori(Qt::NoModifier), 0);
    EXPECT_EQ(StatoModificatori(Qt::ShiftModifier | Qt::ControlModifier), 3);
    EXPECT_EQ(StatoModificatori(Qt::AltModifier | Qt::KeypadModifier), 4);
}

// Covers how the list is built: duplicates merged, Null and "" joined into one empty item, and the
// order given by the column's type.
TEST_F(Suggerimenti, DistinctValuesSortedWithoutRegardToCaseEmptyFirst) {
    crea(colCanzoni);
    crea(colSchedeTelefoniche);
    crea(colRubrica);
    // Nine records give five items: three spellings of alpha become one, two beta become one, and
    // Null and "" share the empty one.
    for (const QVariant& album :
         {QVariant("beta"), QVariant("Alpha"), QVariant("alpha"), QVariant(), QVariant("ALPHA"),
          QVariant(""), QVariant("L'amore"), QVariant("gamma"), QVariant("beta")})
        aggiungi(colCanzoni, {{"album", album}});
    const QStringList album = ValoriSuggeriti("Canzoni", "album");
    ASSERT_EQ(album.size(), 5) << album.join('|').toStdString();
    EXPECT_EQ(album[0], "");
    // Which of the three spellings is kept is left open, so only the letters are compared.
    EXPECT_EQ(album[1].toLower(), "alpha");
    // Sorting by character code would put the capital L before the small b. Ignoring case,
    // "L'amore" comes last.
    EXPECT_EQ(album.mid(2), QStringList({"beta", "gamma", "L'amore"}));

    // Numbers sort as numbers; a column of Nulls alone still gives its one empty item.
    for (const QVariant& t : {QVariant(1000), QVariant(), QVariant(20), QVariant(1000)})
        aggiungi(colSchedeTelefoniche, {{"tiratura", t}});
    // As text, "1000" would come before "20".
    EXPECT_EQ(ValoriSuggeriti("Schede Telefoniche", "tiratura"), QStringList({"", "20", "1000"}));
    // None of the four records sets this column, so it holds only Nulls.
    EXPECT_EQ(ValoriSuggeriti("Schede Telefoniche", "paese"), QStringList({""}));
    // An accented column name, and a table without records.
    EXPECT_TRUE(ValoriSuggeriti("Rubrica", "città").isEmpty());
    aggiungi(colRubrica, {{"città", "L'Aquila"}});
    EXPECT_EQ(ValoriSuggeriti("Rubrica", "città"), QStringList({"L'Aquila"}));
    // This table has not been created in the test. That is an error, unlike a table without
    // records, which gives an empty list.
    EXPECT_THROW(ValoriSuggeriti("Libri", "titolo"), dao::DaoError);
    // A column the table does not have is an error, never its own name as a value.
    for (const QString& ignota : {QString("nessuna"), QString("a]b"), QString("x\" OR 1")})
        EXPECT_THROW(ValoriSuggeriti("Canzoni", ignota), dao::DaoError) << ignota.toStdString();
}
