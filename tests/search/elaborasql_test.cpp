// The search grammars, checked by the rows a query returns from a real profile database.

#include "entry/profilo.h"
#include "search/elaborasql.h"

#include <QSet>

namespace {

// An invalid QVariant, stored as SQL NULL in columns a film row leaves unset. Such rows drop out
// of comparisons on that column: a film with Null in b/n is expected neither for "FALSE" nor for
// "no".
const QVariant Null;

QDateTime dt(int a, int m, int g, int h = 0, int mi = 0) {
    return QDateTime(QDate(a, m, g), QTime(h, mi));
}

const QString hostile = QStringLiteral("x'); DROP TABLE \"Film\"; --");

// The column that names a row in the expectations below.
QString chiave(int indice) {
    switch (indice) {
    case colRubrica:
        return QStringLiteral("nome");
    case colCartoline:
    case colMonete:
        return QStringLiteral("paese");
    default:
        return QStringLiteral("titolo");
    }
}

// The table below fills these fields by position, so a field added anywhere but at the end shifts
// the values of the longer entries. A new last field with a default leaves existing entries valid.
struct Caso {
    const char* nome;
    int indice;
    std::vector<std::pair<const char*, const char*>> criteri;
    std::vector<const char*> attesi; // keys of the rows, in order when `ordinati`
    // When set, running the query must throw dao::DaoError, and attesi is not read.
    bool fallisce = false;
    bool ordinati = false;
    int primi = 0; // 0: every row
    const char* ordina = "";
    bool discendente = false;
};

// The expected rows follow from the data in SetUp, so changing a row there means rechecking every
// case on its table. "1975<>1990" keeps both ends, Rosso profondo (1975) and L'amore (1990), while
// "<1979" leaves out Alien of 1979. A single day covers all its hours: Francia, stored at 10:30 on
// 20/03/2001, is inside a range ending that day and outside ">20/03/2001". In trama all plain
// words must occur, so "rosso  verde" leaves out Ombre, which has only rosso; a sign followed by a
// blank is dropped and the word after it counts as plain.
const std::vector<Caso> casi = {
    {"no criteria: every row", colMonete, {}, {"Italia", "Francia", "Spagna"}},
    {"blank criteria add nothing", colMonete, {{"paese", "   "}}, {"Italia", "Francia", "Spagna"}},
    {"range with both ends",
     colFilm,
     {{"anno", "1975<>1990"}},
     {"Alien", "L'amore", "Rosso profondo"}},
    {"range typed backwards",
     colFilm,
     {{"anno", "1990 <> 1975"}},
     {"Alien", "L'amore", "Rosso profondo"}},
    {"less than", colFilm, {{"anno", "<1979"}}, {"Rosso profondo"}},
    {"greater than", colFilm, {{"anno", ">1990"}}, {"100% Rock_n", "Ombre"}},
    {"equal with sign", colFilm, {{"anno", "=1990"}}, {"L'amore"}},
    {"equal without sign", colFilm, {{"anno", "1990"}}, {"L'amore"}},
    {"range without lower bound fails", colFilm, {{"anno", "<>1990"}}, {}, true},
    {"word on a number fails", colFilm, {{"anno", "millenovecento"}}, {}, true},
    {"decimal point", colMonete, {{"valore_legale", "3.5"}}, {"Italia"}},
    {"decimal comma fails", colMonete, {{"valore_legale", "3,5"}}, {}, true},
    {"decimal range", colMonete, {{"valore_legale", "2<>3.5"}}, {"Italia", "Francia"}},
    {"false in capitals", colFilm, {{"b/n", "FALSE"}}, {"Alien", "Ombre"}},
    {"false mixed case", colFilm, {{"b/n", "False"}}, {"Alien", "Ombre"}},
    {"no means yes", colFilm, {{"b/n", "no"}}, {"L'amore"}},
    {"zero means yes", colFilm, {{"b/n", "0"}}, {"L'amore"}},
    {"falso means yes", colFilm, {{"b/n", "falso"}}, {"L'amore"}},
    {"film genre word any case", colFilm, {{"genere", "Horror"}}, {"Alien", "Ombre"}},
    {"song genre with ampersand", colCanzoni, {{"genere", "r&b"}}, {"Soul"}},
    {"unknown genre selects nothing", colCanzoni, {{"genere", "jazz"}}, {}},
    {"genre number is no word", colCanzoni, {{"genere", "6"}}, {}},
    {"address-book age is a number", colRubrica, {{"anni", "30"}}, {"Ada"}},
    {"address-book age range", colRubrica, {{"anni", "40<>50"}}, {"Bea"}},
    {"plus, minus and plain words", colFilm, {{"trama", "+rosso -blu verde"}}, {"L'amore"}},
    {"double blank is no word",
     colFilm,
     {{"trama", "rosso  verde"}},
     {"L'amore", "Rosso profondo"}},
    {"sign alone keeps the next word",
     colFilm,
     {{"trama", "+ rosso"}},
     {"L'amore", "Rosso profondo", "Ombre"}},
    {"minus alone keeps the next word", colFilm, {{"trama", "- blu"}}, {"Rosso profondo"}},
    {"absences with a double blank",
     colFilm,
     {{"trama", "-blu  -nero"}},
     {"Alien", "L'amore", "x'); DROP TABLE \"Film\"; --"}},
    {"letter case does not count", colFilm, {{"titolo", "ALIEN"}}, {"Alien"}},
    {"apostrophe", colFilm, {{"titolo", "l'amore"}}, {"L'amore"}},
    {"hostile text is a value",
     colFilm,
     {{"titolo", "x'); DROP"}},
     {"x'); DROP TABLE \"Film\"; --"}},
    {"quotation mark", colFilm, {{"titolo", "\"Film\""}}, {"x'); DROP TABLE \"Film\"; --"}},
    {"star wildcard", colFilm, {{"titolo", "R*profondo"}}, {"Rosso profondo"}},
    {"question-mark wildcard", colFilm, {{"titolo", "?lien"}}, {"Alien"}},
    {"digit wildcard", colFilm, {{"titolo", "1#0"}}, {"100% Rock_n"}},
    {"percent is literal", colFilm, {{"titolo", "%"}}, {"100% Rock_n"}},
    {"underscore is literal", colFilm, {{"titolo", "_"}}, {"100% Rock_n"}},
    {"two boxes", colFilm, {{"titolo", "rosso"}, {"anno", "1975"}}, {"Rosso profondo"}},
    {"column with a slash orders",
     colFilm,
     {{"anno", ">1979"}},
     {"100% Rock_n", "L'amore", "Ombre"},
     false,
     true,
     0,
     "b/n"},
    {"one day", colCartoline, {{"data", "15/03/2001"}}, {"Italia"}},
    {"day range takes in both end days",
     colCartoline,
     {{"data", "15/03/2001<>20/03/2001"}},
     {"Italia", "Francia"}},
    {"after a day", colCartoline, {{"data", ">20/03/2001"}}, {"Spagna", "Grecia"}},
    {"the last day a date can hold", colCartoline, {{"data", "31/12/9999"}}, {"Grecia"}},
    {"from a day to the last one",
     colCartoline,
     {{"data", "01/04/2001<>31/12/9999"}},
     {"Spagna", "Grecia"}},
    {"after the last day", colCartoline, {{"data", ">31/12/9999"}}, {}},
    {"before a day", colCartoline, {{"data", "<20/03/2001"}}, {"Italia"}},
    {"no such date fails", colCartoline, {{"data", "32/13/2001"}}, {}, true},
    {"first rows in descending order",
     colFilm,
     {},
     {"100% Rock_n", "Ombre"},
     false,
     true,
     2,
     "anno",
     true},
    {"ascending order", colMonete, {}, {"Francia", "Italia", "Spagna"}, false, true, 0, "paese"},
    {"descending order",
     colMonete,
     {},
     {"Spagna", "Italia", "Francia"},
     false,
     true,
     0,
     "valore_legale",
     true},
};

} // namespace

