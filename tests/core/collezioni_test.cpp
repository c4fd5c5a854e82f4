/*
 * Checks the collections database from file to record: creating a user's file, building the twelve
 * tables, storing values under awkward column names, and moving through records by id. One table
 * of expected columns is compared with what a reopened file reports. The other tests cover genre
 * words, collection names, user file names and the recordsets kept for each collection. Most tests
 * create their own file in the program folder; the last one also uses the shared current database
 * and the shared recordsets, and closes them at its end.
 */
#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dao;

namespace {

// Describes one expected table. The ordinal in each column entry is the position in the field
// list, where 0 is "id", so the entries start at 1.
struct Atteso {
    int indice;
    const char* nome;
    // Counts the whole table, with "id" and "data_inserimento" included: Canzoni lists 11 columns
    // below and has 13.
    int colonne;
    // Every column between "id" and "data_inserimento": name, ordinal, type, size. The
    // add-on and the imports find these columns by name and type, so they are pinned here.
    std::vector<std::tuple<const char*, int, int, int>> campi;
};

// The rows follow the order in which the tables are created, because the test pairs them with the
// database's tables by position. A size of 0 stands beside types whose size is not compared.
const std::vector<Atteso> attesi = {
    {1,
     "Canzoni",
     13,
     {{"titolo", 1, dbText, 255},
      {"artista", 2, dbText, 255},
      {"album", 3, dbText, 255},
      {"autore", 4, dbText, 255},
      {"anno", 5, dbInteger, 0},
      {"note", 6, dbText, 255},
      {"filemp3", 7, dbText, 255},
      {"durata", 8, dbInteger, 0},
      {"supporto", 9, dbText, 2},
      {"giudizio", 10, dbInteger, 0},
      {"genere", 11, dbByte, 0}}},
    {2,
     "Film",
     16,
     {{"titolo", 1, dbText, 255},
      {"attori", 2, dbText, 255},
      {"regista", 3, dbText, 255},
      {"durata", 4, dbInteger, 0},
      {"anno", 5, dbInteger, 0},
      {"immagine", 6, dbText, 255},
      {"trama", 7, dbMemo, 0},
      {"nazione", 8, dbText, 255},
      {"note", 9, dbMemo, 0},
      {"supporto", 10, dbText, 3},
      {"giudizio", 11, dbInteger, 0},
      {"riscrivibile", 12, dbBoolean, 0},
      {"b/n", 13, dbBoolean, 0},
      {"genere", 14, dbByte, 0}}},
    {3,
     "VideoGiochi",
     11,
     {{"titolo", 1, dbText, 255},
      {"produttore", 2, dbText, 255},
      {"descrizione", 3, dbMemo, 0},
      {"note", 4, dbText, 255},
      {"anno", 5, dbInteger, 0},
      {"immagine", 6, dbText, 255},
      {"supporto", 7, dbText, 3},
      {"genere", 8, dbByte, 0},
      {"giudizio", 9, dbInteger, 0}}},
    {4,
     "Cartoline",
     8,
     {{"paese", 1, dbText, 255},
      {"data", 2, dbDate, 0},
      {"stato", 3, dbText, 255},
      {"note", 4, dbMemo, 0},
      {"immagine", 5, dbText, 255},
      {"visita_di_persona", 6, dbBoolean, 0}}},
    {5,
     "Monete",
     9,
     {{"paese", 1, dbText, 255},
      {"valore_legale", 2, dbDouble, 0},
      {"valore_stimato", 3, dbDouble, 0},
      {"anno", 4, dbInteger, 0},
      {"materiale", 5, dbText, 255},
      {"note", 6, dbMemo, 0},
      {"denominazione", 7, dbText, 255}}},
    {6,
     "Francobolli",
     10,
     {{"paese", 1, dbText, 255},
      {"anno", 2, dbInteger, 0},
      {"valore_legale", 3, dbDouble, 0},
      {"valore_stimato", 4, dbDouble, 0},
      {"note", 5, dbText, 255},
      {"immagine", 6, dbText, 255},
      {"integro", 7, dbBoolean, 0},
      {"timbrato", 8, dbBoolean, 0}}},
    {7,
     "Schede Telefoniche",
     8,
     {{"tiratura", 1, dbLong, 0},
      {"descrizione", 2, dbMemo, 0},
      {"paese", 3, dbText, 255},
      {"scadenza", 4, dbDate, 0},
      {"immagine", 5, dbText, 255},
      {"solo_collezione", 6, dbBoolean, 0}}},
    {8,
     "Rubrica",
     16,
     {{"nome", 1, dbText, 255},
      {"cognome", 2, dbText, 255},
      {"anni", 3, dbByte, 0},
      {"indirizzo", 4, dbText, 255},
      {"città", 5, dbText, 255},
      {"provincia", 6, dbText, 2},
      {"cap", 7, dbText, 10},
      {"telefono_casa", 8, dbText, 255},
      {"telefono_lavoro", 9, dbText, 255},
      {"telefono_cellulare", 10, dbText, 255},
      {"email", 11, dbText, 255},
      {"note", 12, dbMemo, 0},
      {"web", 13, dbText, 255},
      {"male", 14, dbBoolean, 0}}},
    {9,
     "Ovini Kinder",
     24,
     {{"collezione", 1, dbText, 255},           {"immagine", 2, dbText, 255},
      {"nome_personaggio_1", 3, dbText, 255},   {"posseduto_personaggio_1", 4, dbBoolean, 0},
      {"nome_personaggio_2", 5, dbText, 255},   {"posseduto_personaggio_2", 6, dbBoolean, 0},
      {"nome_personaggio_3", 7, dbText, 255},   {"posseduto_personaggio_3", 8, dbBoolean, 0},
      {"nome_personaggio_4", 9, dbText, 255},   {"posseduto_personaggio_4", 10, dbBoolean, 0},
      {"nome_personaggio_5", 11, dbText, 255},  {"posseduto_personaggio_5", 12, dbBoolean, 0},
      {"nome_personaggio_6", 13, dbText, 255},  {"posseduto_personaggio_6", 14, dbBoolean, 0},
      {"nome_personaggio_7", 15, dbText, 255},  {"posseduto_personaggio_7", 16, dbBoolean, 0},
      {"nome_personaggio_8", 17, dbText, 255},  {"posseduto_personaggio_8", 18, dbBoolean, 0},
      {"nome_personaggio_9", 19, dbText, 255},  {"posseduto_personaggio_9", 20, dbBoolean, 0},
      {"nome_personaggio_10", 21, dbText, 255}, {"posseduto_personaggio_10", 22, dbBoolean, 0}}},
    {10,
     "Libri",
     11,
     {{"titolo", 1, dbText, 255},
      {"autore", 2, dbText, 255},
      {"editore", 3, dbText, 255},
      {"anno", 4, dbInteger, 0},
      {"isbn", 5, dbText, 255},
      {"collana", 6, dbText, 255},
      {"riassunto", 7, dbMemo, 0},
      {"immagine", 8, dbText, 255},
      {"giudizio", 9, dbInteger, 0}}},
    {11,
     "Immagini",
     7,
     {{"titolo", 1, dbText, 255},
      {"luogo", 2, dbText, 255},
      {"data", 3, dbDate, 0},
      {"immagine", 4, dbText, 255},
      {"descrizione", 5, dbMemo, 0}}},
    {12,
     "Fumetti",
     18,
     {{"personaggio", 1, dbText, 255},
      {"titolo", 2, dbText, 255},
      {"genere_fumetto", 3, dbText, 255},
      {"data", 4, dbDate, 0},
      {"numero", 5, dbDouble, 0},
      {"casa_editrice", 6, dbText, 255},
      {"disegnatore", 7, dbText, 255},
      {"sceneggiatore", 8, dbText, 255},
      {"prezzo_acquisto", 9, dbDouble, 0},
      {"prezzo_mercato", 10, dbDouble, 0},
      {"copertina", 11, dbText, 255},
      {"pagine", 12, dbInteger, 0},
      {"copie", 13, dbInteger, 0},
      {"note", 14, dbText, 255},
      {"immagine", 15, dbText, 255},
      {"edizione_originale", 16, dbBoolean, 0}}},
};

QString percorso(const QString& nome) {
    return testenv::programFolder() + "/" + nome;
}

} // namespace

