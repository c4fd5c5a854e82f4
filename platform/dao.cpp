// Databases, tables and transactions of the record storage over SQLCipher.

#include "platform/dao_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace dao {

// The text is kept twice: as UTF-8 in the base class, for handlers that know only std::exception
// and what(), and as a QString for those that catch DaoError itself.
DaoError::DaoError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}

// Names cannot be bound as parameters, so statements that carry one are built with this. An inner
// quote is doubled: a"b becomes "a""b", which SQLite reads back as the single name a"b.
QString QuoteName(const QString& name) {
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

namespace detail {

// The subject reaches the user only in the texts that hold %1. A number without a case of its own
// uses the subject as the whole message, and falls back to "Error N." when that is empty.
QString describe(int number, const QString& subject) {
    const QString& s = subject;
    switch (number) {
    case err::InvalidArgument:
        return QStringLiteral("Invalid argument.");
    case err::TableExists:
        return QStringLiteral("Table '%1' already exists.").arg(s);
    case err::UpdateWithoutEdit:
        return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case err::NoCurrentRecord:
        return QStringLiteral("No current record.");
    case err::DuplicateKey:
        return QStringLiteral("The changes you requested to the table were not successful "
                              "because they would create duplicate values.");
    case err::FileNotFound:
        return QStringLiteral("Could not find file '%1'.").arg(s);
    case err::NotUpdatable:
        return QStringLiteral("Cannot update. Database or object is read-only.");
    case err::NotValidPassword:
        return QStringLiteral("Not a valid password.");
    case err::CannotOpen:
        return QStringLiteral("The database engine cannot open the file '%1'.").arg(s);
    case err::TableNotFound:
        return QStringLiteral("The database engine cannot find the input table or query '%1'.")
            .arg(s);
    case err::InvalidName:
        return QStringLiteral("'%1' is not a valid name.").arg(s);
    case err::InvalidBookmark:
        return QStringLiteral("Not a valid bookmark.");
    case err::FieldTooSmall:
        return QStringLiteral("The field '%1' is too small to accept the amount of data you "
                              "attempted to add.")
            .arg(s);
    case err::FieldNotUpdatable:
        return QStringLiteral("Field '%1' cannot be updated.").arg(s);
    case err::RecordDeleted:
        return QStringLiteral("Record is deleted.");
    case err::DuplicateField:
        return QStringLiteral("Cannot define field '%1' more than once.").arg(s);
    case err::AlreadyExists:
        return QStringLiteral("Database '%1' already exists.").arg(s);
    case err::Locked:
        return QStringLiteral("Could not update; currently locked.");
    case err::InvalidOperation:
        return QStringLiteral("Invalid operation.");
    case err::InvalidFieldType:
        return QStringLiteral("Invalid field data type ('%1').").arg(s);
    case err::NoFields:
        return QStringLiteral("No field defined--cannot append TableDef '%1'.").arg(s);
    case err::ItemNotFound:
        return QStringLiteral("Item '%1' not found in this collection.").arg(s);
    case err::ZeroLengthNotAllowed:
        return QStringLiteral("Field '%1' cannot be a zero-length string.").arg(s);
    case err::NotAValidDatabase:
        return QStringLiteral("Unrecognized database format '%1'.").arg(s);
    case err::NumericOverflow:
        return QStringLiteral("Numeric field overflow ('%1').").arg(s);
    case err::ObjectClosed:
        return QStringLiteral("Object invalid or no longer set.");
    case err::TypeConversion:
        return QStringLiteral("Data type conversion error ('%1').").arg(s);
    case err::CriteriaTypeMismatch:
        return QStringLiteral("Data type mismatch in criteria expression.");
    case err::SyntaxError:
        return QStringLiteral("Syntax error in query expression: %1").arg(s);
    default:
        return s.isEmpty() ? QStringLiteral("Error %1.").arg(number) : s;
    }
}

// Always throws. Callers count on it and go on without an else, for instance to use a handle that
// was just found to be null.
void raise(int number, const QString& subject) {
    throw DaoError(number, describe(number, subject));
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------
// Connection

void Connection::close() {
    // A null db is the mark of a closed connection that ensureOpen, IsOpen and ~Transaction test,
    // so a second close does nothing.
    if (!db)
        return;
    // Results still being read end where they stand; row lists stop reading windows.
    for (Stream* s : std::vector<Stream*>(streams))
        s->detach();
    for (Keyset* k : keysets)
        k->detach();
    keysets.clear();
    // Statements go before the handle: sqlite3_close_v2 keeps a connection alive in the
    // background, with its file open, for as long as one of its statements is not finalized.
    for (sqlite3_stmt* s : std::as_const(cache))
        sqlite3_finalize(s);
    cache.clear();
    inUse.clear();
    writes.clear();
    tableDefs.clear();
    tableDefsVersion = -1;
    inserted.clear();
    insertedLast = nullptr;
    counterFloors.clear();
    sqlite3_close_v2(db);
    rolledBack = false;
    db = nullptr;
    transactionDepth = 0;
    ++generation;
}

void Connection::ensureOpen() const {
    if (!db)
        raise(err::ObjectClosed);
}

// Lends the prepared statement for this exact text, from the cache when it is idle. The borrower
// gives it back through release with the same transient flag; Stmt does both in its constructor
// and destructor. Text that differs by even one blank is another entry.
sqlite3_stmt* Connection::acquire(const QString& sql, bool* multiple, bool* transient) {
    ensureOpen();
    *multiple = false;
    *transient = false;
    // A busy entry belongs to a Stmt that is still alive, perhaps in the middle of its rows.
    // Sharing it would reset that outer loop, so a nested use of the same text goes on and
    // prepares a second copy.
    if (sqlite3_stmt* s = cache.value(sql)) {
        bool& busy = inUse[s];
        if (!busy) {
            busy = true;
            return s;
        }
    }
    // The sweep drops every idle statement at once, not just one. Busy ones stay, so with 96 of
    // them in use the cache grows past this number.
    if (cache.size() >= 96) {
        // Drop what nobody is using; the statements are prepared again on demand.
        for (auto it = cache.begin(); it != cache.end();) {
            if (!inUse.value(it.value())) {
                finalize(it.value());
                inUse.remove(it.value());
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    std::vector<Write> written;
    // SQLite calls the authorizer, noteWrites, while it prepares, and this pointer tells it where
    // to put what it sees. It is cleared right after the call, before any error path, because it
    // points to a local. When the engine prepares a statement again by itself during a step, it is
    // null and nothing is recorded.
    collecting = &written;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &s, &tail);
    collecting = nullptr;
    if (rc != SQLITE_OK) {
        // The message is copied before anything else touches the connection and replaces it. "no
        // such table: " is 15 characters long, so "no such table: Dischi" raises TableNotFound
        // with the subject "Dischi".
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(s);
        if (msg.startsWith(QLatin1String("no such table: ")))
            raise(err::TableNotFound, msg.mid(15));
        fail(rc, msg);
    }
    if (!s) // only blanks or a comment
        raise(err::SyntaxError, sql);
    if (!written.empty())
        writes[s].swap(written);
    for (const char* p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            *multiple = true;
            break;
        }
    if (cache.contains(sql)) {
        // The cached copy is busy (a nested use): this one serves once.
        *transient = true;
    } else {
        cache.insert(sql, s);
        inUse.insert(s, true);
    }
    return s;
}

void Connection::release(sqlite3_stmt* s, bool transient) {
    if (transient || !db) {
        finalize(s);
        return;
    }
    // The reset ends the statement's hold on the file, which would otherwise keep a read lock. It
    // does not clear the parameters, so that is done apart: the next borrower must not inherit old
    // values, and large texts or blobs are freed now.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    inUse[s] = false;
}

// The list of writes is keyed by the statement's address. It goes first, since a statement
// prepared later can get the same address and would be taken to write the old one's tables.
void Connection::finalize(sqlite3_stmt* s) {
    writes.remove(s);
    sqlite3_finalize(s);
}

namespace {

// True for ROLLBACK and for ROLLBACK TO a savepoint, in upper or lower case. It is needed because
// sqlite3_stmt_readonly reports both as read-only, although they change what the tables hold.
bool isRollback(sqlite3_stmt* s) {
    const char* p = sqlite3_sql(s);
    while (p && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p && qstrnicmp(p, "ROLLBACK", 8) == 0;
}

} // namespace

// Called by Stmt::step before the first step of each run, while the old rows can still be read.
// Plain reads leave at once. For a write or a rollback, the open streams are read to their end,
// the counters are moved past ids that were taken back, and then the affected keysets are
// materialized.
void Connection::beforeWrite(sqlite3_stmt* s) {
    const bool rollback = sqlite3_stmt_readonly(s) && isRollback(s);
    if (sqlite3_stmt_readonly(s) && !rollback)
        return;
    // Results still being read keep the rows they had when they were opened.
    for (Stream* st : std::vector<Stream*>(streams)) {
        try {
            st->readAll();
        } catch (const DaoError&) {
            // Raised again when the result is read that far.
        }
    }
    // A statement with no recorded writes, such as a ROLLBACK, uses this empty list and so counts
    // as touching no table by name.
    static const std::vector<Write> none;
    const auto it = writes.constFind(s);
    const std::vector<Write>& w = it == writes.cend() ? none : *it;
    if (!counterFloors.isEmpty())
        keepCountersPast(w);
    if (keysets.empty())
        return;
    // A rollback can take back rows added or deleted in the transaction by anyone.
    if (rollback && sqlite3_get_autocommit(db))
        return;
    // The keyset that is doing the write is passed over. The others are materialized when they
    // still read by windows and the statement touches their table; a rollback counts as touching
    // them all, since it names no table.
    for (Keyset* k : std::vector<Keyset*>(keysets))
        if (k != writer && k->windowed() && (rollback || k->touchedBy(w)))
            k->materialize();
}

// A rollback also takes back the AUTOINCREMENT counter, so new rows would get ids that open lists
// still know as deleted rows. Before an insert, the counter is raised to the highest id taken
// back. If rows 11 to 13 were undone, the counter is back at 10 and the floor is 13: the UPDATE
// sets 13 and the next row gets 14.
void Connection::keepCountersPast(const std::vector<Write>& w) {
    for (const Write& write : w) {
        if (write.action != SQLITE_INSERT)
            continue;
        const auto floor = counterFloors.find(write.table.toCaseFolded());
        if (floor == counterFloors.end() || floor->applied)
            continue;
        // Moved once per transaction; a rollback of it makes it due again.
        floor->applied = true;
        // Copied out of the entry: outside a transaction, afterStatement erases applied floors as
        // soon as the first of these statements ends, and the iterator would then point to
        // nothing.
        const QString table = floor->table;
        const qint64 id = floor->id;
        try {
            Stmt bump(*this, QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 "
                                            "WHERE name = ?1 AND seq < ?2"));
            bump.bindText(1, table);
            bump.bindStored(2, QVariant(id));
            bump.step();
            // A table whose first rows were all taken back has no counter row yet (the
            // rollback took it too): it gets one, or the counter would start again at 1.
            Stmt first(
                *this,
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT "
                               "EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1) AND EXISTS "
                               "(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                               "AND instr(upper(sql), 'AUTOINCREMENT') > 0)"));
            first.bindText(1, table);
            first.bindStored(2, QVariant(id));
            first.step();
        } catch (const DaoError&) {
            // No counter to move (a table without one), or the file is locked: the rows
            // that take those ids still read as deleted in the lists that held the old ones.
        }
    }
}

// Runs for every row inserted inside a transaction. Inserts mostly come in series into one table,
// so the last table's set is kept at hand and the map is searched only when the name changes. The
// pointer leads into inserted and has to be set to null whenever that map is cleared or swapped.
void Connection::noteInsert(const char* table, qint64 rowid) {
    if (!insertedLast || insertedLastTable != table) {
        if (std::strncmp(table, "sqlite_", 7) == 0)
            return;
        insertedLastTable = table;
        insertedLast = &inserted[insertedLastTable];
    }
    insertedLast->insert(rowid);
}

// Called by Stmt::step when a run has ended, well or badly. A full rollback is known from the flag
// set by the rollback hook. SQLite does not call that hook for ROLLBACK TO, so that one is
// recognised by its text, and only matters when rows were noted.
void Connection::afterStatement(sqlite3_stmt* s) {
    if (rolledBack || (!inserted.empty() && isRollback(s)))
        followRollback();
    if (sqlite3_get_autocommit(db)) {
        // Committed (or rolled back, followed above): nothing more can be taken back.
        inserted.clear();
        insertedLast = nullptr;
        // An applied floor has done its work once the raised counter is committed. One not yet
        // applied stays, in wait for the next insert into its table.
        for (auto it = counterFloors.begin(); it != counterFloors.end();)
            it = it->applied ? counterFloors.erase(it) : std::next(it);
    }
}

// Finds which rows noted by noteInsert are gone after a rollback, sets a counter floor for each
// table that lost some, and tells the keysets on it to bury those ids. Rows still present are
// noted again if a transaction remains open, since an outer rollback can yet remove them.
void Connection::followRollback() {
    rolledBack = false;
    std::unordered_map<std::string, IdRuns> added;
    // The map is emptied and the flag lowered before any query below, because those queries end in
    // afterStatement too and would otherwise start this work again.
    added.swap(inserted);
    insertedLast = nullptr;
    const bool open = !sqlite3_get_autocommit(db); // a savepoint's rollback: the rest stays
    for (auto it = counterFloors.begin(); it != counterFloors.end(); ++it)
        it->applied = false;
    for (auto& [name, ids] : added) {
        const QString table = QString::fromStdString(name);
        // Ids added again after a delete of the same transaction hold their old rows again.
        IdRuns taken, kept;
        for (const IdRuns::Run& r : ids.runs()) {
            try {
                Stmt s(*this, QStringLiteral("SELECT rowid FROM %1 WHERE rowid BETWEEN ?1 AND ?2 "
                                             "ORDER BY rowid")
                                  .arg(QuoteName(table)));
                s.bindStored(1, QVariant(r.lo));
                s.bindStored(2, QVariant(r.hi));
                // next is the lowest id of the run not yet accounted for, and each gap before a
                // row that was found is a stretch taken back. For the run 11 to 14 with only row
                // 12 left, the row gives taken 11 to 11 and kept 12, next becomes 13, and the end
                // of the loop adds 13 to 14.
                qint64 next = r.lo;
                while (s.step()) {
                    const qint64 id = s.int64(0);
                    if (id > next)
                        taken.insert(next, id - 1);
                    kept.insert(id);
                    next = id + 1;
                }
                if (next <= r.hi)
                    taken.insert(next, r.hi);
            } catch (const DaoError&) {
                taken.insert(r.lo, r.hi); // the table itself was taken back
            }
        }
        if (open && !kept.empty())
            inserted[name] = std::move(kept);
        if (taken.empty())
            continue;
        CounterFloor& floor = counterFloors[table.toCaseFolded()];
        floor.table = table;
        // An earlier rollback may have left a higher floor that was not applied yet, so the floor
        // only ever rises.
        floor.id = std::max(floor.id, taken.highest());
        floor.applied = false;
        for (Keyset* k : keysets)
            if (k->table().compare(table, Qt::CaseInsensitive) == 0)
                k->bury(taken);
    }
}

// Turns an SQLite result code into a DaoError. Every branch throws, so code after a call to it is
// not reached. Without a subject, the engine's own last message is used.
void Connection::fail(int rc, const QString& subject) const {
    const QString msg = subject.isEmpty() && db ? QString::fromUtf8(sqlite3_errmsg(db)) : subject;
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // Extended codes carry the primary code in their low byte, so the mask lets one case catch the
    // whole family; the exact kind of constraint is then read from the extended code.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: {
        if (extended == SQLITE_CONSTRAINT_CHECK) {
            // "CHECK constraint failed: 3163 titolo": the number leads the check's name.
            const qsizetype colon = msg.indexOf(QLatin1String(": "));
            const QString name = colon >= 0 ? msg.mid(colon + 2) : QString();
            // For the text above, name is "3163 titolo", space is 4, the number is 3163 and the
            // subject "titolo". A name without a leading number and a blank, such as one written
            // in plain SQL, fails the test and ends as a generic error that carries the engine's
            // message.
            const qsizetype space = name.indexOf(' ');
            bool ok = false;
            const int number = name.left(space).toInt(&ok);
            if (ok && space > 0)
                raise(number, name.mid(space + 1));
        }
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            raise(err::DuplicateKey);
        throw DaoError(err::Generic, msg);
    }
    case SQLITE_MISMATCH:
        raise(err::TypeConversion, msg);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        raise(err::Locked);
    case SQLITE_READONLY:
        raise(err::NotUpdatable);
    case SQLITE_NOTADB:
        raise(err::NotAValidDatabase, path);
    case SQLITE_CANTOPEN:
        raise(err::CannotOpen, path);
    // SQLite uses this one code for bad grammar and for unknown columns alike, so both reach the
    // user as a syntax error with the engine's text.
    case SQLITE_ERROR:
        raise(err::SyntaxError, msg);
    default:
        throw DaoError(err::Generic, msg);
    }
}

void Connection::exec(const QString& sql) {
    Stmt s(*this, sql);
    while (s.step()) {
    }
}

bool Connection::hasColumnsTable() {
    Stmt s(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    s.bind(1, kColumnsTable);
    return s.step();
}

// Gives the name in the spelling the file uses, or an empty string when there is no such table.
// The columns table and SQLite's own tables also count as missing, so callers can neither count
// nor drop them through a name given by the user.
QString Connection::tableName(const QString& name) {
    if (name.compare(kColumnsTable, Qt::CaseInsensitive) == 0 ||
        name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return {};
    Stmt s(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                 "name = ?1 COLLATE NOCASE"));
    s.bind(1, name);
    return s.step() ? s.column(0).toString() : QString();
}

qint64 Connection::dataVersion() {
    Stmt s(*this, QStringLiteral("PRAGMA data_version"));
    s.step();
    return s.int64(0);
}

// Counting reads through the whole table or an index of it, so the result is kept. generation
// rises with each write that ends on this connection, while data_version changes only when another
// connection commits; both must match for the kept number to hold. The version is read before the
// count, so a foreign commit in between makes the entry stale rather than wrongly fresh.
qint64 Connection::countRows(const QString& storedName) {
    const qint64 version = dataVersion();
    const auto it = counts.constFind(storedName);
    if (it != counts.cend() && it->generation == generation && it->version == version)
        return it->rows;
    qint64 rows = 0;
    {
        Stmt s(*this, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteName(storedName)));
        s.step();
        rows = s.int64(0);
    }
    counts.insert(storedName, {generation, version, rows});
    return rows;
}

QString orderIndexName(const QString& storedName) {
    return QStringLiteral("MSysOrder ") + storedName;
}

// The index name holds a blank ("MSysOrder Brani" for a table Brani), so it is quoted like the
// names of the table and the column. IF NOT EXISTS makes the statement harmless to repeat.
QString orderIndexStatement(const QString& storedName, const QString& counter) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QuoteName(orderIndexName(storedName)), QuoteName(storedName), QuoteName(counter));
}

// The first field with the counter attribute, or an empty string when there is none.
// AppendTableDef refuses a second counter, so for tables made there the first is the only one.
QString counterColumn(const std::vector<FieldDef>& fields) {
    for (const FieldDef& f : fields)
        if ((f.Attributes & dbAutoIncrField) != 0)
            return f.Name;
    return {};
}

TableDef Connection::tableDef(const QString& storedName) {
    // Every query reads its tables' definitions; a file of many tables would otherwise pay
    // a search of all its columns for each one.
    qint64 version = -1;
    {
        Stmt v(*this, QStringLiteral("PRAGMA schema_version"));
        if (v.step())
            version = v.int64(0);
    }
    // SQLite raises schema_version with each change of the schema, whichever connection made it.
    // One changed table therefore drops the kept definitions of all of them.
    if (version != tableDefsVersion) {
        tableDefs.clear();
        tableDefsVersion = version;
    }
    const QString cacheKey = storedName.toCaseFolded();
    if (const auto known = tableDefs.constFind(cacheKey); known != tableDefs.cend())
        return *known;
    TableDef def(storedName);
    QHash<QString, FieldDef> declared;
    if (hasColumnsTable()) {
        Stmt m(*this, QStringLiteral("SELECT Name, Type, Size, Attributes, AllowZeroLength FROM "
                                     "MSysColumns WHERE TableName = ?1 COLLATE NOCASE"));
        m.bind(1, storedName);
        while (m.step()) {
            FieldDef f;
            f.Name = m.column(0).toString();
            f.Type = int(m.int64(1));
            f.Size = int(m.int64(2));
            f.Attributes = int(m.int64(3));
            f.AllowZeroLength = m.int64(4) != 0;
            declared.insert(f.Name.toCaseFolded(), f);
        }
    }
    // The file's own column list gives names and order, so columns added by SQL show too.
    Stmt info(*this, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(storedName)));
    std::vector<std::pair<QString, QString>> columns;
    std::vector<bool> keys;
    int keyCount = 0;
    while (info.step()) {
        columns.emplace_back(info.column(1).toString(), info.column(2).toString());
        // Column 5 of table_info is the column's position in the primary key, counted from 1, or 0
        // outside it. A key over two columns gives 1 and 2, so keyCount is 2 and neither column is
        // passed on as the single key.
        keys.push_back(info.int64(5) > 0);
        keyCount += info.int64(5) > 0 ? 1 : 0;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& [name, decl] = columns[i];
        auto it = declared.constFind(name.toCaseFolded());
        // MSysColumns knows the exact type, size and attributes, so its entry wins. A column it
        // does not list, or a file without that table, gets a definition worked out from the
        // declared SQL type. Name and position come from the file in both cases.
        FieldDef f = it != declared.cend()
                         ? *it
                         : fieldFromDeclaration(name, decl, keys[i] && keyCount == 1);
        f.Name = name;
        f.OrdinalPosition = int(i);
        def.Fields.push_back(f);
    }
    tableDefs.insert(cacheKey, def);
    return def;
}

