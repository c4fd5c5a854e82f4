/*
 * Holds the fixed description of the collections and creates their tables from it. The collection
 * number ties everything together: it selects a name, a column list and a genre list. Column lists
 * are expanded into complete field definitions on the first call of SchemaCollezione and kept for
 * the rest of the run, and CreaTabellaCollezione copies them into a new table definition. Genres
 * are separate, translated between word and number by their position in a list.
 */
#include "core/collezioni.h"

#include "core/statologin.h"

#include <array>

namespace {

using dao::FieldDef;

// The position is the collection number, so the order must follow IndiceCollezione, with slot 0
// taken by a caption that names no table. The array needs NumeroCollezioni + 1 entries.
const std::array<QString, 13> nomi = {
    QStringLiteral("&Nuova Collezione"),
    QStringLiteral("Canzoni"),
    QStringLiteral("Film"),
    QStringLiteral("VideoGiochi"),
    QStringLiteral("Cartoline"),
    QStringLiteral("Monete"),
    QStringLiteral("Francobolli"),
    QStringLiteral("Schede Telefoniche"),
    QStringLiteral("Rubrica"),
    QStringLiteral("Ovini Kinder"),
    QStringLiteral("Libri"),
    QStringLiteral("Immagini"),
    QStringLiteral("Fumetti"),
};

// Compact form of a column, which campo turns into a FieldDef. A size of 0 asks for the default
// text length, and the size is ignored for types other than dbText.
struct Col {
    const char* nome;
    int tipo;
    int size = 0;
};

// The columns between "id" and "data_inserimento"; their order binds them to the entry
// window's boxes and fixes the order of exports, prints and imports.
std::vector<Col> colonneProprie(int indice) {
    using namespace dao;
    // StrutturaProfilo compares a profile's tables with tables built from these lists. Changing a
    // name, type, size or position here therefore makes it refuse profiles that hold the earlier
    // layout.
    switch (indice) {
    case colCanzoni:
        return {{"titolo", dbText},      {"artista", dbText},   {"album", dbText},
                {"autore", dbText},      {"anno", dbInteger},   {"note", dbText},
                {"filemp3", dbText},     {"durata", dbInteger}, {"supporto", dbText, 2},
                {"giudizio", dbInteger}, {"genere", dbByte}};
    case colFilm:
        return {{"titolo", dbText},      {"attori", dbText},      {"regista", dbText},
                {"durata", dbInteger},   {"anno", dbInteger},     {"immagine", dbText},
                {"trama", dbMemo},       {"nazione", dbText},     {"note", dbMemo},
                {"supporto", dbText, 3}, {"giudizio", dbInteger}, {"riscrivibile", dbBoolean},
                {"b/n", dbBoolean},      {"genere", dbByte}};
    case colVideoGiochi:
        return {{"titolo", dbText},      {"produttore", dbText}, {"descrizione", dbMemo},
                {"note", dbText},        {"anno", dbInteger},    {"immagine", dbText},
                {"supporto", dbText, 3}, {"genere", dbByte},     {"giudizio", dbInteger}};
    case colCartoline:
        return {{"paese", dbText}, {"data", dbDate},     {"stato", dbText},
                {"note", dbMemo},  {"immagine", dbText}, {"visita_di_persona", dbBoolean}};
    case colMonete:
        return {{"paese", dbText},        {"valore_legale", dbDouble}, {"valore_stimato", dbDouble},
                {"anno", dbInteger},      {"materiale", dbText},       {"note", dbMemo},
                {"denominazione", dbText}};
    case colFrancobolli:
        return {{"paese", dbText},
                {"anno", dbInteger},
                {"valore_legale", dbDouble},
                {"valore_stimato", dbDouble},
                {"note", dbText},
                {"immagine", dbText},
                {"integro", dbBoolean},
                {"timbrato", dbBoolean}};
    case colSchedeTelefoniche:
        return {{"tiratura", dbLong}, {"descrizione", dbMemo}, {"paese", dbText},
                {"scadenza", dbDate}, {"immagine", dbText},    {"solo_collezione", dbBoolean}};
    case colRubrica:
        return {{"nome", dbText},
                {"cognome", dbText},
                {"anni", dbByte},
                {"indirizzo", dbText},
                {"città", dbText},
                {"provincia", dbText, 2},
                {"cap", dbText, 10},
                {"telefono_casa", dbText},
                {"telefono_lavoro", dbText},
                {"telefono_cellulare", dbText},
                {"email", dbText},
                {"note", dbMemo},
                {"web", dbText},
                {"male", dbBoolean}};
    case colOviniKinder:
        return {{"collezione", dbText}, {"immagine", dbText}}; // characters added below
    case colLibri:
        return {{"titolo", dbText},    {"autore", dbText},   {"editore", dbText},
                {"anno", dbInteger},   {"isbn", dbText},     {"collana", dbText},
                {"riassunto", dbMemo}, {"immagine", dbText}, {"giudizio", dbInteger}};
    case colImmagini:
        return {{"titolo", dbText},
                {"luogo", dbText},
                {"data", dbDate},
                {"immagine", dbText},
                {"descrizione", dbMemo}};
    case colFumetti:
        return {{"personaggio", dbText},       {"titolo", dbText},
                {"genere_fumetto", dbText},    {"data", dbDate},
                {"numero", dbDouble},          {"casa_editrice", dbText},
                {"disegnatore", dbText},       {"sceneggiatore", dbText},
                {"prezzo_acquisto", dbDouble}, {"prezzo_mercato", dbDouble},
                {"copertina", dbText},         {"pagine", dbInteger},
                {"copie", dbInteger},          {"note", dbText},
                {"immagine", dbText},          {"edizione_originale", dbBoolean}};
    default:
        return {};
    }
}

FieldDef campo(const QString& nome, int tipo, int size = 0) {
    FieldDef f;
    f.Name = nome;
    f.Type = tipo;
    // Only dbText carries a length: "supporto" for songs keeps its 2, "titolo" gets
    // dbDefaultTextSize, and a memo or number gets 0.
    f.Size = tipo == dao::dbText ? (size ? size : dao::dbDefaultTextSize) : 0;
    f.AllowZeroLength = tipo == dao::dbText || tipo == dao::dbMemo;
    return f;
}

// Puts the automatic "id" first, then the collection's own columns, then the insertion date. For
// colOviniKinder that makes 1 + 2 + 20 + 1 = 24 fields, with ordinals 0 to 23.
std::vector<FieldDef> costruisciSchema(int indice) {
    std::vector<FieldDef> out;
    FieldDef id = campo(QStringLiteral("id"), dao::dbLong);
    id.Attributes = dao::dbAutoIncrField;
    out.push_back(id);
    // The names are decoded as UTF-8 because one of them, "città", is not plain ASCII.
    for (const Col& c : colonneProprie(indice))
        out.push_back(campo(QString::fromUtf8(c.nome), c.tipo, c.size));
    if (indice == colOviniKinder) {
        // Name and owned flag alternate for each character, so the two columns of character i stay
        // next to each other.
        for (int i = 1; i <= 10; ++i) {
            out.push_back(campo(QStringLiteral("nome_personaggio_%1").arg(i), dao::dbText));
            out.push_back(campo(QStringLiteral("posseduto_personaggio_%1").arg(i), dao::dbBoolean));
        }
    }
    out.push_back(campo(QStringLiteral("data_inserimento"), dao::dbDate));
    // Ordinals are assigned last, when the list is complete, so they match the final order
    // whatever was inserted in between.
    for (size_t i = 0; i < out.size(); ++i)
        out[i].OrdinalPosition = static_cast<int>(i);
    return out;
}

// A word's position is its genre number, so inserting or reordering words changes the meaning of
// numbers already stored. "other" must stay last, because IndiceGenere uses the last position for
// unknown words.
const QStringList genereCanzoni = {"pop",   "rock", "dance", "classica",
                                   "blues", "rap",  "r&b",   "other"};
// There is no "other" here; the fallback in IndiceGenere is the fixed position 1, so "commedia"
// must stay second.
const QStringList genereFilm = {"thriller",     "commedia",  "sentimentale", "drammatico",
                                "storico",      "avventura", "sexy",         "horror",
                                "fantascienza", "guerra",    "documentario"};
// Numbers are private to each list: "avventura" is 3 here but 5 among the films.
const QStringList genereGiochi = {"sparatutto", "simulazione", "arcade", "avventura",
                                  "strategico", "sport",       "other"};

} // namespace

