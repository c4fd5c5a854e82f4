// The online copy of an open database, page by page through the engine, so that a backup
// never reads a file half written by the program itself.

#include "platform/dao_p.h"

#include <QFile>
#include <QFileInfo>

namespace dao {

namespace {

// Copies an open database into a new file through SQLite's backup interface. BackupDatabase
// refuses a closed source or an existing target, then opens the target and, when the connect
// string has a password and the source lacks the plain SQLite header, keys it. All pages are
// copied in one step. If opening, keying or copying fails, the target is removed and the engine's
// message is raised.
bool filePlain(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3", 16);
}

int pageSizeOf(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA cipher_page_size", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        size = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return size;
}

} // namespace

void DBEngine::BackupDatabase(Database& source, const QString& path, const QString& connect) {
    if (!source.m_conn || !source.m_conn->db)
        detail::raise(err::ObjectClosed);
    if (QFileInfo::exists(path))
        detail::raise(err::AlreadyExists, path);
    sqlite3* from = source.m_conn->db;
    const QString password = PasswordFromConnect(connect);
    const bool keyed = !password.isEmpty() && !filePlain(source.m_conn->path);

    sqlite3* to = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc =
        sqlite3_open_v2(file.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (ok && keyed) {
        const QByteArray key = password.toUtf8();
        sqlite3_key(to, key.constData(), int(key.size()));
        const QByteArray pragma =
            "PRAGMA cipher_page_size = " + QByteArray::number(pageSizeOf(from));
        ok = sqlite3_exec(to, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (ok) {
        sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
        ok = copy != nullptr;
        if (copy) {
            rc = sqlite3_backup_step(copy, -1);
            ok = rc == SQLITE_DONE;
            // Finishing also frees the copy's handle, so it runs after a failed step too; `ok`
            // stands last lest short-circuiting skip the call.
            ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
        }
    }
    // The message belongs to the handle and must be taken before the close.
    const QString why = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString();
    ok = sqlite3_close_v2(to) == SQLITE_OK && ok;
    if (!ok) {
        QFile::remove(path);
        detail::raise(err::Generic, why);
    }
}

} // namespace dao