// ---------------------------------------------------------------------------------------
// Stmt

Stmt::Stmt(Connection& c, const QString& sql)
    : m_c(c), m_s(c.acquire(sql, &m_multiple, &m_transient)), m_sql(sql) {}

Stmt::~Stmt() {
    if (m_s)
        m_c.release(m_s, m_transient);
}

// Hands the statement over for longer than this Stmt lives. It leaves the cache and the busy list,
// so neither the sweep in acquire nor close will finalize it: from here on that is the caller's
// duty. With m_s null, the destructor gives nothing back.
sqlite3_stmt* Stmt::take() {
    sqlite3_stmt* s = m_s;
    if (!m_transient) {
        m_c.cache.remove(m_sql);
        m_c.inUse.remove(s);
    }
    m_s = nullptr;
    return s;
}

void Stmt::bind(int index, const QVariant& value) {
    // Texts and whole numbers are already their stored form: bound without a converted copy.
    if (value.isValid() && !value.isNull()) {
        switch (value.metaType().id()) {
        case QMetaType::QString:
            bindText(index, *static_cast<const QString*>(value.constData()));
            return;
        case QMetaType::Int:
            if (const int rc = sqlite3_bind_int64(m_s, index, value.toInt()); rc != SQLITE_OK)
                m_c.fail(rc);
            return;
        default:
            break;
        }
    }
    bindStored(index, toParameter(value));
}