TEST(Collezioni, EveryTableSurvivesAReopenWithItsExactColumns) {
    const QString path = percorso("Anna.dat");
    ASSERT_TRUE(CreaDatabaseUtente(path, ""));
    {
        // This database object ends with the block, so the definitions checked below are read
        // through a second opening of the file.
        Database db = ApriDatabaseUtente(path, "");
        for (const auto& a : attesi)
            CreaTabellaCollezione(db, a.indice, NomeCollezione(a.indice));
    }
    Database db = ApriDatabaseUtente(path, "");
    const auto defs = db.TableDefs();
    // The loop below uses one index for both lists, so a different length has to stop the test
    // here.
    ASSERT_EQ(defs.size(), attesi.size());
    for (size_t t = 0; t < attesi.size(); ++t) {
        const auto& a = attesi[t];
        const TableDef& td = defs[t];
        SCOPED_TRACE(a.nome);
        EXPECT_EQ(td.Name, QString::fromUtf8(a.nome));
        // The column count is also a precondition: the ordinals below index the field list
        // directly, and a shorter table would be read past its end.
        ASSERT_EQ(static_cast<int>(td.Fields.size()), a.colonne);
        EXPECT_EQ(td.Fields.front().Name, "id");
        EXPECT_EQ(td.Fields.front().Type, dbLong);
        // The mask looks at the auto-increment bit alone, so other attribute bits may be set.
        EXPECT_EQ(td.Fields.front().Attributes & dbAutoIncrField, dbAutoIncrField);
        EXPECT_EQ(td.Fields.back().Name, "data_inserimento");
        EXPECT_EQ(td.Fields.back().Type, dbDate);
        // Guards the expected data itself: a row whose column count does not agree with its list
        // of columns fails here.
        ASSERT_EQ(a.campi.size() + 2, td.Fields.size());
        for (const auto& [nome, ord, tipo, size] : a.campi) {
            const FieldDef& f = td.Fields[static_cast<size_t>(ord)];
            EXPECT_EQ(f.Name, QString::fromUtf8(nome));
            EXPECT_EQ(f.Type, tipo);
            // The size is a length limit for text columns; for the other types it is not compared.
            if (tipo == dbText) {
                EXPECT_EQ(f.Size, size);
            }
        }
        // An empty string must be accepted by exactly the text and memo columns.
        for (const FieldDef& f : td.Fields)
            EXPECT_EQ(f.AllowZeroLength, f.Type == dbText || f.Type == dbMemo)
                << f.Name.toStdString();
    }
}

