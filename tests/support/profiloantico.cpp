/*
 * Builds a database file in an old layout with direct SQLite calls, without the record layer.
 * ScriviProfiloPrimeVersioni opens the file, sets the key, registers the collation and the
 * function that the stored SQL names, and then runs the three statements. One flag carries the
 * outcome, so a failed step skips those after it, and the handle is closed in either case.
 */
#include "support/profiloantico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

// The engine's key call, which its header declares only for builds with encryption.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace testenv {

namespace {

// The text the first versions wrote, as such a file keeps it.
const char* const kColonne =
    "CREATE TABLE IF NOT EXISTS MSysColumns (TableName TEXT NOT NULL COLLATE NOCASE, "
    "Ordinal INTEGER NOT NULL, Name TEXT NOT NULL, Type INTEGER NOT NULL, "
    "Size INTEGER NOT NULL, Attributes INTEGER NOT NULL, AllowZeroLength INTEGER NOT NULL, "
    "PRIMARY KEY (TableName, Ordinal))";
// SQLite keeps this text in the schema as written, so the constraints' names and wording matter as
// much as the columns. The numbers passed to dao_check agree with kTipi: "paese" has 10, 255, 1
// here and type 10, size 255, zero length 1 there.
const char* const kCartoline =
    "CREATE TABLE \"Cartoline\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
    "\"paese\" VARCHAR(255) COLLATE GENERAL_CI"
    " CONSTRAINT \"3421 paese\" CHECK (dao_check(\"paese\", 10, 255, 1) <> 3421)"
    " CONSTRAINT \"3163 paese\" CHECK (dao_check(\"paese\", 10, 255, 1) <> 3163)"
    ", "
    "\"data\" DATETIME TEXT"
    " CONSTRAINT \"3421 data\" CHECK (dao_check(\"data\", 8, 0, 0) <> 3421)"
    ", "
    "\"stato\" VARCHAR(255) COLLATE GENERAL_CI"
    " CONSTRAINT \"3421 stato\" CHECK (dao_check(\"stato\", 10, 255, 1) <> 3421)"
    " CONSTRAINT \"3163 stato\" CHECK (dao_check(\"stato\", 10, 255, 1) <> 3163)"
    ", "
    "\"note\" LONGTEXT COLLATE GENERAL_CI"
    " CONSTRAINT \"3421 note\" CHECK (dao_check(\"note\", 12, 0, 1) <> 3421)"
    ", "
    "\"immagine\" VARCHAR(255) COLLATE GENERAL_CI"
    " CONSTRAINT \"3421 immagine\" CHECK (dao_check(\"immagine\", 10, 255, 1) <> 3421)"
    " CONSTRAINT \"3163 immagine\" CHECK (dao_check(\"immagine\", 10, 255, 1) <> 3163)"
    ", "
    "\"visita_di_persona\" BIT"
    " CONSTRAINT \"3421 visita_di_persona\" CHECK (dao_check(\"visita_di_persona\", 1, 0, 0) <> "
    "3421)"
    ", "
    "\"data_inserimento\" DATETIME TEXT"
    " CONSTRAINT \"3421 data_inserimento\" CHECK (dao_check(\"data_inserimento\", 8, 0, 0) <> 3421)"
    ")";
// One row for each column of kCartoline, in the same order and numbered from 0; a change to one
// text needs the same change in the other.
const char* const kTipi =
    "INSERT INTO MSysColumns (TableName, Ordinal, Name, Type, Size, Attributes, AllowZeroLength) "
    "VALUES ('Cartoline', 0, 'id', 4, 0, 16, 0), ('Cartoline', 1, 'paese', 10, 255, 0, 1), "
    "('Cartoline', 2, 'data', 8, 0, 0, 0), ('Cartoline', 3, 'stato', 10, 255, 0, 1), "
    "('Cartoline', 4, 'note', 12, 0, 0, 1), ('Cartoline', 5, 'immagine', 10, 255, 0, 1), "
    "('Cartoline', 6, 'visita_di_persona', 1, 0, 0, 0), "
    "('Cartoline', 7, 'data_inserimento', 8, 0, 0, 0)";

// The engine wants the columns' collation and the checks' function by name to make the
// table; the record layer brings its own when it opens the file.
int confronta(void*, int na, const void* a, int nb, const void* b) {
    // Compares the common length first and then the lengths: "ab" against "abc" gives 0 and then 2
    // - 3 = -1, so the shorter one sorts first.
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : na - nb;
}
void nessunErrore(sqlite3_context* contesto, int, sqlite3_value**) {
    // 0 differs from both 3421 and 3163, so the checks would pass.
    sqlite3_result_int(contesto, 0);
}

} // namespace

bool ScriviProfiloPrimeVersioni(const QString& percorso, const QByteArray& chiave) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    // The key has to be set before the first statement touches the file, or the pages would not be
    // written under it.
    if (ok && !chiave.isEmpty())
        ok = sqlite3_key(db, chiave.constData(), int(chiave.size())) == SQLITE_OK;
    ok = ok &&
         sqlite3_create_collation(db, "GENERAL_CI", SQLITE_UTF8, nullptr, confronta) == SQLITE_OK;
    ok = ok && sqlite3_create_function(db, "dao_check", 4, SQLITE_UTF8, nullptr, nessunErrore,
                                       nullptr, nullptr) == SQLITE_OK;
    // The order counts, since kTipi fills the table kColonne makes. kCartoline has no IF NOT
    // EXISTS, so a file that already holds that table makes the call return false.
    for (const char* istruzione : {kColonne, kCartoline, kTipi})
        ok = ok && sqlite3_exec(db, istruzione, nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite can hand back a handle even when opening fails, and it must still be closed; a null
    // one is accepted.
    sqlite3_close_v2(db);
    return ok;
}

} // namespace testenv