void Stmt::bindText(int index, const QString& text) {
    // The engine takes the text's own UTF-16 and encodes it in its small-block memory;
    // only a text with surrogates goes through Qt's encoder, which also mends lone ones.
    bool plain = true;
    for (const QChar c : text)
        if (c.isSurrogate()) {
            plain = false;
            break;
        }
    int rc = SQLITE_OK;
    if (plain) {
        // The length is in bytes, two for each UTF-16 unit: "Brani" has 5 units and passes 10.
        // SQLITE_TRANSIENT makes the engine take its own copy, because the caller's text may be
        // gone before the statement is stepped.
        rc = sqlite3_bind_text64(m_s, index, reinterpret_cast<const char*>(text.utf16()),
                                 sqlite3_uint64(text.size()) * sizeof(char16_t), SQLITE_TRANSIENT,
                                 SQLITE_UTF16);
    } else {
        const QByteArray u = text.toUtf8();
        rc = sqlite3_bind_text64(m_s, index, u.constData(), sqlite3_uint64(u.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        m_c.fail(rc);
}

// Demands exactly as many values as the statement takes, since SQLite would silently treat a
// parameter left unbound as NULL. A numbered parameter used twice, such as ?1, counts once. The
// list starts at 0 and the parameters at 1.
void Stmt::bindAll(const QVariantList& params) {
    const int expected = sqlite3_bind_parameter_count(m_s);
    if (expected != params.size())
        throw DaoError(err::InvalidArgument,
                       QStringLiteral("The statement takes %1 parameters; %2 were given.")
                           .arg(expected)
                           .arg(params.size()));
    for (int i = 0; i < expected; ++i)
        bind(i + 1, params[i]);
}

// Expects a value already in stored form: nothing, a 64-bit integer, a double or bytes. Other
// types are bound as text, so a plain int passed here would be stored as digits; callers wrap ids
// as qint64 for this reason.
void Stmt::bindStored(int index, const QVariant& stored) {
    int rc = SQLITE_OK;
    switch (stored.metaType().id()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_s, index);
        break;
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_s, index, stored.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_s, index, stored.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = stored.toByteArray();
        // constData is not null even for an empty array, so that is stored as a blob of length
        // zero and not as NULL.
        rc = sqlite3_bind_blob64(m_s, index, b.constData(), sqlite3_uint64(b.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(index, stored.toString());
        return;
    }
    if (rc != SQLITE_OK)
        m_c.fail(rc);
}

bool Stmt::step() {
    // A statement that is not busy is about to start a new run, so beforeWrite is called once per
    // run and not for every row. The tests before it spare the call when no stream, keyset or
    // counter floor could be affected.
    if ((!m_c.streams.empty() || !m_c.keysets.empty() || !m_c.counterFloors.isEmpty()) &&
        !sqlite3_stmt_busy(m_s))
        m_c.beforeWrite(m_s);
    const int rc = sqlite3_step(m_s);
    if (rc == SQLITE_ROW)
        return true;
    // The run has ended, and even a failed write may have changed something before it stopped. The
    // new generation makes the counts kept by countRows stale.
    if (!sqlite3_stmt_readonly(m_s) || isRollback(m_s))
        ++m_c.generation;
    if (m_c.rolledBack || !m_c.inserted.empty() || !m_c.counterFloors.isEmpty())
        m_c.afterStatement(m_s);
    if (rc == SQLITE_DONE)
        return false;
    // fail always throws, which is why no return follows it.
    m_c.fail(rc);
}

QVariant Stmt::column(int i) const {
    // The type is that of the stored value, not of the column's declaration, because SQLite lets
    // it differ from row to row. NULL gives an invalid QVariant.
    switch (sqlite3_column_type(m_s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_s, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_s, i)),
                              sqlite3_column_bytes(m_s, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_s, i)),
                                   sqlite3_column_bytes(m_s, i)));
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// Snapshot

void Snapshot::clear() {
    // The blocks stay allocated and are filled again from the first one. Pointers and views taken
    // from earlier rows are therefore overwritten by the next append.
    m_block = 0;
    m_used = 0;
    m_start.clear();
}

// Gives a run of bytes inside one block, so a row is never split and can be walked with a single
// pointer. What is left at the end of a block is not used when the next row does not fit there.
char* Snapshot::room(size_t bytes) {
    if (m_block < m_blocks.size() && m_used + bytes <= m_blocks[m_block].size) {
        char* p = m_blocks[m_block].data.get() + m_used;
        m_used += bytes;
        return p;
    }
    const size_t next = m_blocks.empty() ? 0 : m_block + 1;
    // After clear, the next block may be an old one that is too small; a new one is then put in
    // before it. Only the Block records move in the vector, not their buffers, so the addresses in
    // m_start stay valid.
    if (next >= m_blocks.size() || m_blocks[next].size < bytes) {
        // Blocks grow with the result, so a large one takes few of them.
        const size_t last = m_blocks.empty() ? 0 : m_blocks.back().size;
        Block b;
        // Twice the last block, between 4 KiB and 4 MiB, but at least what the row needs. Small
        // rows give 4096, 8192, 16384 and so on; a first row of 10000 bytes gets a block of just
        // that size, and the next block has 20000.
        b.size = std::max(bytes, std::clamp<size_t>(last * 2, 4096, 4u << 20));
        b.data = std::make_unique_for_overwrite<char[]>(b.size);
        m_blocks.insert(m_blocks.begin() + qsizetype(next), std::move(b));
    }
    m_block = next;
    m_used = bytes;
    return m_blocks[next].data.get();
}

// Packs m_columns values of the current row, starting at column from. Each value is a kind byte,
// followed by 8 bytes for a number, or a 4-byte length and the bytes for text and blobs, or
// nothing for NULL. The row 7, "abc", NULL takes 9 + 8 + 1 = 18 bytes.
void Snapshot::append(sqlite3_stmt* s, int from) {
    // One hold of the connection's lock for the row: the values are read through the
    // unlocked accessors instead of three locking calls per value.
    sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(s));
    sqlite3_mutex_enter(lock);
    struct Value {
        int kind;
        const char* bytes;
        size_t size;
        qint64 number;
    };
    // The row's values first, then room for all of them at once.
    thread_local std::vector<Value> values;
    // The vector belongs to the thread and keeps its capacity, so after the first rows no memory
    // is allocated here.
    values.resize(size_t(m_columns));
    size_t total = 0;
    for (int i = 0; i < m_columns; ++i) {
        sqlite3_value* v = sqlite3_column_value(s, from + i);
        Value& out = values[size_t(i)];
        out = {sqlite3_value_type(v), nullptr, 0, 0};
        switch (out.kind) {
        case SQLITE_INTEGER:
            out.number = sqlite3_value_int64(v);
            total += 1 + sizeof out.number;
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            std::memcpy(&out.number, &d, sizeof d);
            total += 1 + sizeof out.number;
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            out.bytes = out.kind == SQLITE_TEXT
                            ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                            : static_cast<const char*>(sqlite3_value_blob(v));
            // Asked only after the text or blob itself: sqlite3_value_text may convert the value
            // to UTF-8, and the size has to be that of the converted bytes. The pointers hold
            // until the statement moves on, so the copy below is made before this method returns.
            out.size = size_t(sqlite3_value_bytes(v));
            total += 1 + sizeof(quint32) + out.size;
            break;
        default:
            total += 1;
            break;
        }
    }
    // At least one byte, so that even a row without values has an address of its own in m_start.
    char* out = room(std::max<size_t>(total, 1));
    m_start.push_back(out);
    for (const Value& v : values) {
        *out++ = static_cast<char>(v.kind);
        if (v.kind == SQLITE_INTEGER || v.kind == SQLITE_FLOAT) {
            std::memcpy(out, &v.number, sizeof v.number);
            out += sizeof v.number;
        } else if (v.kind == SQLITE_TEXT || v.kind == SQLITE_BLOB) {
            const quint32 length = static_cast<quint32>(v.size);
            std::memcpy(out, &length, sizeof length);
            out += sizeof length;
            if (v.size > 0)
                std::memcpy(out, v.bytes, v.size);
            out += v.size;
        }
    }
    sqlite3_mutex_leave(lock);
}

namespace {

// The packed value at p, and where the next one starts.
QVariant unpackNext(const char*& p) {
    const int kind = static_cast<unsigned char>(*p++);
    switch (kind) {
    case SQLITE_INTEGER: {
        qint64 v = 0;
        // Copied and not read through a cast pointer: the value follows a single kind byte and may
        // lie at an address that is not aligned for a 64-bit number.
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return QVariant(v);
    }
    case SQLITE_FLOAT: {
        double v = 0;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return QVariant(v);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        quint32 n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        const char* bytes = p;
        p += n;
        if (kind == SQLITE_TEXT)
            return QVariant(QString::fromUtf8(bytes, qsizetype(n)));
        return QVariant(QByteArray(bytes, qsizetype(n)));
    }
    default:
        return {};
    }
}

// Where the value after the one at p starts.
const char* skip(const char* p) {
    const int kind = static_cast<unsigned char>(*p++);
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)
        return p + 8;
    if (kind == SQLITE_TEXT || kind == SQLITE_BLOB) {
        quint32 n = 0;
        std::memcpy(&n, p, sizeof n);
        return p + sizeof n + n;
    }
    return p;
}

} // namespace