TEST(Collezioni, QuotedNamesTakeValuesAndLimitsHold) {
    const QString path = percorso("Bea.dat");
    ASSERT_TRUE(CreaDatabaseUtente(path, ""));
    Database db = ApriDatabaseUtente(path, "");
    for (int i : {colFilm, colSchedeTelefoniche, colRubrica})
        CreaTabellaCollezione(db, i, NomeCollezione(i));
    // The table name holds a space, "b/n" a slash and "città" an accented letter, so the names go
    // through QuoteName, while the values are passed separately for the "?" marks.
    db.Execute("INSERT INTO " + QuoteName("Schede Telefoniche") + " (paese) VALUES (?)",
               {"Italia"});
    db.Execute("INSERT INTO Film (" + QuoteName("b/n") + ") VALUES (?)", {true});
    db.Execute("INSERT INTO Rubrica (" + QuoteName("città") + ", provincia) VALUES (?, ?)",
               {QString(""), "MI"});
    auto rs = db.OpenRecordset("Rubrica");
    // The recordset stands on its first row when it opens, so the fields can be read without a
    // move.
    EXPECT_EQ(rs->Fields("città").Value().toString(), "");
    EXPECT_TRUE(rs->Fields("città").Value().isValid()); // '' is not Null
    // No value was given for this column, so it is Null and comes back as an invalid QVariant,
    // unlike the empty string above.
    EXPECT_FALSE(rs->Fields("nome").Value().isValid());
    rs->Edit();
    // "provincia" holds two characters. The third one is refused at the assignment, before an
    // update is attempted.
    EXPECT_THROW(rs->Fields("provincia").setValue("MIL"), DaoError);
    // Ends the edit begun above without writing the row.
    rs->CancelUpdate();
    auto film = db.OpenRecordset("Film");
    EXPECT_EQ(film->Fields("b/n").Value(), QVariant(true));
}

