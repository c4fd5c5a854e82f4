#pragma once
// A small table with one column of every kind, names with a space, "/" and an accent,
// in a real database file under the test's folder.

#include "platform/dao.h"
#include "support/testenv.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace daotest {

inline const QString kTable = QStringLiteral("Schede Prova");

inline QString filePath(const QString& name = QStringLiteral("prova.dat")) {
    return testenv::root() + "/" + name;
}

inline QString connectText(const QString& password) {
    return QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=") + password;
}

inline dao::TableDef fixtureDef(const QString& name = kTable) {
    using namespace dao;
    TableDef td(name);
    FieldDef id = td.CreateField("id", dbLong);
    id.Attributes = dbAutoIncrField;
    td.Append(id);
    auto text = [&](const QString& n, int type, int size, bool zeroLength) {
        FieldDef f = td.CreateField(n, type, size);
        f.AllowZeroLength = zeroLength;
        td.Append(f);
    };
    text("titolo", dbText, 10, true);
    text("città", dbText, 0, true);
    td.Append(td.CreateField("b/n", dbBoolean));
    td.Append(td.CreateField("anni", dbByte));
    td.Append(td.CreateField("anno", dbInteger));
    td.Append(td.CreateField("tiratura", dbLong));
    td.Append(td.CreateField("prezzo", dbDouble));
    td.Append(td.CreateField("data", dbDate));
    text("note", dbMemo, 0, true);
    text("codice", dbText, 5, false);
    return td;
}

// A new database (plain unless a password is given) holding the fixture table.
inline dao::Database fixtureDb(const QString& password = {},
                               const QString& file = QStringLiteral("prova.dat")) {
    dao::Database db = dao::DBEngine::CreateDatabase(filePath(file), connectText(password));
    db.AppendTableDef(fixtureDef());
    return db;
}

inline void addTitles(dao::Database& db, const QStringList& titles) {
    for (const QString& t : titles)
        db.Execute("INSERT INTO " + dao::QuoteName(kTable) + " (titolo) VALUES (?)", {t});
}

// Runs f and returns the engine error number it raised, 0 when it raised none.
template <typename F> int errorOf(F&& f) {
    try {
        f();
    } catch (const dao::DaoError& e) {
        return e.Number();
    }
    return 0;
}

inline QString title(dao::Recordset& rs) {
    return rs.Fields("titolo").Value().toString();
}

} // namespace daotest