// Values have different lengths, so column n is reached by skipping the n before it. Neither row
// nor column is checked against its limit. To read several columns of a row, locate is cheaper, as
// it finds all the starts in one walk.
const char* Snapshot::at(size_t row, int column) const {
    const char* p = m_start[row];
    for (int i = 0; i < column; ++i)
        p = skip(p);
    return p;
}

int Snapshot::kind(size_t row, int column) const {
    return static_cast<unsigned char>(*at(row, column));
}

QVariant Snapshot::value(size_t row, int column) const {
    const char* p = at(row, column);
    return unpackNext(p);
}

// Fills starts with one pointer per column, for use with unpack, integer and text. The vector is
// reused from row to row, and the pointers last as long as the row's block is not filled again.
void Snapshot::locate(size_t row, std::vector<const char*>& starts) const {
    starts.resize(size_t(m_columns));
    const char* p = m_start[row];
    for (int i = 0; i < m_columns; ++i) {
        starts[size_t(i)] = p;
        p = skip(p);
    }
}

QVariant Snapshot::unpack(const char* value) {
    return unpackNext(value);
}

// Reads the number without building a QVariant. For any other kind, NULL included, it returns
// false and leaves number as it was.
bool Snapshot::integer(const char* value, qint64& number) {
    if (static_cast<unsigned char>(*value) != SQLITE_INTEGER)
        return false;
    std::memcpy(&number, value + 1, sizeof number);
    return true;
}