TEST(Collezioni, CreatingAnExistingTableFailsAndKeepsItsRows) {
    const QString path = percorso("Carla.dat");
    ASSERT_TRUE(CreaDatabaseUtente(path, ""));
    Database db = ApriDatabaseUtente(path, "");
    CreaTabellaCollezione(db, colLibri, "Libri");
    db.Execute("INSERT INTO Libri (titolo) VALUES (?)", {"Il nome della rosa"});
    // The second creation has to fail instead of replacing the table, or the row inserted above
    // would be lost.
    EXPECT_THROW(CreaTabellaCollezione(db, colLibri, "Libri"), DaoError);
    EXPECT_EQ(db.OpenRecordset("Libri")->RecordCount(), 1);
}

TEST(Collezioni, GenreWordsAndNumbers) {
    // A number outside the list, a negative one or a collection without genres gives an empty
    // word. The same number means different things by collection: 7 is "other" for collection 1
    // and nothing for collection 3.
    struct {
        int numero, indice;
        const char* parola;
    } nomi[] = {{7, 1, "other"}, {8, 1, ""},  {10, 2, "documentario"}, {7, 3, ""},
                {0, 5, ""},      {-1, 1, ""}, {6, 1, "r&b"},           {3, 3, "avventura"}};
    for (const auto& c : nomi)
        EXPECT_EQ(NomeGenere(c.numero, c.indice), QString::fromUtf8(c.parola))
            << c.numero << "/" << c.indice;

    // The search ignores case but not spaces, so " rock" is unknown. An unknown word gets a
    // fallback number, 7 for collection 1 and 6 for collection 3, and the result is empty for
    // collection 4. The way back is therefore not exact: "Classical" gives 7, which reads as
    // "other".
    struct {
        const char* parola;
        int indice;
        const char* atteso;
    } indici[] = {{"Pop", 1, "0"},       {"POP", 1, "0"},       {"R&B", 1, "6"},
                  {"Classical", 1, "7"}, {" rock", 1, "7"},     {"", 1, "7"},
                  {"", 2, "1"},          {"avventura", 2, "5"}, {"avventura", 3, "3"},
                  {"xyz", 3, "6"},       {"pop", 4, ""},        {"DOCUMENTARIO", 2, "10"}};
    for (const auto& c : indici)
        EXPECT_EQ(IndiceGenere(QString::fromUtf8(c.parola), c.indice), QString::fromUtf8(c.atteso))
            << c.parola << "/" << c.indice;
}

TEST(Collezioni, NamesAndIndices) {
    EXPECT_EQ(NomeCollezione(0), "&Nuova Collezione");
    // One past the last of the twelve collections gives an empty name, not an error.
    EXPECT_EQ(NomeCollezione(13), "");
    EXPECT_EQ(IndiceDaNome("Schede Telefoniche"), 7);
    // 0 is the answer for a name that matches no table, and it is also the index of the "&Nuova
    // Collezione" entry, so callers must not take it for a table.
    EXPECT_EQ(IndiceDaNome("canzoni"), 0); // page captions match tables in exact case
}

