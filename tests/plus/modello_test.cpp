/*
 * Checks the database layer of the add-on: opening and creating the file with its key, the table
 * layout, and the creation, renaming and deletion of collections and fields. The fixture opens a
 * fresh database through InizializzaAmbiente before a test body runs, and the tests work on the
 * global DatabaseCollezioni. A test that opens another file or tries another key must therefore
 * call ChiudiDatabase first. Control maps and appearance settings are kept apart from the tables
 * under the collection's id, so deletions are checked in both places.
 */
#include "platform/registry.h"
#include "plus/modello.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Modello = DatabasePlus;

// Gives the column names in table order, or an empty list when no table has exactly this name.
QStringList colonne(const QString& tabella) {
    QStringList out;
    for (const dao::TableDef& td : DatabaseCollezioni.TableDefs())
        if (td.Name == tabella)
            for (const dao::FieldDef& f : td.Fields)
                out << f.Name;
    return out;
}

// Exact order is required for collezioni and for the first two columns of campi; the rest are
// looked up by name. The ASSERT leaves this helper alone, not the test that called it.
void verificaTabelle() {
    EXPECT_EQ(colonne("collezioni"), QStringList({"id", "nome", "descrizione", "data_creazione"}));
    const QStringList campi = colonne("campi");
    ASSERT_GE(campi.size(), 2);
    EXPECT_EQ(campi.mid(0, 2), QStringList({"id", "id_collezione"}));
    for (const char* c : {"nome", "etichetta", "tipo", "left", "top", "width", "height", "tabindex",
                          "tooltip", "formula", "default", "required", "special"})
        EXPECT_TRUE(campi.contains(c)) << c;
    const QStringList valori = colonne("valori");
    for (const char* c : {"id_campo", "valore", "data_ins", "data_mod", "numerorecord"})
        EXPECT_TRUE(valori.contains(c)) << c;
}

} // namespace

TEST_F(Modello, AMissingDatabaseIsMadeEmptyWithTheKeyOfTheSetting) {
    const QString file = testenv::programFolder() + "/personalizza.pls";
    // The fixture has already run InizializzaAmbiente on an empty program folder, so the file
    // found here was made by it.
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(PercorsoProgramma, testenv::programFolder() + "/");
    verificaTabelle();
    EXPECT_EQ(conta("select count(*) from collezioni"), 0);
    EXPECT_EQ(TipiCampoValidi,
              QStringList({"textbox", "combo", "checkbox", "slider", "memo", "list", "image"}));
    ChiudiDatabase();
    try {
        ApriDatabase(file, "altra123");
        FAIL() << "opened with another key";
    } catch (const dao::DaoError& e) {
        // The error number matters: a missing or damaged file would also throw, but with another
        // cause.
        EXPECT_EQ(e.Number(), dao::err::NotValidPassword);
    }
    ApriDatabase(file, PasswordDatabasePredefinita);
    ChiudiDatabase();

    // A key set in the settings makes the next missing file with that key.
    QFile::remove(file);
    registry::SaveSetting(TitoloPlus, "Database", "PasswordDatabase", "Zq9Rt2Lm");
    // With the file removed, this makes a new one and takes the key from the setting just saved.
    // The default key must then fail, which shows the setting was really used.
    InizializzaAmbiente();
    ChiudiDatabase();
    EXPECT_THROW(ApriDatabase(file, PasswordDatabasePredefinita), dao::DaoError);
    ApriDatabase(file, "Zq9Rt2Lm");
}

TEST_F(Modello, TheBuildShipsTheEmptyDatabaseWithTheDefaultKey) {
    ChiudiDatabase();
    ApriDatabase(testenv::builtProgramFolder() + "/personalizza.pls", PasswordDatabasePredefinita);
    verificaTabelle();
    EXPECT_EQ(conta("select count(*) from campi"), 0);
}

TEST_F(Modello, KindsAndQuotes) {
    // The comparison is exact: a different case, a blank inside the word or one after it makes the
    // kind invalid.
    const struct {
        const char* testo;
        bool valido;
    } tipi[] = {{"textbox", true},   {"image", true}, {"TextBox", false},
                {"text box", false}, {"", false},     {"list ", false}};
    for (const auto& t : tipi)
        EXPECT_EQ(TipoControlloValido(t.testo), t.valido) << t.testo;
    EXPECT_EQ(RaddoppiaApici("D'Angelo's"), "D''Angelo''s");
    EXPECT_EQ(RaddoppiaApici(""), "");
    // The list is read at the time of the call, so once it is empty even textbox is refused.
    TipiCampoValidi.clear();
    EXPECT_FALSE(TipoControlloValido("textbox"));
}