// The view points straight into the block and copies nothing, so it must not outlive the
// snapshot's current contents. The bytes are UTF-8 and do not end with a zero.
bool Snapshot::text(const char* value, QByteArrayView& bytes) {
    if (static_cast<unsigned char>(*value) != SQLITE_TEXT)
        return false;
    quint32 n = 0;
    std::memcpy(&n, value + 1, sizeof n);
    bytes = QByteArrayView(value + 1 + sizeof n, qsizetype(n));
    return true;
}

// ---------------------------------------------------------------------------------------
// TableDef

FieldDef TableDef::CreateField(const QString& name, int type, int size) const {
    FieldDef f;
    f.Name = name;
    f.Type = type;
    f.Size = size;
    return f;
}

// Stores a copy whose position is the current number of fields, whatever position the argument
// had. The name is checked here, but type and size only when AppendTableDef creates the table.
void TableDef::Append(const FieldDef& field) {
    if (field.Name.trimmed().isEmpty())
        raise(err::InvalidName, field.Name);
    if (FieldIndex(field.Name) >= 0)
        raise(err::DuplicateField, field.Name);
    FieldDef f = field;
    f.OrdinalPosition = int(Fields.size());
    Fields.push_back(f);
}

int TableDef::FieldIndex(const QString& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------
// Database

Database::Database() = default;
Database::~Database() {
    Close();
}
Database::Database(Database&&) noexcept = default;
// The database held so far is closed before the other's connection is taken. The moved-from object
// is left without a connection, so its destructor closes nothing.
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        m_conn = std::move(other.m_conn);
        m_recordsAffected = other.m_recordsAffected;
    }
    return *this;
}

