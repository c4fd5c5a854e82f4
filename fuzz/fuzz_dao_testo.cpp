// The record storage's LIKE (with its "*", "?", "#" and "[...]" wildcards) and its text
// collation, through SQL as the program runs them. The input is a pattern and a text,
// split at the first NUL byte.

#include "platform/dao.h"
#include "platform/testo.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

dao::Database& database() {
    static QTemporaryDir dir;
    static dao::Database db = dao::DBEngine::CreateDatabase(dir.path() + "/fuzz.dat", {});
    return db;
}

QVariant first(const QString& sql, const QVariantList& params) {
    auto rs = database().OpenRecordset(sql, params);
    return rs->EOF() ? QVariant() : rs->Fields(0).Value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString a = testo::Decodifica(cut < 0 ? bytes : bytes.left(cut));
    const QString b = testo::Decodifica(cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    try {
        first(QStringLiteral("SELECT ?1 LIKE ?2"), {b, a});
        const int ab = first(QStringLiteral("SELECT CASE WHEN ?1 < ?2 COLLATE GENERAL_CI THEN -1 "
                                            "WHEN ?1 = ?2 COLLATE GENERAL_CI THEN 0 ELSE 1 END"),
                             {a, b})
                           .toInt();
        const int ba = first(QStringLiteral("SELECT CASE WHEN ?1 < ?2 COLLATE GENERAL_CI THEN -1 "
                                            "WHEN ?1 = ?2 COLLATE GENERAL_CI THEN 0 ELSE 1 END"),
                             {b, a})
                           .toInt();
        if (ab != -ba)
            __builtin_trap(); // the collation orders both ways alike
    } catch (const dao::DaoError&) {
        // A refused pattern is an answer, not a fault.
    }
    return 0;
}
