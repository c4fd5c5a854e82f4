#pragma once
// The twelve collections: their numbers, names (page caption and table name alike), the
// columns of their tables, genre words and medium codes.

#include "platform/dao.h"

#include <QString>
#include <QStringList>

#include <vector>

// Collection numbers; also the entry window's page numbers (page 0 is the summary).
enum IndiceCollezione : int {
    colNuova = 0,
    colCanzoni = 1,
    colFilm = 2,
    colVideoGiochi = 3,
    colCartoline = 4,
    colMonete = 5,
    colFrancobolli = 6,
    colSchedeTelefoniche = 7,
    colRubrica = 8,
    colOviniKinder = 9,
    colLibri = 10,
    colImmagini = 11,
    colFumetti = 12,
};
constexpr int NumeroCollezioni = 12;

// "&Nuova Collezione" for 0, the table name for 1..12, "" otherwise.
QString NomeCollezione(int indice);
// 1..12 for a table name (exact case), 0 when it names no collection.
int IndiceDaNome(const QString& nomeTabella);

// The columns of a collection's table in order, "id" first and "data_inserimento" last;
// empty for an index outside 1..12.
const std::vector<dao::FieldDef>& SchemaCollezione(int indice);

// Creates the collection's table, with all its columns, under the given name in the
// database. Errors (an existing table among them) reach the caller; nothing partial stays.
void CreaTabellaCollezione(dao::Database& db, int indice, const QString& nomeTabella);
// The same on the logged-in user's database.
void CreaTabellaCollezione(int indice, const QString& nomeTabella);

// Genre word of a number for songs (1), films (2) and video games (3); "" otherwise.
QString NomeGenere(int numero, int indice);
// Genre number, as decimal text, of a word (compared after lowering its case); the
// collection's fallback for an unknown word; "" for other collections.
QString IndiceGenere(const QString& parola, int indice);
// The genre words of a collection, by number.
const QStringList& ElencoGeneri(int indice);

// Medium codes stored in "supporto".
namespace CodiceSupporto {
inline const QString Mp3 = QStringLiteral("MP");
inline const QString CD = QStringLiteral("CD");
inline const QString Cassetta = QStringLiteral("MC");
inline const QString Vinile = QStringLiteral("VI");
inline const QString VHS = QStringLiteral("VHS");
inline const QString DVD = QStringLiteral("DVD");
inline const QString Consolle = QStringLiteral("PSX");
inline const QString PC = QStringLiteral("PC");
} // namespace CodiceSupporto