bool Database::IsOpen() const {
    return m_conn && m_conn->db;
}

QString Database::Name() const {
    return m_conn ? m_conn->path : QString();
}

// Closes the connection itself before letting go of the pointer, because a Transaction shares it.
// One that outlives the database then finds db null and leaves it alone.
void Database::Close() {
    if (m_conn)
        m_conn->close();
    m_conn.reset();
}

namespace {

// Covers both ways of being closed: no connection at all, and one whose handle is gone because it
// was closed while others still shared it.
Connection& open(const std::shared_ptr<Connection>& c) {
    if (!c)
        raise(err::ObjectClosed);
    c->ensureOpen();
    return *c;
}

bool isValidTypeCode(int t) {
    switch (t) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbDouble:
    case dbDate:
    case dbText:
    case dbMemo:
        return true;
    default:
        return false;
    }
}

// Run for new files and again by each AppendTableDef, since a file made elsewhere may lack the
// table. TableName ignores case by its declaration, so later comparisons match a name in another
// spelling without asking for it.
void createColumnsTable(Connection& c) {
    c.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS MSysColumns (TableName TEXT NOT NULL COLLATE NOCASE, "
        "Ordinal INTEGER NOT NULL, Name TEXT NOT NULL, Type INTEGER NOT NULL, "
        "Size INTEGER NOT NULL, Attributes INTEGER NOT NULL, AllowZeroLength INTEGER NOT NULL, "
        "PRIMARY KEY (TableName, Ordinal))"));
}

// Runs body inside a savepoint: all of it is kept, or none of it.
template <typename F> void atomically(Connection& c, F&& body) {
    // The serial is shared with Transaction, so nested savepoints never carry the same name.
    // Outside a transaction, SAVEPOINT starts one and the final RELEASE commits it; inside, the
    // work still depends on the outer transaction.
    const QString sp = QStringLiteral("dao_%1").arg(++c.savepointSerial);
    c.exec("SAVEPOINT " + sp);
    try {
        body();
    } catch (...) {
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint standing, so it is released as
            // well. Both can fail when the engine has already ended the whole transaction, for
            // example on a full disk; the first error is the one passed on.
            c.exec("ROLLBACK TO " + sp);
            c.exec("RELEASE " + sp);
        } catch (const DaoError&) {
        }
        ++c.generation;
        throw;
    }
    c.exec("RELEASE " + sp);
}

} // namespace

std::vector<TableDef> Database::TableDefs() const {
    Connection& c = open(m_conn);
    std::vector<QString> names;
    {
        Stmt s(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                 "substr(name, 1, 7) <> 'sqlite_' AND name <> ?1 "
                                 "COLLATE NOCASE ORDER BY rowid"));
        // The table of column definitions is the storage's own bookkeeping and is left out of the
        // list. The names are collected in full before tableDef runs its own statements for each
        // one.
        s.bind(1, kColumnsTable);
        while (s.step())
            names.push_back(s.column(0).toString());
    }
    std::vector<TableDef> defs;
    defs.reserve(names.size());
    for (const QString& n : names)
        defs.push_back(c.tableDef(n));
    return defs;
}

bool Database::TableExists(const QString& name) const {
    return !open(m_conn).tableName(name).isEmpty();
}

// Creates a table from a definition. All checks are made before the first statement runs, so a
// refused definition leaves the file untouched. The table, its order index and its MSysColumns
// rows are then written together or not at all.
void Database::AppendTableDef(const TableDef& def) {
    Connection& c = open(m_conn);
    if (c.readOnly)
        raise(err::NotUpdatable);
    if (def.Name.trimmed().isEmpty() || def.Name.compare(kColumnsTable, Qt::CaseInsensitive) == 0)
        raise(err::InvalidName, def.Name);
    if (def.Fields.empty())
        raise(err::NoFields, def.Name);
    if (!c.tableName(def.Name).isEmpty())
        raise(err::TableExists, def.Name);

    QStringList columns;
    bool haveCounter = false;
    for (size_t i = 0; i < def.Fields.size(); ++i) {
        const FieldDef& f = def.Fields[i];
        if (f.Name.trimmed().isEmpty())
            raise(err::InvalidName, f.Name);
        // Checked again although TableDef::Append does it too, because Fields can be filled
        // directly.
        for (size_t j = 0; j < i; ++j)
            if (def.Fields[j].Name.compare(f.Name, Qt::CaseInsensitive) == 0)
                raise(err::DuplicateField, f.Name);
        if (!isValidTypeCode(f.Type))
            raise(err::InvalidFieldType, f.Name);
        if (f.Type == dbText && (f.Size < 0 || f.Size > dbDefaultTextSize))
            raise(err::InvalidArgument);
        const bool counter = (f.Attributes & dbAutoIncrField) != 0;
        // One counter per table, a Long: it becomes the row id, so rows keep insertion order.
        if (counter && (f.Type != dbLong || haveCounter))
            raise(err::InvalidFieldType, f.Name);
        haveCounter = haveCounter || counter;
        columns << columnDeclaration(f, counter);
    }
    const QString create =
        QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteName(def.Name), columns.join(", "));
    atomically(c, [&] {
        createColumnsTable(c);
        c.exec(create);
        const QString counter = counterColumn(def.Fields);
        if (!counter.isEmpty())
            c.exec(orderIndexStatement(def.Name, counter));
        Stmt ins(c, QStringLiteral("INSERT INTO MSysColumns (TableName, Ordinal, Name, Type, "
                                   "Size, Attributes, AllowZeroLength) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        for (size_t i = 0; i < def.Fields.size(); ++i) {
            const FieldDef& f = def.Fields[i];
            const bool text = f.Type == dbText || f.Type == dbMemo;
            ins.bind(1, def.Name);
            ins.bind(2, qint64(i));
            ins.bind(3, f.Name);
            ins.bind(4, f.Type);
            ins.bind(5, effectiveSize(f));
            ins.bind(6, f.Attributes);
            ins.bind(7, text && f.AllowZeroLength ? 1 : 0);
            ins.step();
            // Without the reset, the binds of the next round would be refused, since SQLite
            // accepts no new parameters on a statement that has been stepped.
            sqlite3_reset(ins.get());
        }
    });
}

void Database::DeleteTableDef(const QString& name) {
    Connection& c = open(m_conn);
    if (c.readOnly)
        raise(err::NotUpdatable);
    const QString stored = c.tableName(name);
    if (stored.isEmpty())
        raise(err::TableNotFound, name);
    // A file without the columns table only loses the table itself. Where it exists, its rows must
    // go too: a later table of the same name would otherwise take its field types from them in
    // tableDef.
    const bool meta = c.hasColumnsTable();
    atomically(c, [&] {
        c.exec("DROP TABLE " + QuoteName(stored));
        if (meta) {
            Stmt del(c, QStringLiteral("DELETE FROM MSysColumns WHERE TableName = ?1"));
            del.bind(1, stored);
            del.step();
        }
    });
}