TEST(DatabaseUtente, UserNamesFromFilesAndValidNames) {
    EXPECT_EQ(NomeUtenteDaFile("Anna.dat"), "Anna");
    // Without the ending there is no user name at all; the ending itself matches in either case,
    // and a doubled one is removed whole.
    EXPECT_EQ(NomeUtenteDaFile("Anna"), "");
    EXPECT_EQ(NomeUtenteDaFile("Anna.dat.dat"), "Anna");
    EXPECT_EQ(NomeUtenteDaFile("Anna.DAT"), "Anna");
    EXPECT_EQ(StringaConnessione(""), ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=");
    // The check concerns single characters, so dots, spaces and a device name such as "con" pass.
    // The list below holds the separators and wildcards that are refused.
    for (const char* ok : {"Anna.Maria", "Mario Rossi", "con", "a.b.c"})
        EXPECT_TRUE(NomeFileValido(ok)) << ok;
    for (const char* ko : {"a\"b", "*", "a<", ">a", "a?b", "c:", "a|b", "a\\b", "a/b"})
        EXPECT_FALSE(NomeFileValido(ko)) << ko;
}

TEST(DatabaseUtente, CreationOverAnExistingFileFailsAndLeavesIt) {
    // The file is plain text, so a creation that wrote to it would show in the comparison of its
    // content below.
    const QString path = testenv::writeFile("program/Dario.dat", "non un database");
    EXPECT_FALSE(CreaDatabaseUtente(path, "x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("non un database"));
    // A missing parent folder is reported as a failure as well.
    EXPECT_FALSE(CreaDatabaseUtente(testenv::root() + "/manca/Elisa.dat", ""));
}

TEST(RecordsetCollezione, ClosingAndMovingById) {
    const QString path = percorso("Franco.dat");
    ASSERT_TRUE(CreaDatabaseUtente(path, ""));
    // The creation calls below name no database; their tables are then filled and opened through
    // this shared one, so it has to be open first.
    DatabaseCorrente = ApriDatabaseUtente(path, "");
    CreaTabellaCollezione(colCartoline, "Cartoline");
    CreaTabellaCollezione(colMonete, "Monete");
    // The ids are numbered automatically in insertion order: Roma 1, Parigi 2, Oslo 3. The moves
    // below rely on that.
    for (const char* p : {"Roma", "Parigi", "Oslo"})
        DatabaseCorrente.Execute("INSERT INTO Cartoline (paese) VALUES (?)", {p});
    ImpostaRecordsetCollezione(colCartoline, DatabaseCorrente.OpenRecordset("Cartoline"));
    ImpostaRecordsetCollezione(colMonete, DatabaseCorrente.OpenRecordset("Monete"));

    MuoviRecordbyId(colCartoline, 2);
    EXPECT_FALSE(RecordsetCollezione(colCartoline)->NoMatch());
    EXPECT_EQ(RecordsetCollezione(colCartoline)->Fields("paese").Value().toString(), "Parigi");
    // An id that does not exist is no exception: it sets NoMatch, which callers have to check
    // before they read fields.
    MuoviRecordbyId(colCartoline, 99);
    EXPECT_TRUE(RecordsetCollezione(colCartoline)->NoMatch());
    MuoviRecordbyId(13, 1); // outside the collections: nothing happens
    EXPECT_THROW(MuoviRecordbyId(colMonete, 1), DaoError); // empty: the move fails
    EXPECT_THROW(MuoviRecordbyId(colLibri, 1), DaoError);  // not open

    // Closing one collection leaves its slot null and the others open.
    ChiudiRecordsetCollezione(colCartoline);
    EXPECT_EQ(RecordsetCollezione(colCartoline), nullptr);
    EXPECT_NE(RecordsetCollezione(colMonete), nullptr);
    // Index 0 closes the recordsets of every collection, including slots that are already empty.
    ChiudiRecordsetCollezione(0);
    for (int i = 1; i <= NumeroCollezioni; ++i)
        EXPECT_EQ(RecordsetCollezione(i), nullptr);
    // The recordsets are closed by now, so none is left open on the database when it closes.
    DatabaseCorrente.Close();
}
