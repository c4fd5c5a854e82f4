// The last search result: what readers get, and its end when its table or database goes.

#include "entry/profilo.h"
#include "search/elaborasql.h"
#include "search/modellorisultati.h"
#include "search/risultatiricerca.h"

// Runs searches against the open user database and checks both the shared result and the grid
// model built on it. The fixture fills the songs table, cerca runs a default-constructed request
// on one table and publishes the rows through the static RisultatiRicerca, and the tests read them
// back from there or hand them to a ModelloRisultati. Being static, the result would outlast the
// test that made it, so TearDown ends it before the base fixture takes its own part down.
class Risultati : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        aggiungi(colCanzoni, {{"titolo", "Primo"}, {"genere", 6}, {"note", "riga 1\r\nriga 2"}});
        aggiungi(colCanzoni, {{"titolo", "secondo"}, {"genere", 1}});
        aggiungi(colCanzoni, {{"titolo", "Terzo"}});
    }
    void TearDown() override {
        RisultatiRicerca::Invalida();
        Profilo::TearDown();
    }
    static void cerca(const QString& tabella) {
        RichiestaRicerca r;
        // With no table of that exact name, def keeps its default state and is passed on as it is,
        // so callers must create the table first.
        dao::TableDef def;
        for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
            if (td.Name == tabella)
                def = td;
        RisultatiRicerca::Imposta(EseguiRicerca(DatabaseCorrente, ElaboraSql(def, r)), tabella);
    }
};

TEST_F(Risultati, ReadersGetTheRowsAndTheirCollection) {
    EXPECT_EQ(RisultatiRicerca::Recordset(), nullptr);
    EXPECT_EQ(RisultatiRicerca::Collezione(), 0);
    cerca(QStringLiteral("Canzoni"));
    ASSERT_NE(RisultatiRicerca::Recordset(), nullptr);
    EXPECT_EQ(RisultatiRicerca::Recordset()->RecordCount(), 3);
    EXPECT_EQ(RisultatiRicerca::Collezione(), colCanzoni);
    // The lookup ignores letter case, and an unknown name gives 0, the same value readers get when
    // there is no result.
    EXPECT_EQ(IndiceCollezioneDaTabella(QStringLiteral("schede TELEFONICHE")),
              colSchedeTelefoniche);
    EXPECT_EQ(IndiceCollezioneDaTabella(QStringLiteral("Altro")), 0);
}

TEST_F(Risultati, RemovalOrClosedDatabaseEndsTheResult) {
    // The second step names the table in lower case although the result was published as
    // "Canzoni", so the match has to ignore case.
    const struct {
        const char* nome;
        std::function<void()> passo;
    } casi[] = {
        {"table dropped", [] { DatabaseCorrente.DeleteTableDef(QStringLiteral("Canzoni")); }},
        {"removal told", [] { RisultatiRicerca::CollezioneRimossa(QStringLiteral("canzoni")); }},
        {"restore told", [] { RisultatiRicerca::Invalida(); }},
        {"database closed", [] { DatabaseCorrente.Close(); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!DatabaseCorrente.IsOpen())
            DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, {});
        // A round may find the table gone: after "table dropped" it is made again with one record,
        // since cerca needs it.
        if (!DatabaseCorrente.TableExists(QStringLiteral("Canzoni"))) {
            crea(colCanzoni);
            aggiungi(colCanzoni, {{"titolo", "Nuovo"}});
        }
        cerca(QStringLiteral("Canzoni"));
        // Without a live result at this point, the empty answers expected after the step would
        // prove nothing.
        ASSERT_NE(RisultatiRicerca::Recordset(), nullptr);
        c.passo();
        EXPECT_EQ(RisultatiRicerca::Recordset(), nullptr);
        EXPECT_EQ(RisultatiRicerca::Collezione(), 0);
        EXPECT_EQ(RisultatiRicerca::Tabella(), QString());
    }
    // Removing another table leaves the result standing.
    DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, {});
    // The table made again in the loop's second round is still in the reopened file, so it needs
    // no creating here.
    cerca(QStringLiteral("Canzoni"));
    RisultatiRicerca::CollezioneRimossa(QStringLiteral("Film"));
    EXPECT_NE(RisultatiRicerca::Recordset(), nullptr);
}

TEST_F(Risultati, GridShowsWordsBlanksAndJoinedLines) {
    cerca(QStringLiteral("Canzoni"));
    dao::Recordset& rs = *RisultatiRicerca::Recordset();
    // Puts the result's cursor on the third record, position 2 counted from 0, so that a model
    // moving it would be noticed.
    rs.MoveLast();
    ModelloRisultati m(rs, colCanzoni);
    // The grid reads through its own cursor: the result stays where its readers left it.
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    ASSERT_EQ(m.columnCount(), rs.FieldCount() - 1);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "id");
    EXPECT_EQ(m.headerData(m.columnCount() - 1, Qt::Horizontal).toString(), "genere");
    const int note = 6, genere = m.columnCount() - 1;
    EXPECT_EQ(m.Testo(0, genere), "r&b");
    EXPECT_EQ(m.Testo(1, genere), "rock");
    EXPECT_EQ(m.Testo(2, genere), "");
    EXPECT_EQ(m.Testo(0, note), "riga 1 - riga 2");
    EXPECT_EQ(m.Testo(2, note), "");
    EXPECT_EQ(m.ColonnaImmagine(), -1);

    // True sorts downwards. By character code the lower-case "secondo" would come before "Terzo"
    // here, so the expected order also shows that sorting ignores case.
    m.Ordina(1, true);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Terzo");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "secondo");
    m.Ordina(1, false);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Primo");
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), "Terzo");
}

TEST_F(Risultati, GridShowsTruthValuesInItalian) {
    crea(colFilm);
    aggiungi(colFilm, {{"titolo", "Muto"}, {"b/n", true}});
    aggiungi(colFilm, {{"titolo", "Colori"}, {"b/n", false}});
    cerca(QStringLiteral("Film"));
    ModelloRisultati m(*RisultatiRicerca::Recordset(), colFilm);
    // The column is found by its heading; -1 survives when there is none, and the assertion then
    // stops the test before Testo is asked for it.
    int bn = -1;
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.headerData(c, Qt::Horizontal).toString() == "b/n")
            bn = c;
    ASSERT_GE(bn, 0);
    // Title and shown value are paired and sorted, so the check does not depend on the order in
    // which the search returns the films.
    QStringList visti;
    for (int r = 0; r < m.rowCount(); ++r)
        visti << m.Testo(r, 1) + '=' + m.Testo(r, bn);
    visti.sort();
    EXPECT_EQ(visti, (QStringList{"Colori=No", "Muto=Sì"}));
}