class Grammatiche : public Profilo {
protected:
    // The base set-up runs first, then the tables are created, and only then are they filled.
    // googletest calls this before each test, so both tests start from the same rows.
    void SetUp() override {
        Profilo::SetUp();
        for (int i : {colFilm, colCanzoni, colRubrica, colCartoline, colMonete})
            crea(i);
        // The year, the b/n flag and the plot come in as QVariant so that a row can pass Null for
        // them.
        const auto film = [](const char* titolo, QVariant anno, QVariant bn, int genere,
                             QVariant trama) {
            aggiungi(colFilm, {{"titolo", QString::fromUtf8(titolo)},
                               {"anno", anno},
                               {"b/n", bn},
                               {"genere", genere},
                               {"trama", trama}});
        };
        // Genre 7 is stored for both Alien and Ombre, the two rows the typed word "Horror" must
        // find.
        film("Alien", 1979, false, 7, "Nello spazio nessuno");
        film("L'amore", 1990, true, 2, "rosso e verde");
        // Its plot has rosso, verde and blu, so it matches "rosso  verde" but is shut out by the
        // "-blu" in "+rosso -blu verde".
        film("Rosso profondo", 1975, Null, 0, "rosso verde blu");
        // The title holds a percent sign and an underscore, which SQL LIKE could take as
        // wildcards; each must find this row alone. With a Null plot the row is not expected for
        // "-blu  -nero" either, though it contains neither word.
        film("100% Rock_n", 2000, Null, 1, Null);
        film("Ombre", 1995, false, 7, "il nero e il rosso");
        // The title is itself an SQL fragment with both kinds of quote, so the cases can look for
        // it by an apostrophe or by a quotation mark. The Null year keeps the row out of the year
        // cases.
        film("x'); DROP TABLE \"Film\"; --", Null, Null, 3, "");
        // The stored value is 6, yet only the word "r&b" finds it; typing "6" must select nothing.
        aggiungi(colCanzoni, {{"titolo", "Soul"}, {"genere", 6}});
        aggiungi(colCanzoni, {{"titolo", "Bach"}, {"genere", 3}});
        aggiungi(colRubrica, {{"nome", "Ada"}, {"anni", 30}});
        aggiungi(colRubrica, {{"nome", "Bea"}, {"anni", 45}});
        aggiungi(colCartoline, {{"paese", "Italia"}, {"data", dt(2001, 3, 15)}});
        // The time of day matters here: a range compared with midnight of its last day would miss
        // this row.
        aggiungi(colCartoline, {{"paese", "Francia"}, {"data", dt(2001, 3, 20, 10, 30)}});
        aggiungi(colCartoline, {{"paese", "Spagna"}, {"data", dt(2001, 4, 1)}});
        // A late hour on 31/12/9999 tests the upper end, where no following day can serve as the
        // limit. The row must be found by its day and left out by ">31/12/9999".
        aggiungi(colCartoline, {{"paese", "Grecia"}, {"data", dt(9999, 12, 31, 18, 45)}});
        aggiungi(colMonete, {{"paese", "Italia"}, {"valore_legale", 3.5}});
        aggiungi(colMonete, {{"paese", "Francia"}, {"valore_legale", 2.0}});
        // As a number 10 comes before 3.5 in descending order; sorted as text it would come last,
        // so the "descending order" case tells the two apart.
        aggiungi(colMonete, {{"paese", "Spagna"}, {"valore_legale", 10.0}});
    }