TEST_F(Modello, ControlMapReadsTheLeadingNumber) {
    // No collection 7 exists in the database; the map needs nothing but the number.
    ScriviMappa(7, ChiaveControllo("Text1", 3), 42);
    EXPECT_EQ(ChiaveControllo("Text1", 3), "Text1(3)");
    EXPECT_EQ(IdCampoDaMappa(7, "Text1(3)"), 42);
    EXPECT_EQ(IdCampoDaMappa(7, "text1(3)"), 42); // keys compare without case
    // Zero stands for "no field", both for an unknown control and for another collection.
    EXPECT_EQ(IdCampoDaMappa(7, "Label1(1)"), 0);
    EXPECT_EQ(IdCampoDaMappa(8, "Text1(3)"), 0);
    EliminaMappa(7);
    EXPECT_EQ(IdCampoDaMappa(7, "Text1(3)"), 0);
    EliminaMappa(7); // a section that is not there is no error
}

TEST_F(Modello, CollectionsAreCreatedOnceByNameAndRenamed) {
    const qint32 a = CreaCollezione("L'album di famiglia", "foto");
    EXPECT_GT(a, 0);
    // The name differs only in case from the first one, so it is taken and -1 comes back.
    EXPECT_EQ(CreaCollezione("l'ALBUM di famiglia", ""), -1);
    const qint32 b = CreaCollezione("Farfalle", "");
    ASSERT_EQ(ElencoCollezioni().size(), 2u);
    EXPECT_EQ(ElencoCollezioni()[1].id, b);
    // Two rows and not three: the refused creation stored nothing.
    EXPECT_EQ(
        conta("select count(*) from collezioni where data_creazione=?", {QDate::currentDate()}), 2);

    // An empty description leaves the old one in place, so "foto" is still expected below, while
    // "notturne" replaces an empty one.
    RinominaCollezione(a, "Nuovo 'nome'", "");
    RinominaCollezione(b, "Falene", "notturne");
    auto rs = DatabaseCollezioni.OpenRecordset("select nome, descrizione from collezioni");
    EXPECT_EQ(rs->Fields(0).Value().toString(), "Nuovo 'nome'");
    EXPECT_EQ(rs->Fields(1).Value().toString(), "foto");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(0).Value().toString(), "Falene");
    EXPECT_EQ(rs->Fields(1).Value().toString(), "notturne");
}

TEST_F(Modello, DeletingACollectionTakesItsFieldsValuesAndSettingsAndIdsAreNeverReused) {
    const qint32 c = CreaCollezione("Monete rare", "");
    const qint32 f = aggiungiCampo(c, {.nome = "anno"});
    aggiungiCampo(c, {.nome = "zecca"});
    aggiungiValore(f, 1, "1861");
    aggiungiValore(f, 2, "1900");
    const qint32 altra = CreaCollezione("Altro", "");
    const qint32 g = aggiungiCampo(altra, {.nome = "x"});
    aggiungiValore(g, 1, "tiene");
    ScriviMappa(c, "Text1(1)", f);
    ScriviImpostazionePlus(SezioneAspetto(c), "colore", "255");
    // Records are counted by their numbers: anno has values for 1 and 2, and zecca, without
    // values, changes nothing.
    EXPECT_EQ(ContaRecord(c), 2);

    EliminaCollezione(c);
    EXPECT_EQ(conta("select count(*) from campi where id_collezione=?", {c}), 0);
    EXPECT_EQ(conta("select count(*) from valori where id_campo=?", {f}), 0);
    // What remains is the value "tiene" of the other collection.
    EXPECT_EQ(conta("select count(*) from valori"), 1);
    EXPECT_EQ(IdCampoDaMappa(c, "Text1(1)"), 0);
    EXPECT_EQ(LeggiImpostazionePlus(SezioneAspetto(c), "colore", "nessuno"), "nessuno");

    // A collection made afterwards gets a fresh id and starts with nothing.
    const qint32 nuova = CreaCollezione("Monete rare", "");
    // A reused id could pick up settings or values left under the old number, so both the
    // collection and its field must get higher ids than those handed out before.
    EXPECT_GT(nuova, altra);
    EXPECT_GT(aggiungiCampo(nuova, {.nome = "anno"}), g);
    EXPECT_EQ(ContaRecord(nuova), 0);
}

TEST_F(Modello, DeletingAFieldTakesItsValuesAndMapEntries) {
    const qint32 c = CreaCollezione("Libri", "");
    const qint32 titolo = aggiungiCampo(c, {.nome = "titolo"});
    const qint32 autore = aggiungiCampo(c, {.nome = "autore"});
    aggiungiValore(titolo, 1, "Il Gattopardo");
    aggiungiValore(autore, 1, "Tomasi");
    ScriviMappa(c, "Text1(1)", titolo);
    ScriviMappa(c, "Text1(2)", autore);

    EliminaCampo(titolo);
    ASSERT_EQ(ElencoCampi(c).size(), 1u);
    EXPECT_EQ(ElencoCampi(c)[0].nome, "autore");
    EXPECT_EQ(conta("select count(*) from valori"), 1);
    EXPECT_EQ(IdCampoDaMappa(c, "Text1(1)"), 0);
    EXPECT_EQ(IdCampoDaMappa(c, "Text1(2)"), autore);
    // Record 1 still counts because autore keeps its value; a record lasts as long as one of its
    // fields has a value.
    EXPECT_EQ(ContaRecord(c), 1);
}