void Database::Execute(const QString& sql, const QVariantList& params) {
    Connection& c = open(m_conn);
    Stmt s(c, sql);
    if (s.hadTail())
        raise(err::SyntaxError, QStringLiteral("one statement at a time"));
    // A query that only returns rows is refused, as its result would be lost here. A write with a
    // RETURNING clause is not read-only and passes; its rows are stepped over.
    if (sqlite3_stmt_readonly(s.get()) && sqlite3_column_count(s.get()) > 0)
        raise(err::InvalidOperation);
    s.bindAll(params);
    const int before = sqlite3_total_changes(c.db);
    while (s.step()) {
    }
    m_recordsAffected = sqlite3_total_changes(c.db) - before;
}

qint64 Database::CountRows(const QString& table) const {
    Connection& c = open(m_conn);
    const QString stored = c.tableName(table);
    if (stored.isEmpty())
        raise(err::TableNotFound, table);
    return c.countRows(stored);
}

int Database::RecordsAffected() const {
    return m_recordsAffected;
}

// ---------------------------------------------------------------------------------------
// DBEngine

QString DBEngine::PasswordFromConnect(const QString& connect) {
    // The password is the last part and is taken whole, so it may itself hold ";".
    qsizetype at = -1;
    if (connect.startsWith(QLatin1String("pwd="), Qt::CaseInsensitive))
        at = 0;
    else {
        const qsizetype i = connect.indexOf(QLatin1String(";pwd="), 0, Qt::CaseInsensitive);
        if (i >= 0)
            at = i + 1;
    }
    // The 4 characters of "pwd=" are skipped. "pwd=a;b" has at 0 and gives "a;b"; in ";pwd=uno"
    // the match is at 0, at becomes 1 and the result is "uno". Text without the key gives an empty
    // string, which the callers treat as no password.
    return at < 0 ? QString() : connect.mid(at + 4);
}

namespace {

// A database being created is built under its name with this and a random tail.
const QString kCreationSuffix = QStringLiteral(".new-");

enum class FileKind { Plain, Encrypted, NotADatabase };

// Every encrypted file is made of whole pages of at least this size (the engine's default).
constexpr qint64 kCipherPageSize = 1024;

// A plain file starts with the engine's header; an encrypted one is whole pages of noise.
// What cannot be such pages under any key (empty, a partial page, text or zeros: any
// structure in the first page) is not a database, so it is never taken for a wrong key
// nor opened as a new, empty one.
FileKind kindOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Plain; // the engine reports why it cannot open it
    const QByteArray page = f.read(kCipherPageSize);
    if (page.isEmpty())
        return FileKind::NotADatabase;
    // The length of 16 takes in the zero byte that ends the literal, which is part of SQLite's
    // header.
    if (page.startsWith(QByteArray("SQLite format 3", 16)))
        return FileKind::Plain;
    // Pages of 4096 bytes are multiples of 1024 as well, so one test serves both page sizes. A
    // file of 5000 bytes leaves a remainder of 904 and is refused.
    if (f.size() % kCipherPageSize != 0 || page.size() < kCipherPageSize)
        return FileKind::NotADatabase;
    // A page of cipher text shows every byte value (the chance of fewer than 128 distinct
    // ones in 1024 random bytes is nil); text, zeros and most other files show few.
    std::array<bool, 256> seen{};
    int distinct = 0;
    for (const char ch : page) {
        bool& s = seen[static_cast<unsigned char>(ch)];
        distinct += s ? 0 : 1;
        s = true;
    }
    // In 1024 random bytes about 251 of the 256 values turn up on average, far above the limit of
    // 128, so the test leaves a wide margin for real cipher text.
    return distinct >= 128 ? FileKind::Encrypted : FileKind::NotADatabase;
}

// Protected files made by this version use 4 KiB pages: the cipher's cost is mostly per
// page, and large collections open several times faster. Older ones have the engine's
// default of 1 KiB.
constexpr int kProtectedPageSize = 4096;

// Notes what a statement being prepared writes; it allows everything.
int noteWrites(void* context, int action, const char* a, const char* b, const char*, const char*) {
    auto* c = static_cast<Connection*>(context);
    if (!c->collecting)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        c->collecting->push_back({action, QString::fromUtf8(a), {}});
        break;
    case SQLITE_UPDATE:
        // For an update SQLite calls once for each column that is set, with the table first and
        // the column second, so one statement can add several entries for the same table.
        c->collecting->push_back({action, QString::fromUtf8(a), QString::fromUtf8(b)});
        break;
    case SQLITE_ALTER_TABLE: // the database, then the table
        c->collecting->push_back({action, QString::fromUtf8(b), {}});
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// Notes the rows added inside a transaction, which a rollback may take back.
void noteRow(void* context, int action, const char*, const char* table, sqlite3_int64 rowid) {
    auto* c = static_cast<Connection*>(context);
    // An update hook may not run statements on its connection, so the row is only noted. Outside a
    // transaction nothing is kept: such an insert is committed with its own statement and no later
    // rollback can reach it.
    if (action == SQLITE_INSERT && !sqlite3_get_autocommit(c->db))
        c->noteInsert(table, rowid);
}

void noteRollback(void* context) {
    // The engine is in the middle of the rollback here and cannot run queries. The flag leaves the
    // work to followRollback, once the step has returned.
    static_cast<Connection*>(context)->rolledBack = true;
}

// Opens an existing file; without the create flag, a missing one is an error. wrongKeyError is
// what to raise when the contents cannot be read as a database, which means a bad password for one
// caller and a bad file for another. A pageSize of 0 keeps the engine's default.
std::shared_ptr<Connection> connect(const QString& path, int flags, const QString& password,
                                    bool useKey, int wrongKeyError, int pageSize = 0) {
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    const QByteArray file = QFile::encodeName(path);
    // A connection is only ever used by the thread that opened it: the engine's own lock
    // around every call (three per value read) is left out.
    int rc = sqlite3_open_v2(file.constData(), &c->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite hands out a handle even when opening fails, and it has to be closed all the same.
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(c->db);
        c->db = nullptr;
        raise(err::CannotOpen, path);
    }
    if (useKey && !password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        // Opening has not read the file yet, so the key is still in time. The order is fixed: key
        // first, then the cipher's page size, then the first read, after which neither would take
        // effect.
        sqlite3_key(c->db, key.constData(), int(key.size()));
        if (pageSize > 0) {
            const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize);
            sqlite3_exec(c->db, pragma.constData(), nullptr, nullptr, nullptr);
        }
    }
    // Reading the schema proves the key (or that no key is needed).
    rc = sqlite3_exec(c->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Read before close, which sets the handle to null. With a wrong key or page size the
        // first page deciphers to noise, and SQLite reports that it is not a database.
        const int code = sqlite3_errcode(c->db);
        c->close();
        if (code == SQLITE_NOTADB)
            raise(wrongKeyError, path);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            raise(err::Locked);
        raise(err::CannotOpen, path);
    }
    registerFunctions(c->db);
    // The hooks get the bare address of the connection, which must therefore live as long as its
    // handle. They are set after the test read, so nothing from the opening itself is noted.
    sqlite3_set_authorizer(c->db, noteWrites, c.get());
    sqlite3_update_hook(c->db, noteRow, c.get());
    sqlite3_rollback_hook(c->db, noteRollback, c.get());
    // Set last: the test read above reports a locked file at once, while later statements wait up
    // to 5 seconds before they fail with Locked.
    sqlite3_busy_timeout(c->db, 5000);
    return c;
}

} // namespace