    // Looks the table up by its collection name in the open database, so it gives a result only
    // for tables already created by crea.
    static dao::TableDef definizione(int indice) {
        for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
            if (td.Name == NomeCollezione(indice))
                return td;
        // With no match the caller gets a default-constructed definition, not an error.
        return dao::TableDef();
    }
};

TEST_F(Grammatiche, EachTextSelectsItsRows) {
    for (const Caso& c : casi) {
        // Adds the case name to any failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.nome);
        RichiestaRicerca r;
        for (const auto& [colonna, testo] : c.criteri)
            r.criteri.emplace_back(QString::fromUtf8(colonna), QString::fromUtf8(testo));
        // The two fields must agree: zero asks for every row, while a case with primi 2 sets tutti
        // to false and expects two rows.
        r.tutti = c.primi == 0;
        r.primi = c.primi;
        r.ordina = QString::fromUtf8(c.ordina);
        r.discendente = c.discendente;
        // Built outside EXPECT_THROW on purpose: a malformed text such as "<>1990" must pass
        // through here without an exception and fail only when the query runs.
        const SqlParametrico q = ElaboraSql(definizione(c.indice), r);
        if (c.fallisce) {
            EXPECT_THROW(EseguiRicerca(DatabaseCorrente, q), dao::DaoError);
            // There is no recordset to read after a failure, so the row checks are skipped.
            continue;
        }
        auto rs = EseguiRicerca(DatabaseCorrente, q);
        QStringList trovati;
        for (; !rs->EOF(); rs->MoveNext())
            trovati << rs->Fields(chiave(c.indice)).Value().toString();
        QStringList attesi;
        for (const char* a : c.attesi)
            attesi << QString::fromUtf8(a);
        // Without a requested order the rows are compared as sets, which ignore sequence and
        // repeats; ordered cases compare the lists position by position.
        if (c.ordinati)
            EXPECT_EQ(trovati, attesi);
        else
            EXPECT_EQ(QSet<QString>(trovati.begin(), trovati.end()),
                      QSet<QString>(attesi.begin(), attesi.end()))
                << trovati.join('|').toStdString();
    }
    // Every hostile text stayed a value: the table is whole.
    EXPECT_EQ(ids(colFilm).size(), 6u);
}

TEST_F(Grammatiche, TypedValuesNeverEnterTheQueryText) {
    RichiestaRicerca r;
    // Mixes a text, a numeric range, a genre word and a column the table does not have, so each
    // way a typed string could reach the SQL is tried at once.
    r.criteri = {{"titolo", hostile},
                 {"anno", "1975<>1990"},
                 {"genere", "horror"},
                 {"Nessuna colonna", "x"}};
    // The sort column is unknown as well, which checks the ordering clause along with the
    // criteria.
    r.ordina = QStringLiteral("Nessuna colonna");
    const SqlParametrico q = ElaboraSql(definizione(colFilm), r);
    // One fragment for each typed value, with both ends of the range looked for separately. A hit
    // means that a value was written into the SQL text instead of being carried beside it.
    for (const char* pezzo : {"DROP", "1975", "1990", "horror", "Nessuna"})
        EXPECT_FALSE(q.sql.contains(QLatin1String(pezzo))) << q.sql.toStdString();
    // The unknown column must be left out without spoiling the statement, so the query still has
    // to run.
    EXPECT_NO_THROW(EseguiRicerca(DatabaseCorrente, q));
}
