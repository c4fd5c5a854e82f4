#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dao;

namespace {

struct Atteso {
    int indice;
    const char* nome;
    int colonne;
    // A few columns that carry the format's surprises: name, ordinal, type, size.
    std::vector<std::tuple<const char*, int, int, int>> campi;
};

const std::vector<Atteso> attesi = {
    {1,
     "Canzoni",
     13,
     {{"supporto", 9, dbText, 2}, {"giudizio", 10, dbInteger, 0}, {"genere", 11, dbByte, 0}}},
    {2,
     "Film",
     16,
     {{"trama", 7, dbMemo, 0}, {"supporto", 10, dbText, 3}, {"b/n", 13, dbBoolean, 0}}},
    {3,
     "VideoGiochi",
     11,
     {{"supporto", 7, dbText, 3}, {"genere", 8, dbByte, 0}, {"giudizio", 9, dbInteger, 0}}},
    {4, "Cartoline", 8, {{"data", 2, dbDate, 0}, {"visita_di_persona", 6, dbBoolean, 0}}},
    {5, "Monete", 9, {{"valore_legale", 2, dbDouble, 0}, {"denominazione", 7, dbText, 255}}},
    {6, "Francobolli", 10, {{"anno", 2, dbInteger, 0}, {"timbrato", 8, dbBoolean, 0}}},
    {7, "Schede Telefoniche", 8, {{"tiratura", 1, dbLong, 0}, {"scadenza", 4, dbDate, 0}}},
    {8,
     "Rubrica",
     16,
     {{"anni", 3, dbByte, 0},
      {"città", 5, dbText, 255},
      {"provincia", 6, dbText, 2},
      {"cap", 7, dbText, 10},
      {"male", 14, dbBoolean, 0}}},
    {9,
     "Ovini Kinder",
     24,
     {{"nome_personaggio_1", 3, dbText, 255},
      {"posseduto_personaggio_1", 4, dbBoolean, 0},
      {"nome_personaggio_10", 21, dbText, 255},
      {"posseduto_personaggio_10", 22, dbBoolean, 0}}},
    {10, "Libri", 11, {{"riassunto", 7, dbMemo, 0}, {"giudizio", 9, dbInteger, 0}}},
    {11, "Immagini", 7, {{"data", 3, dbDate, 0}, {"descrizione", 5, dbMemo, 0}}},
    {12,
     "Fumetti",
     18,
     {{"numero", 5, dbDouble, 0},
      {"pagine", 12, dbInteger, 0},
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
        Database db = ApriDatabaseUtente(path, "");
        for (const auto& a : attesi)
            CreaTabellaCollezione(db, a.indice, NomeCollezione(a.indice));
    }
    Database db = ApriDatabaseUtente(path, "");
    const auto defs = db.TableDefs();
    ASSERT_EQ(defs.size(), attesi.size());
    for (size_t t = 0; t < attesi.size(); ++t) {
        const auto& a = attesi[t];
        const TableDef& td = defs[t];
        SCOPED_TRACE(a.nome);
        EXPECT_EQ(td.Name, QString::fromUtf8(a.nome));
        ASSERT_EQ(static_cast<int>(td.Fields.size()), a.colonne);
        EXPECT_EQ(td.Fields.front().Name, "id");
        EXPECT_EQ(td.Fields.front().Type, dbLong);
        EXPECT_EQ(td.Fields.front().Attributes & dbAutoIncrField, dbAutoIncrField);
        EXPECT_EQ(td.Fields.back().Name, "data_inserimento");
        EXPECT_EQ(td.Fields.back().Type, dbDate);
        for (const auto& [nome, ord, tipo, size] : a.campi) {
            const FieldDef& f = td.Fields[static_cast<size_t>(ord)];
            EXPECT_EQ(f.Name, QString::fromUtf8(nome));
            EXPECT_EQ(f.Type, tipo);
            if (tipo == dbText) {
                EXPECT_EQ(f.Size, size);
            }
        }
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
    db.Execute("INSERT INTO " + QuoteName("Schede Telefoniche") + " (paese) VALUES (?)",
               {"Italia"});
    db.Execute("INSERT INTO Film (" + QuoteName("b/n") + ") VALUES (?)", {true});
    db.Execute("INSERT INTO Rubrica (" + QuoteName("città") + ", provincia) VALUES (?, ?)",
               {QString(""), "MI"});
    auto rs = db.OpenRecordset("Rubrica");
    EXPECT_EQ(rs->Fields("città").Value().toString(), "");
    EXPECT_TRUE(rs->Fields("città").Value().isValid()); // '' is not Null
    EXPECT_FALSE(rs->Fields("nome").Value().isValid());
    rs->Edit();
    EXPECT_THROW(rs->Fields("provincia").setValue("MIL"), DaoError);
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
    EXPECT_THROW(CreaTabellaCollezione(db, colLibri, "Libri"), DaoError);
    EXPECT_EQ(db.OpenRecordset("Libri")->RecordCount(), 1);
}

TEST(Collezioni, GenreWordsAndNumbers) {
    struct {
        int numero, indice;
        const char* parola;
    } nomi[] = {{7, 1, "other"}, {8, 1, ""},  {10, 2, "documentario"}, {7, 3, ""},
                {0, 5, ""},      {-1, 1, ""}, {6, 1, "r&b"},           {3, 3, "avventura"}};
    for (const auto& c : nomi)
        EXPECT_EQ(NomeGenere(c.numero, c.indice), QString::fromUtf8(c.parola))
            << c.numero << "/" << c.indice;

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
    EXPECT_EQ(NomeCollezione(13), "");
    EXPECT_EQ(IndiceDaNome("Schede Telefoniche"), 7);
    EXPECT_EQ(IndiceDaNome("canzoni"), 0); // page captions match tables in exact case
}

TEST(DatabaseUtente, UserNamesFromFilesAndValidNames) {
    EXPECT_EQ(NomeUtenteDaFile("Anna.dat"), "Anna");
    EXPECT_EQ(NomeUtenteDaFile("Anna"), "");
    EXPECT_EQ(NomeUtenteDaFile("Anna.dat.dat"), "Anna");
    EXPECT_EQ(NomeUtenteDaFile("Anna.DAT"), "Anna");
    EXPECT_EQ(StringaConnessione(""), ";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=");
    for (const char* ok : {"Anna.Maria", "Mario Rossi", "con", "a.b.c"})
        EXPECT_TRUE(NomeFileValido(ok)) << ok;
    for (const char* ko : {"a\"b", "*", "a<", ">a", "a?b", "c:", "a|b", "a\\b", "a/b"})
        EXPECT_FALSE(NomeFileValido(ko)) << ko;
}

TEST(DatabaseUtente, CreationOverAnExistingFileFailsAndLeavesIt) {
    const QString path = testenv::writeFile("program/Dario.dat", "non un database");
    EXPECT_FALSE(CreaDatabaseUtente(path, "x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("non un database"));
    EXPECT_FALSE(CreaDatabaseUtente(testenv::root() + "/manca/Elisa.dat", ""));
}

TEST(RecordsetCollezione, ClosingAndMovingById) {
    const QString path = percorso("Franco.dat");
    ASSERT_TRUE(CreaDatabaseUtente(path, ""));
    DatabaseCorrente = ApriDatabaseUtente(path, "");
    CreaTabellaCollezione(colCartoline, "Cartoline");
    CreaTabellaCollezione(colMonete, "Monete");
    for (const char* p : {"Roma", "Parigi", "Oslo"})
        DatabaseCorrente.Execute("INSERT INTO Cartoline (paese) VALUES (?)", {p});
    ImpostaRecordsetCollezione(colCartoline, DatabaseCorrente.OpenRecordset("Cartoline"));
    ImpostaRecordsetCollezione(colMonete, DatabaseCorrente.OpenRecordset("Monete"));

    MuoviRecordbyId(colCartoline, 2);
    EXPECT_FALSE(RecordsetCollezione(colCartoline)->NoMatch());
    EXPECT_EQ(RecordsetCollezione(colCartoline)->Fields("paese").Value().toString(), "Parigi");
    MuoviRecordbyId(colCartoline, 99);
    EXPECT_TRUE(RecordsetCollezione(colCartoline)->NoMatch());
    MuoviRecordbyId(13, 1); // outside the collections: nothing happens
    EXPECT_THROW(MuoviRecordbyId(colMonete, 1), DaoError); // empty: the move fails
    EXPECT_THROW(MuoviRecordbyId(colLibri, 1), DaoError);  // not open

    ChiudiRecordsetCollezione(colCartoline);
    EXPECT_EQ(RecordsetCollezione(colCartoline), nullptr);
    EXPECT_NE(RecordsetCollezione(colMonete), nullptr);
    ChiudiRecordsetCollezione(0);
    for (int i = 1; i <= NumeroCollezioni; ++i)
        EXPECT_EQ(RecordsetCollezione(i), nullptr);
    DatabaseCorrente.Close();
}