QString NomeCollezione(int indice) {
    return indice >= 0 && indice <= NumeroCollezioni ? nomi[static_cast<size_t>(indice)]
                                                     : QString();
}

// The search starts at 1, so the caption in slot 0 also gives 0, the same answer as an unknown
// name. Callers can test for a collection with a result above 0.
int IndiceDaNome(const QString& nomeTabella) {
    for (int i = 1; i <= NumeroCollezioni; ++i)
        if (nomi[static_cast<size_t>(i)] == nomeTabella)
            return i;
    return 0;
}

const std::vector<dao::FieldDef>& SchemaCollezione(int indice) {
    // Built once, on the first call, and never changed afterwards, so the returned reference stays
    // valid and can be kept by callers. Slot 0 stays empty, which lets the collection number index
    // the array directly.
    static const std::array<std::vector<FieldDef>, 13> schemi = [] {
        std::array<std::vector<FieldDef>, 13> s;
        for (int i = 1; i <= NumeroCollezioni; ++i)
            s[static_cast<size_t>(i)] = costruisciSchema(i);
        return s;
    }();
    // Static because the function returns a reference, which a local vector would leave dangling.
    static const std::vector<FieldDef> vuoto;
    return indice >= 1 && indice <= NumeroCollezioni ? schemi[static_cast<size_t>(indice)] : vuoto;
}