namespace {

// A new empty file beside the path, named for the path, that a complete copy is renamed from.
QString temporaryBeside(const QString& path) {
    // The file lies in the same folder as its target, so the later rename stays on one volume and
    // moves no data. Automatic removal is off because the file must outlive this object; from here
    // on the caller has to rename it or delete it.
    QTemporaryFile t(path + kCreationSuffix + "XXXXXX");
    t.setAutoRemove(false);
    if (!t.open())
        raise(err::CannotOpen, path);
    return t.fileName();
}

// What a creation killed half-way left beside the file: its temporary and that one's journal.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    const QStringList left = dir.entryList({target.fileName() + kCreationSuffix + "*"},
                                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left)
        dir.remove(name);
}

} // namespace

// Makes a new database and returns it open. With an empty password no key is set and the file is a
// plain one. The path must not exist yet.
Database DBEngine::CreateDatabase(const QString& path, const QString& connect) {
    if (QFileInfo::exists(path))
        raise(err::AlreadyExists, path);
    const QString password = PasswordFromConnect(connect);
    removeStaleTemporaries(path);
    // Built whole under a temporary name (key, first pages, columns table) and renamed into
    // place only then: a creation killed half-way never leaves a file that opens without
    // its key. The rename never replaces a file that appeared meanwhile.
    const QString temporary = temporaryBeside(path);
    try {
        auto built = dao::connect(temporary, SQLITE_OPEN_READWRITE, password, true,
                                  err::NotValidPassword, kProtectedPageSize);
        createColumnsTable(*built);
        // Closed before the rename, so that everything is written and no handle holds the file
        // under its temporary name; the finished file is then opened again under its real one.
        built->close();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        raise(QFileInfo::exists(path) ? err::AlreadyExists : err::CannotOpen, path);
    }
    Database db;
    db.m_conn = dao::connect(path, SQLITE_OPEN_READWRITE, password, true, err::NotValidPassword,
                             kProtectedPageSize);
    return db;
}

Database DBEngine::OpenDatabase(const QString& path, bool exclusive, bool readOnly,
                                const QString& connect) {
    if (!QFileInfo::exists(path))
        raise(err::FileNotFound, path);
    const FileKind kind = kindOf(path);
    if (kind == FileKind::NotADatabase)
        raise(err::NotAValidDatabase, path);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    Database db;
    const QString password = PasswordFromConnect(connect);
    // An encrypted file with an empty password takes the other branch: no key is set, the test
    // read fails, and the error is NotValidPassword.
    if (kind == FileKind::Encrypted && !password.isEmpty()) {
        // Today's page size first, then the older files' default.
        try {
            db.m_conn = dao::connect(path, flags, password, true, err::NotValidPassword,
                                     kProtectedPageSize);
        } catch (const DaoError& e) {
            // A wrong page size looks just like a wrong password, so only that error leads to the
            // second try. A lock or a file that cannot be opened is passed on at once. If the
            // second try fails too, the password is really wrong.
            if (e.Number() != err::NotValidPassword)
                throw;
            db.m_conn = dao::connect(path, flags, password, true, err::NotValidPassword);
        }
    } else {
        // A file made without a password opens whatever password is given.
        db.m_conn = dao::connect(path, flags, password, kind == FileKind::Encrypted,
                                 kind == FileKind::Encrypted ? err::NotValidPassword
                                                             : err::NotAValidDatabase);
    }
    // The mode only says how locks are kept: the next access takes the lock, and it is then held
    // until the database closes.
    if (exclusive)
        db.m_conn->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    return db;
}

// Copies the open database page by page into a temporary file, protected by the password in
// connect, and puts it in place of any file at path only when the copy is complete.
void Database::Backup(const QString& path, const QString& connect) const {
    Connection& c = open(m_conn);
    const QString password = DBEngine::PasswordFromConnect(connect);
    int pageSize = 0;
    if (!password.isEmpty()) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c.db, "PRAGMA cipher_page_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // A backup killed half-way left its temporary and journal: they would pile up.
    removeStaleTemporaries(path);
    const QString temporary = temporaryBeside(path);
    try {
        auto copy = dao::connect(temporary, SQLITE_OPEN_READWRITE, password, true,
                                 err::NotValidPassword, pageSize);
        sqlite3_backup* b = sqlite3_backup_init(copy->db, "main", c.db, "main");
        // A count of -1 copies all pages in one call, and SQLITE_DONE is the only success. When
        // the backup cannot start, the error is found on the destination's handle; finishing a
        // null backup is allowed.
        const int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(copy->db);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            raise(err::CannotOpen, path);
        copy->close();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // QFile::rename does not overwrite, so an earlier backup has to go first. It is removed only
    // now, when the new copy is whole and closed; a failure before this point leaves it as it was.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        raise(err::CannotOpen, path);
    }
}

// ---------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db) : m_conn(db.m_conn) {
    Connection& c = open(m_conn);
    // The outermost transaction takes the write lock at once, so a busy file shows here and not
    // halfway through the work; a read-only connection cannot ask for that lock. Inner ones become
    // savepoints. The depth rises only after the statement succeeds, as no destructor runs for a
    // constructor that throws.
    if (c.transactionDepth == 0) {
        c.exec(c.readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        m_savepoint = QStringLiteral("tx_%1").arg(++c.savepointSerial);
        c.exec("SAVEPOINT " + m_savepoint);
    }
    ++c.transactionDepth;
}

Transaction::~Transaction() {
    // Nothing to undo after a commit, or when the database was closed first: close has already set
    // the depth to 0, and lowering it again would make it negative.
    if (m_done || !m_conn || !m_conn->db)
        return;
    Connection& c = *m_conn;
    try {
        if (m_savepoint.isEmpty()) {
            c.exec(QStringLiteral("ROLLBACK"));
        } else {
            // Only the work since this savepoint is undone; the outer transaction goes on. The
            // savepoint survives its own rollback and is therefore released too.
            c.exec("ROLLBACK TO " + m_savepoint);
            c.exec("RELEASE " + m_savepoint);
        }
    } catch (const DaoError&) {
        // Nothing left to undo: the engine ended the transaction itself.
    }
    ++c.generation;
    --c.transactionDepth;
}

// Committing an inner transaction only merges it into the outer one, whose rollback still undoes
// it; the file changes for good with the outermost COMMIT. Nested transactions must end in reverse
// order, since releasing an outer savepoint also ends those inside it.
void Transaction::Commit() {
    if (m_done)
        raise(err::InvalidOperation);
    Connection& c = open(m_conn);
    c.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : "RELEASE " + m_savepoint);
    // Set only after the statement succeeds. If the commit throws, the transaction still counts as
    // open and the destructor rolls it back and lowers the depth.
    m_done = true;
    --c.transactionDepth;
}

} // namespace dao