// All fields are appended to the definition before it is handed to the database, so the table is
// created in one step with its columns complete. The table name is independent of the collection
// number, and nothing here checks that they correspond. An index outside 1..12 adds no fields.
void CreaTabellaCollezione(dao::Database& db, int indice, const QString& nomeTabella) {
    dao::TableDef td = db.CreateTableDef(nomeTabella);
    for (const FieldDef& f : SchemaCollezione(indice))
        td.Append(f);
    db.AppendTableDef(td);
}

// Works on whatever database DatabaseCorrente refers to at the time of the call, so that one must
// already be open.
void CreaTabellaCollezione(int indice, const QString& nomeTabella) {
    CreaTabellaCollezione(DatabaseCorrente, indice, nomeTabella);
}

// The lists live as long as the program, the shared empty one included, so the reference stays
// valid. Callers recognise a collection without genres by the empty list.
const QStringList& ElencoGeneri(int indice) {
    static const QStringList vuoto;
    switch (indice) {
    case colCanzoni:
        return genereCanzoni;
    case colFilm:
        return genereFilm;
    case colVideoGiochi:
        return genereGiochi;
    default:
        return vuoto;
    }
}

QString NomeGenere(int numero, int indice) {
    const QStringList& elenco = ElencoGeneri(indice);
    // The bounds check also covers collections without genres: their list has size 0, so every
    // number gives an empty text.
    return numero >= 0 && numero < elenco.size() ? elenco[numero] : QString();
}

// Lowering the case is enough to match because the lists are entirely lower case: "Rock" for songs
// gives "1". Spaces are not trimmed, so " rock" counts as unknown and gives "7", the last of eight
// positions; an unknown game genre gives "6" and an unknown film genre "1". An empty word takes
// the same fallback.
QString IndiceGenere(const QString& parola, int indice) {
    const QStringList& elenco = ElencoGeneri(indice);
    // This test must come first: with an empty list the fallback below would compute 0 - 1 and
    // return "-1".
    if (elenco.isEmpty())
        return {};
    const qsizetype n = elenco.indexOf(parola.toLower());
    if (n >= 0)
        return QString::number(n);
    // Unknown words fall back to "other" for songs and games, "commedia" for films.
    return QString::number(indice == colFilm ? 1 : elenco.size() - 1);
}
