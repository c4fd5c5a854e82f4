// Recordsets: a table's rows in insertion order (updatable), or a query's snapshot.
// A table recordset reads its ordered row ids a window at a time and the current row when a
// field is read, so opening, moves and jumps cost the same however many rows there are; a
// query's rows are read from its statement as they are first needed.

#include "platform/dao_p.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace dao {

using namespace detail;

namespace {

// Opens, walks, searches and edits rows through a Recordset whose place is a key plus an index
// hint into a Keyset shared with its clones. Moves settle the key and the bof and eof flags; a
// field read goes through locateRow, which loads a window of packed rows when needed and unpacks
// one value at a time. Steps that count positions run inside stable, since Keyset::Changed can
// stop them and start them again. AddNew and Edit collect stored forms in a buffer that Update
// writes, with OwnWrite naming the row list that follows the change itself.
constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();
// The two edges stand for a search that does not start at the current row. A table search compares
// row ids strictly with them; a search by position turns them into 0 or count() - 1.
constexpr qint64 kAfterAll = std::numeric_limits<qint64>::max();
// How long rows read ahead are trusted, and how many are read at most in one go.
constexpr qint64 kWindowLifetimeMs = 1000;
// Reading in order doubles the window up to this many rows; any other read sets it back to one.
constexpr int kWindowMax = 256;
constexpr int kIdsPerRead = 32; // a dynaset's rows read by one statement
// Rows of a query read when it is opened; the rest as they are needed.
constexpr qint64 kRowsAtOpen = 128;

Connection& openConnection(const std::shared_ptr<Connection>& c) {
    if (!c)
        raise(err::ObjectClosed);
    c->ensureOpen();
    return *c;
}

// Marks the statements run for a recordset's own add, change or delete: its row list
// follows them itself, while other recordsets of the table see them as changes made elsewhere.
class OwnWrite {
public:
    // Keeps the previous writer and puts it back, so nested marks unwind in order. Declare it
    // before the Stmt it covers, so that the mark outlives the statement.
    OwnWrite(Connection& c, const Keyset* k) : m_c(c), m_before(c.writer) { m_c.writer = k; }
    ~OwnWrite() { m_c.writer = m_before; }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

private:
    Connection& m_c;
    const Keyset* m_before;
};

// Tests the beginning of the text alone, not whole words: "Selection" passes as well as "SELECT
// 1". An opening parenthesis counts as a query too.
bool looksLikeQuery(const QString& text) {
    const QString t = text.trimmed();
    for (const char* word : {"SELECT", "WITH", "VALUES", "PRAGMA", "EXPLAIN"})
        if (t.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return t.startsWith('(');
}

// A recordset over every column of a stored table; `columns` gets their quoted names.
std::unique_ptr<Recordset::Impl> overTable(const std::shared_ptr<Connection>& conn,
                                           const QString& storedName, QString& columns) {
    auto d = std::make_unique<Recordset::Impl>();
    d->conn = conn;
    d->name = storedName;
    d->defs = conn->tableDef(storedName).Fields;
    QStringList cols;
    // The SELECT lists the columns in the order of `defs`, behind the row id. readWindow packs a
    // row from column 1 on, so value n of a packed row belongs to defs[n].
    for (const FieldDef& f : d->defs)
        cols << QuoteName(f.Name);
    columns = cols.join(", ");
    return d;
}

// Like the engine's: a new recordset stands on its first row, if it has one.
void toFirstRow(Recordset::Impl& d) {
    // With no rows setBeforeStart leaves both bof and eof true, which is how an empty recordset is
    // told.
    if (d.has(0))
        d.setRow(0);
    else
        d.setBeforeStart();
}

std::unique_ptr<Recordset::Impl> openTable(const std::shared_ptr<Connection>& conn,
                                           const QString& storedName) {
    Connection& c = *conn;
    QString cols;
    auto d = overTable(conn, storedName, cols);
    d->isTable = true;
    const QString table = QuoteName(storedName);
    d->rangeSql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 "
                                 "ORDER BY rowid")
                      .arg(cols, table);
    d->keyset = std::make_shared<Keyset>();
    // The counter is the row id; its index lists and counts the ids without reading the
    // rows. A file made before the index existed gets it on first use when it can be written.
    const QString counter = counterColumn(d->defs);
    auto indexExists = [&] {
        Stmt s(c, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"));
        s.bind(1, orderIndexName(storedName));
        return s.step();
    };
    bool indexed = !counter.isEmpty() && indexExists();
    if (!counter.isEmpty() && !indexed && !c.readOnly) {
        try {
            c.exec(orderIndexStatement(storedName, counter));
            // Asked again instead of assumed, so that the keyset is told of the index only when
            // the schema lists it.
            indexed = indexExists();
        } catch (const DaoError&) {
            // Locked by another writer or read-only media: the rows are listed the slow way.
        }
    }
    d->keyset->openTable(c, storedName, counter, indexed);
    d->stable([&] { toFirstRow(*d); });
    return d;
}

// The column as declared in its table when the result column is one, else as the
// declared type (or, for expressions, the first value) describes it.
FieldDef resultField(Connection& c, sqlite3_stmt* s, int i, QHash<QString, TableDef>& tables) {
    const QString name = QString::fromUtf8(sqlite3_column_name(s, i));
    const char* table = sqlite3_column_table_name(s, i);
    const char* origin = sqlite3_column_origin_name(s, i);
    if (table && origin) {
        // Each table of the query is looked up once, not once per column.
        const QString t = QString::fromUtf8(table);
        auto it = tables.find(t);
        if (it == tables.end()) {
            const QString stored = c.tableName(t);
            // A name that is no user table is kept as an empty definition, so the miss is
            // remembered too and its columns fall through to their declared type.
            it = tables.insert(t, stored.isEmpty() ? TableDef() : c.tableDef(stored));
        }
        if (!it->Name.isEmpty()) {
            const int at = it->FieldIndex(QString::fromUtf8(origin));
            if (at >= 0) {
                // Type, size and attributes come from the table, name and position from the query:
                // for SELECT b AS x the field is described like b but is called x and has ordinal
                // 0.
                FieldDef f = it->Fields[size_t(at)];
                f.Name = name;
                f.OrdinalPosition = i;
                return f;
            }
        }
    }
    FieldDef f;
    // SQLite gives no declared type for an expression, so such a column leaves here with type 0
    // and openQuery settles it from the values.
    const char* decl = sqlite3_column_decltype(s, i);
    if (decl) {
        f = fieldFromDeclaration(name, QString::fromUtf8(decl), false);
    } else {
        f.Name = name;
        f.Type = 0; // decided by the values below
    }
    f.OrdinalPosition = i;
    return f;
}

std::unique_ptr<Recordset::Impl> openQuery(const std::shared_ptr<Connection>& conn,
                                           const QString& sql, const QVariantList& params) {
    Connection& c = *conn;
    auto d = std::make_unique<Recordset::Impl>();
    d->conn = conn;
    d->name = sql;
    d->isTable = false;
    std::shared_ptr<Stream> rows;
    {
        Stmt s(c, sql);
        if (s.hadTail())
            raise(err::SyntaxError, QStringLiteral("one statement at a time"));
        // A statement that writes, or one that returns no columns, cannot be a recordset and is
        // refused before its first step.
        if (!sqlite3_stmt_readonly(s.get()) || sqlite3_column_count(s.get()) == 0)
            raise(err::InvalidOperation);
        const int n = sqlite3_column_count(s.get());
        QHash<QString, TableDef> tables;
        for (int i = 0; i < n; ++i)
            d->defs.push_back(resultField(c, s.get(), i, tables));
        // The parameters are bound while the Stmt still holds the statement; take() then hands it
        // to the Stream, which goes on stepping it after this scope has ended.
        s.bindAll(params);
        // The statement stays with the result until its last row is read.
        rows = std::make_shared<Stream>(c, s.take(), n);
    }
    // The first rows at once: a small result is then read whole and holds nothing of the
    // file open, and a large one has its first page.
    rows->reach(kRowsAtOpen - 1);
    // A column of expressions takes the kind of its first value that is not Null.
    for (FieldDef& f : d->defs) {
        if (f.Type != 0)
            continue;
        f.Type = dbText;
        // Values Null, Null, 3.5 make the column dbDouble; a text or a blob makes it dbMemo. A
        // column that is Null throughout has the whole result read here and stays dbText.
        for (qint64 r = 0; rows->reach(r); ++r) {
            const int t = rows->rows.kind(size_t(r), f.OrdinalPosition);
            if (t == SQLITE_NULL)
                continue;
            f.Type = t == SQLITE_INTEGER ? dbLong : t == SQLITE_FLOAT ? dbDouble : dbMemo;
            break;
        }
        // The size depends on the type, so it is worked out after the type is settled.
        f.Size = effectiveSize(f);
        f.AllowZeroLength = true;
    }
    d->keyset = std::make_shared<Keyset>();
    // The keyset gets a stream and no table: its keys are row numbers, which locateRow uses
    // directly to find the row in the stream.
    d->keyset->stream = std::move(rows);
    toFirstRow(*d);
    return d;
}

std::unique_ptr<Recordset::Impl> openKeyed(const std::shared_ptr<Connection>& conn,
                                           const QString& storedName, const QString& clauses,
                                           const QVariantList& params) {
    Connection& c = *conn;
    QString cols;
    auto d = overTable(conn, storedName, cols);
    d->isTable = false;
    d->keyed = true;
    const QString table = QuoteName(storedName);
    QStringList marks;
    // The statement has the same number of places however many ids a batch holds, so its text
    // stays the same and the connection's cache can serve it again.
    for (int i = 1; i <= kIdsPerRead; ++i)
        marks << QStringLiteral("?%1").arg(i);
    d->pointSql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                      .arg(cols, table, marks.join(", "));
    std::shared_ptr<Stream> ids;
    {
        // Sorting ids instead of whole rows is also what makes a large ordered result fast.
        Stmt s(c, QStringLiteral("SELECT rowid FROM %1 %2").arg(table, clauses));
        // The caller's clauses are part of the statement's text, so a further statement behind a
        // semicolon is refused here.
        if (s.hadTail())
            raise(err::SyntaxError, QStringLiteral("one statement at a time"));
        if (!sqlite3_stmt_readonly(s.get()))
            raise(err::InvalidOperation);
        s.bindAll(params);
        ids = std::make_shared<Stream>(c, s.take(), 1);
    }
    ids->reach(kRowsAtOpen - 1);
    d->keyset = std::make_shared<Keyset>();
    d->keyset->openDynaset(c, storedName, std::move(ids));
    toFirstRow(*d);
    return d;
}

} // namespace

std::unique_ptr<Recordset> Database::OpenDynaset(const QString& table, const QString& clauses,
                                                 const QVariantList& params) {
    Connection& c = openConnection(m_conn);
    const QString stored = c.tableName(table);
    if (stored.isEmpty())
        raise(err::TableNotFound, table);
    return std::unique_ptr<Recordset>(new Recordset(openKeyed(m_conn, stored, clauses, params)));
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& tableOrSql,
                                                   const QVariantList& params) {
    Connection& c = openConnection(m_conn);
    // The table lookup comes before the test for a query, so a table whose name begins like one,
    // say "Selection", still opens as a table.
    const QString stored = c.tableName(tableOrSql);
    if (!stored.isEmpty())
        return std::unique_ptr<Recordset>(new Recordset(openTable(m_conn, stored)));
    if (!looksLikeQuery(tableOrSql))
        raise(err::TableNotFound, tableOrSql);
    return std::unique_ptr<Recordset>(new Recordset(openQuery(m_conn, tableOrSql, params)));
}

// ---------------------------------------------------------------------------------------
// Impl

void Recordset::Impl::ensureOpen() const {
    if (closed || !conn)
        raise(err::ObjectClosed);
    conn->ensureOpen();
}

// Makes the row at the index current; the row must exist. The key is a row id for a table and a
// position for a dynaset or a query. It is fetched first because that may raise Keyset::Changed,
// and then the flags and the hint are still untouched.
void Recordset::Impl::setRow(qint64 index) {
    key = keyset->at(index);
    bof = eof = false;
    hint = index;
}

void Recordset::Impl::setPastEnd() {
    eof = true;
    // In an empty recordset both flags are true; otherwise eof stands alone. setBeforeStart
    // mirrors this.
    bof = !has(0);
}

void Recordset::Impl::setBeforeStart() {
    bof = true;
    eof = !has(0);
}

// Drops the buffer without writing it. Moves and successful searches come through here, so values
// set but not stored by Update are lost when the row changes.
void Recordset::Impl::discardEdit() {
    editMode = dbEditNone;
    buffer.clear();
    dirty.clear();
}

qint64 Recordset::Impl::currentIndex() const {
    if (!onRow())
        raise(err::NoCurrentRecord);
    // The hint is where the key was last seen, a starting guess for the search. A negative result
    // means that the key has left the list, while 0 is the first row.
    const qint64 i = keyset->find(key, hint);
    if (i < 0)
        raise(err::RecordDeleted);
    return i;
}

void Recordset::Impl::locateRow() {
    const qint64 index = currentIndex();
    hint = index;
    if (!isTable && !keyed) {
        // A query's rows stay as they were read and never move in the stream, so the same key
        // means that the pointers in `packed` still hold.
        if (packedKey == key)
            return;
        keyset->stream->rows.locate(size_t(key), packed);
    } else {
        // Rows read a while ago may have been changed by another program meanwhile.
        const bool fresh = window.generation == conn->generation && window.serial != 0 &&
                           coarseMs() - window.readAtMs < kWindowLifetimeMs;
        // The pointers lead into the window's rows, so the serial has to match as well as the key:
        // another read would have replaced what they point to.
        if (fresh && packedKey == key && packedSerial == window.serial)
            return;
        // window.keys holds row ids for both kinds, but a dynaset's key is a position and has to
        // be translated first.
        const qint64 rowid = keyed ? rowidAt(index) : key;
        auto at = std::lower_bound(window.keys.begin(), window.keys.end(), rowid);
        if (!fresh || at == window.keys.end() || *at != rowid) {
            readWindowFor(index);
            // The read replaced window.keys, so the earlier iterator is void. The window read
            // covers `index`, which is why the row id is found this time.
            at = std::lower_bound(window.keys.begin(), window.keys.end(), rowid);
        }
        const qint32 slot = window.rowOf[size_t(at - window.keys.begin())];
        // Deleted by someone else since the recordset was opened.
        if (slot < 0)
            raise(err::RecordDeleted);
        window.rows.locate(size_t(slot), packed);
        packedSerial = window.serial;
    }
    packedKey = key;
    // Values are unpacked again on demand; clearing the marks is enough, as the old ones are
    // overwritten when asked for.
    isUnpacked.assign(packed.size(), 0);
    unpacked.resize(packed.size());
}

void Recordset::Impl::readWindowFor(qint64 index) {
    // The last row wanted, or the last there is: a dynaset's later ids are not listed yet.
    auto upTo = [this](qint64 wanted) { return has(wanted) ? wanted : count() - 1; };
    // A new recordset has last -1 and size 1, so reading row 0 counts as walking on: it reads rows
    // 0 and 1, then row 2 brings 2 to 5 and row 6 brings 6 to 13.
    if (index == window.last + 1) {
        window.size = std::min(window.size * 2, kWindowMax);
        readWindow(index, upTo(index + window.size - 1));
    } else if (index == window.first - 1) {
        // Walking back, the window ends at the wanted row: after a jump to row 10, row 9 doubles
        // the size to 2 and reads rows 8 and 9. Near the start it is cut off at 0.
        window.size = std::min(window.size * 2, kWindowMax);
        readWindow(std::max<qint64>(0, index - window.size + 1), index);
    } else {
        // A row inside a window that is out of date also comes here, and is then read again alone.
        window.size = 1;
        readWindow(index, index);
    }
}

// The reference points into `unpacked` and is good until another row is located; a caller that
// keeps the value copies it. The ordinal is not checked here.
const QVariant& Recordset::Impl::storedValue(int ordinal) {
    locateRow();
    const size_t i = size_t(ordinal);
    if (!isUnpacked[i]) {
        unpacked[i] = Snapshot::unpack(packed[i]);
        isUnpacked[i] = 1;
    }
    return unpacked[i];
}

const char* Recordset::Impl::packedValue(int ordinal, std::initializer_list<int> types) {
    ensureOpen();
    if (ordinal < 0 || ordinal >= int(defs.size()))
        raise(err::ItemNotFound, QString::number(ordinal));
    const int type = defs[size_t(ordinal)].Type;
    // During an edit the values to show are in the buffer, not in the packed row, so callers get
    // nullptr and have to read through value().
    if (editMode != dbEditNone || std::find(types.begin(), types.end(), type) == types.end())
        return nullptr;
    locateRow();
    return packed[size_t(ordinal)];
}

std::vector<QVariant> Recordset::Impl::currentRow() {
    std::vector<QVariant> row(defs.size());
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = storedValue(int(i));
    return row;
}

qint64 Recordset::Impl::rowidAt(qint64 index) const {
    if (!keyed)
        return keyset->at(index);
    qint64 rowid = 0;
    // Only ids the stream has already read can be located. readWindowFor asks has() for the last
    // position it wants, which makes the stream read that far.
    const Snapshot& ids = keyset->stream->rows;
    // Kept between calls, so that filling a window does not allocate a vector for each id.
    thread_local std::vector<const char*> at;
    ids.locate(size_t(index), at);
    Snapshot::integer(at[0], rowid);
    return rowid;
}

void Recordset::Impl::readWindow(qint64 first, qint64 last) {
    // The ids first: finding them may stop the step (Keyset::Changed) before the window
    // changes.
    std::vector<qint64> keys(size_t(last - first + 1));
    for (qint64 i = first; i <= last; ++i)
        keys[size_t(i - first)] = rowidAt(i);
    window.keys = std::move(keys);
    if (keyed) {
        // A dynaset lists its ids in the order of its query, and perhaps one of them twice. The
        // binary searches need them ascending, and rowOf one place per id: 7, 3, 7 becomes 3, 7.
        std::sort(window.keys.begin(), window.keys.end());
        window.keys.erase(std::unique(window.keys.begin(), window.keys.end()), window.keys.end());
    }
    // A place still at -1 after the read is an id without a row, which locateRow reports as
    // deleted.
    window.rowOf.assign(window.keys.size(), -1);
    // Serial 0 means that nothing was read yet: the snapshot still has no columns and is made anew
    // with the right number.
    if (window.serial == 0)
        window.rows = Snapshot(int(defs.size()));
    window.rows.clear();
    window.first = first;
    window.last = last;
    // The packed pointers led into the rows just cleared, so no row counts as located until
    // locateRow sets them again.
    packedKey = -1;
    if (keyed) {
        // The rows lie anywhere in the table: they are read by their ids, a batch of ids
        // per statement (the spare places take Null, which matches no row).
        qint32 next = 0;
        for (size_t from = 0; from < window.keys.size(); from += kIdsPerRead) {
            Stmt s(*conn, pointSql);
            for (int j = 0; j < kIdsPerRead; ++j) {
                const size_t k = from + size_t(j);
                s.bind(j + 1, k < window.keys.size() ? QVariant(window.keys[k]) : QVariant());
            }
            while (s.step()) {
                const qint64 rowid = s.int64(0);
                const auto at = std::lower_bound(window.keys.begin(), window.keys.end(), rowid);
                if (at == window.keys.end() || *at != rowid || keyset->gone(rowid))
                    continue;
                // Packing starts at column 1: the row id in column 0 is already in window.keys.
                window.rows.append(s.get(), 1);
                window.rowOf[size_t(at - window.keys.begin())] = next++;
            }
        }
        window.generation = conn->generation;
        window.readAtMs = coarseMs();
        ++window.serial;
        return;
    }
    // The range runs from the lowest to the highest id wanted, so it can also return rows that are
    // not in this recordset; the loop passes over them.
    Stmt s(*conn, rangeSql);
    s.bind(1, window.keys.front());
    s.bind(2, window.keys.back());
    // Both lists ascend, so each row's key is found by walking on from the previous one.
    auto at = window.keys.begin();
    qint32 next = 0;
    while (s.step()) {
        const qint64 rowid = s.int64(0);
        // With keys 4, 7, 9 and rows 4, 5, 9 in the file, row 5 stops at key 7 and is skipped, row
        // 9 moves on to key 9, and rowOf becomes 0, -1, 1.
        at = std::lower_bound(at, window.keys.end(), rowid);
        if (at == window.keys.end())
            break;
        // Added elsewhere after this recordset was opened, or under the id of a row that a
        // rollback took back.
        if (*at != rowid || keyset->gone(rowid))
            continue;
        window.rows.append(s.get(), 1);
        window.rowOf[size_t(at - window.keys.begin())] = next++;
    }
    window.generation = conn->generation;
    window.readAtMs = coarseMs();
    ++window.serial;
}

QVariant Recordset::Impl::value(int ordinal) {
    ensureOpen();
    const FieldDef& f = defs[size_t(ordinal)];
    // An edit is read from its buffer, without a current row being needed: after AddNew a column
    // reads as Null until it is set.
    if (editMode != dbEditNone)
        return fromStored(f, buffer[size_t(ordinal)]);
    return fromStored(f, storedValue(ordinal));
}

void Recordset::Impl::checkUpdatable() const {
    ensureOpen();
    if (!isTable || conn->readOnly)
        raise(err::NotUpdatable);
}

void Recordset::Impl::setValue(int ordinal, const QVariant& v) {
    ensureOpen();
    if (!isTable)
        raise(err::NotUpdatable);
    if (editMode == dbEditNone)
        raise(err::UpdateWithoutEdit);
    const FieldDef& f = defs[size_t(ordinal)];
    // The counter is the table's row id, by which the keyset and the windows know the row, so a
    // program cannot set it.
    if (f.Attributes & dbAutoIncrField)
        raise(err::FieldNotUpdatable, f.Name);
    // The conversion comes before the mark: when it raises, the buffer and the dirty flag stay as
    // they were.
    buffer[size_t(ordinal)] = toStored(f, v);
    dirty[size_t(ordinal)] = 1;
}

void Recordset::Impl::find(const QString& column, const QVariant& value, bool forward,
                           bool fromEdge) {
    ensureOpen();
    int ordinal = -1;
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].Name.compare(column, Qt::CaseInsensitive) == 0) {
            ordinal = int(i);
            break;
        }
    if (ordinal < 0)
        raise(err::ItemNotFound, column);
    const FieldDef& f = defs[size_t(ordinal)];
    const QVariant criterion = toCriterion(f, value);

    qint64 from = forward ? kBeforeAll : kAfterAll;
    // FindNext and FindPrevious start at the current row. Past the end there is nothing further
    // forward, nor before the start further back, so those cases end without a search; from the
    // opposite end the whole recordset is searched.
    if (!fromEdge) {
        if (onRow())
            from = key;
        else if ((forward && eof) || (!forward && bof)) {
            noMatch = true;
            return;
        }
    }

    qint64 found = -1;
    if (isTable) {
        const QString col = QuoteName(f.Name);
        const bool text = f.Type == dbText || f.Type == dbMemo;
        // In SQL nothing equals Null, so a Null criterion needs IS NULL, and ?2 is then neither
        // used nor bound. Text is compared under the columns' own collation, which ignores case.
        const QString cond = !criterion.isValid() ? col + " IS NULL"
                             : text ? col + " = ?2 COLLATE " + QLatin1String(kCollation)
                                    : col + " = ?2";
        const QString sql =
            QStringLiteral("SELECT rowid FROM %1 WHERE rowid %2 ?1 AND %3 "
                           "ORDER BY rowid %4 LIMIT 1")
                .arg(QuoteName(name), forward ? QStringLiteral(">") : QStringLiteral("<"), cond,
                     forward ? QString() : QStringLiteral("DESC"));
        // Each pass asks for the nearest match beyond `from`. If 5 and 9 match but 5 is not in
        // this recordset, `from` becomes 5 and the next pass returns 9. The strict comparison
        // keeps the loop advancing and leaves the current row out.
        for (;;) {
            qint64 rowid = 0;
            {
                Stmt s(*conn, sql);
                s.bind(1, from);
                if (criterion.isValid())
                    s.bind(2, criterion);
                // Leaves the whole loop, with `found` still -1.
                if (!s.step())
                    break;
                rowid = s.int64(0);
            }
            const qint64 at = keyset->find(rowid, -1);
            if (at >= 0 && !keyset->gone(rowid)) {
                found = at;
                break;
            }
            // Added by someone else after this recordset was opened, or under a taken-back id.
            from = rowid;
        }
    } else {
        // For a dynaset or a query the key is a position, so the neighbour is one away. Starting
        // from the far end needs count(), which depends on the whole result.
        qint64 i = forward ? (from == kBeforeAll ? 0 : from + 1)
                           : (from == kAfterAll ? count() - 1 : from - 1);
        const QString one = keyed ? QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                        .arg(QuoteName(f.Name), QuoteName(name))
                                  : QString();
        // has() reads the stream on as the search advances, so a forward search that hits early
        // leaves the rest unread.
        for (; i >= 0 && has(i); i += forward ? 1 : -1) {
            QVariant stored;
            if (keyed) {
                const qint64 rowid = rowidAt(i);
                if (keyset->gone(rowid))
                    continue;
                Stmt s(*conn, one);
                s.bind(1, rowid);
                if (!s.step())
                    continue; // deleted since the dynaset was opened
                stored = s.column(0);
            } else {
                stored = keyset->stream->rows.value(size_t(i), ordinal);
            }
            if (storedEqual(stored, criterion)) {
                found = i;
                break;
            }
        }
    }
    // Without a match the current row and an edit in progress are kept; only a hit drops the edit
    // and moves.
    noMatch = found < 0;
    if (!noMatch) {
        discardEdit();
        setRow(found);
    }
}

// ---------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {
    // Each Field gets a pointer to this Recordset, and Fields() hands out references into this
    // vector. It is filled once here, and Close leaves it alone, so those references hold as long
    // as the Recordset does.
    d->fields.reserve(d->defs.size());
    for (const FieldDef& f : d->defs)
        d->fields.push_back(Field(this, f));
}

Recordset::~Recordset() = default;

bool Recordset::BOF() const {
    d->ensureOpen();
    return d->bof;
}

bool Recordset::EOF() const {
    d->ensureOpen();
    return d->eof;
}

void Recordset::MoveFirst() {
    d->ensureOpen();
    d->stable([&] {
        // The test comes before discardEdit, so on an empty recordset the move fails and a row
        // being added stays in its buffer.
        if (!d->has(0))
            raise(err::NoCurrentRecord);
        d->discardEdit();
        d->setRow(0);
    });
}

void Recordset::MoveLast() {
    d->ensureOpen();
    d->stable([&] {
        // The count of a query or a dynaset is known once its stream has been read to the end, so
        // this move costs the whole result.
        const qint64 n = d->count();
        if (n == 0)
            raise(err::NoCurrentRecord);
        d->discardEdit();
        d->setRow(n - 1);
    });
}

void Recordset::MoveNext() {
    d->ensureOpen();
    if (d->eof)
        raise(err::NoCurrentRecord);
    d->stable([&] {
        d->discardEdit();
        qint64 next = 0;
        if (!d->bof) {
            // For a deleted row find gives -(insertion point) - 1: if its place was 3 the result
            // is -4, and next becomes 3, where the following row now stands.
            const qint64 i = d->keyset->find(d->key, d->hint);
            next = i >= 0 ? i + 1 : -i - 1; // from a deleted row: the row after it
        }
        if (!d->has(next))
            d->setPastEnd();
        else
            d->setRow(next);
    });
}

void Recordset::MovePrevious() {
    d->ensureOpen();
    if (d->bof)
        raise(err::NoCurrentRecord);
    d->stable([&] {
        d->discardEdit();
        qint64 prev = d->count() - 1;
        if (!d->eof) {
            const qint64 i = d->keyset->find(d->key, d->hint);
            // With the place 3 of a deleted row, find gives -4 and this gives 2, the row before
            // it. At place 0 it gives -1, which leads before the start.
            prev = i >= 0 ? i - 1 : -i - 2;
        }
        if (prev < 0)
            d->setBeforeStart();
        else
            d->setRow(prev);
    });
}

int Recordset::RecordCount() const {
    d->ensureOpen();
    return d->stable([&] {
        // Comes first in the step: if it raises Changed, nothing has been counted yet, and stable
        // repeats the step on the renewed list.
        d->keyset->lookNow();
        return int(d->count());
    });
}

int Recordset::AbsolutePosition() const {
    d->ensureOpen();
    if (!d->onRow())
        return -1;
    return d->stable([&] {
        d->keyset->lookNow();
        const qint64 i = d->keyset->find(d->key, d->hint);
        // A current row that was deleted has no position and gives -1, just as having no current
        // row does.
        return i >= 0 ? int(i) : -1;
    });
}

void Recordset::setAbsolutePosition(int position) {
    d->ensureOpen();
    d->stable([&] {
        d->keyset->lookNow();
        // Positions count from 0. One out of range is refused before the edit is dropped, so a
        // failed call changes neither the row nor the buffer.
        if (position < 0 || !d->has(position))
            raise(err::InvalidArgument);
        d->discardEdit();
        d->setRow(position);
    });
}

qint64 Recordset::Bookmark() const {
    d->ensureOpen();
    if (!d->onRow())
        raise(err::NoCurrentRecord);
    // A row id for a table, but a position for a dynaset or a query. It fits the clones, which
    // share the keyset; in another recordset opened by a query the same number may mean another
    // row.
    return d->key;
}

void Recordset::setBookmark(qint64 bookmark) {
    d->ensureOpen();
    d->stable([&] {
        // A bookmark can lie anywhere, so no hint is given. That of a deleted row is not found and
        // raises InvalidBookmark.
        const qint64 i = d->keyset->find(bookmark, -1);
        if (i < 0)
            raise(err::InvalidBookmark);
        d->discardEdit();
        d->setRow(i);
    });
}

std::unique_ptr<Recordset> Recordset::Clone() const {
    d->ensureOpen();
    // The clone shares the connection and the keyset, so rows added or deleted through one show in
    // the other. Its window, edit buffer and last modified row are its own and start empty.
    auto c = std::make_unique<Impl>();
    c->conn = d->conn;
    c->name = d->name;
    c->isTable = d->isTable;
    c->keyed = d->keyed;
    c->pointSql = d->pointSql;
    c->defs = d->defs;
    c->keyset = d->keyset;
    c->rangeSql = d->rangeSql;
    // Like the engine's clones: the same rows, and no current record until a move.
    c->stable([&] { c->setBeforeStart(); });
    return std::unique_ptr<Recordset>(new Recordset(std::move(c)));
}

void Recordset::AddNew() {
    d->checkUpdatable();
    d->discardEdit();
    d->editMode = dbEditAdd;
    // Columns start as Null with no dirty marks. Update names just the marked ones in its INSERT,
    // so the table's defaults apply to the others.
    d->buffer.assign(d->defs.size(), QVariant());
    d->dirty.assign(d->defs.size(), 0);
}

void Recordset::Edit() {
    d->checkUpdatable();
    d->discardEdit();
    // Read before the edit mode is set: without a current row, or with a deleted one, this raises
    // and no edit is begun. With the mode already set, value() would look into the empty buffer.
    std::vector<QVariant> row = d->stable([&] { return d->currentRow(); });
    d->editMode = dbEditInProgress;
    d->editKey = d->key;
    d->buffer = std::move(row);
    d->dirty.assign(d->defs.size(), 0);
}

void Recordset::Update() {
    d->ensureOpen();
    if (d->editMode == dbEditNone)
        raise(err::UpdateWithoutEdit);
    Connection& c = *d->conn;
    // The buffer holds stored forms, already checked against their columns: they are bound
    // as they stand.
    auto bindDirty = [&](Stmt& s) {
        int index = 0;
        for (size_t i = 0; i < d->defs.size(); ++i)
            if (d->dirty[i])
                s.bindStored(++index, d->buffer[i]);
        // The number of values bound, so the UPDATE below knows that its row id takes the next
        // place.
        return index;
    };
    auto dirtyColumns = [&] {
        QStringList cols;
        for (size_t i = 0; i < d->defs.size(); ++i)
            if (d->dirty[i])
                cols << QuoteName(d->defs[i].Name);
        return cols;
    };
    if (d->editMode == dbEditAdd) {
        // Rows added one after another write the same columns: their statement is made once.
        if (d->dirty != d->insertColumns || d->insertSql.isEmpty()) {
            const QStringList cols = dirtyColumns();
            const QString table = QuoteName(d->name);
            // An INSERT cannot have an empty column list, so a row with nothing set is added by
            // DEFAULT VALUES.
            if (cols.isEmpty()) {
                d->insertSql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
            } else {
                QStringList marks;
                for (int i = 1; i <= cols.size(); ++i)
                    marks << QStringLiteral("?%1").arg(i);
                d->insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, cols.join(", "), marks.join(", "));
            }
            d->insertColumns = d->dirty;
        }
        const OwnWrite own(c, d->keyset.get());
        Stmt s(c, d->insertSql);
        bindDirty(s);
        s.step();
        // Has to be asked straight after the step, as another insert on this connection would
        // replace it.
        const qint64 rowid = sqlite3_last_insert_rowid(c.db);
        // Added rows join the end of this recordset (and of its clones).
        d->keyset->add(rowid);
        // The current row does not change; LastModified gives the caller the id that setBookmark
        // takes to go to the new row.
        d->lastModified = rowid;
        d->hasLastModified = true;
    } else {
        const QStringList cols = dirtyColumns();
        // An edit that set no column runs no statement, but its row still counts as the last
        // modified one.
        if (!cols.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << QStringLiteral("%1 = ?%2").arg(cols[i]).arg(i + 1);
            const OwnWrite own(c, d->keyset.get());
            // For two changed columns a and b this gives SET a = ?1, b = ?2 WHERE rowid = ?3.
            // bindDirty fills the first two in the same order and returns 2, so the row id goes to
            // 3.
            Stmt s(c,
                   QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                       .arg(QuoteName(d->name), sets.join(", "), QString::number(cols.size() + 1)));
            const int last = bindDirty(s);
            s.bindStored(last + 1, QVariant(d->editKey));
            s.step();
            // SQLite counts the rows an UPDATE matched even when their values stay the same, so 0
            // means that no row has this id any more.
            if (sqlite3_changes(c.db) == 0) {
                d->discardEdit();
                raise(err::RecordDeleted);
            }
        }
        d->lastModified = d->editKey;
        d->hasLastModified = true;
    }
    // An engine error raised by the step does not get here: the buffer and the mode remain, and
    // the caller can correct a value and call Update again, or give up with CancelUpdate.
    d->discardEdit();
}

void Recordset::CancelUpdate() {
    d->ensureOpen();
    if (d->editMode == dbEditNone)
        raise(err::UpdateWithoutEdit);
    d->discardEdit();
}

void Recordset::Delete() {
    d->checkUpdatable();
    // The position is needed to take the row out of the keyset, and is looked up while the row is
    // still in it.
    const qint64 index = d->stable([&] { return d->currentIndex(); });
    d->discardEdit();
    Connection& c = *d->conn;
    {
        const OwnWrite own(c, d->keyset.get());
        Stmt s(c, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(QuoteName(d->name)));
        s.bind(1, d->key);
        s.step();
    }
    // Read at once, before another statement changes the count. A row someone else deleted first
    // still leaves the list below, and only then is the error raised.
    const bool alreadyGone = sqlite3_changes(c.db) == 0;
    // The row stays current, as deleted, until the next move.
    d->keyset->remove(d->key, index);
    d->hint = index;
    if (alreadyGone)
        raise(err::RecordDeleted);
}

int Recordset::EditMode() const {
    d->ensureOpen();
    return d->editMode;
}

qint64 Recordset::LastModified() const {
    d->ensureOpen();
    if (!d->hasLastModified)
        raise(err::NoCurrentRecord);
    return d->lastModified;
}

bool Recordset::Updatable() const {
    // Tests IsOpen first and so answers false for a closed recordset, where most other calls raise
    // ObjectClosed.
    return IsOpen() && d->isTable && !d->conn->readOnly;
}

int Recordset::FieldCount() const {
    d->ensureOpen();
    return int(d->fields.size());
}

Field& Recordset::Fields(int ordinal) {
    d->ensureOpen();
    if (ordinal < 0 || ordinal >= int(d->fields.size()))
        raise(err::ItemNotFound, QString::number(ordinal));
    return d->fields[size_t(ordinal)];
}

bool Recordset::TextBytes(int ordinal, QByteArrayView& bytes) {
    // The view points into the packed row and does not own its bytes: use or copy them before
    // another row is read. False means Null, a column that is not text, or an edit in progress,
    // and the caller then reads the Field's value.
    const char* p = d->stable([&] { return d->packedValue(ordinal, {dbText, dbMemo}); });
    return p && Snapshot::text(p, bytes);
}

bool Recordset::StoredInteger(int ordinal, qint64& value) {
    // The number goes out as stored, without the conversion to a program value that fromStored
    // makes for the column's type.
    const char* p = d->stable([&] {
        return d->packedValue(ordinal, {dbBoolean, dbByte, dbInteger, dbLong});
    });
    return p && Snapshot::integer(p, value);
}

Field& Recordset::Fields(const QString& name) {
    d->ensureOpen();
    for (Field& f : d->fields)
        if (f.m_def.Name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    raise(err::ItemNotFound, name);
}

void Recordset::FindFirst(const QString& column, const QVariant& value) {
    // The whole search runs inside stable, so when another connection's commit interrupts it, it
    // starts again from the same row: find moves only after it has a match.
    d->stable([&] { d->find(column, value, true, true); });
}

void Recordset::FindNext(const QString& column, const QVariant& value) {
    d->stable([&] { d->find(column, value, true, false); });
}

void Recordset::FindPrevious(const QString& column, const QVariant& value) {
    d->stable([&] { d->find(column, value, false, false); });
}

void Recordset::FindLast(const QString& column, const QVariant& value) {
    d->stable([&] { d->find(column, value, false, true); });
}

bool Recordset::NoMatch() const {
    d->ensureOpen();
    return d->noMatch;
}

QString Recordset::Name() const {
    // Does not ask for an open recordset, so it works after Close as well. For a query the name is
    // its SQL text.
    return d->name;
}

void Recordset::Close() {
    if (d->closed)
        raise(err::ObjectClosed);
    d->discardEdit();
    d->closed = true;
    // The keyset and its stream hold plain pointers to the connection, so they are released while
    // `conn` still keeps it alive. Clones have references of their own and stay open.
    d->keyset.reset();
    d->packed.clear();
    d->unpacked.clear();
    d->packedKey = -1;
    d->window = {};
    d->conn.reset();
}

bool Recordset::IsOpen() const {
    return !d->closed && d->conn && d->conn->db;
}

// ---------------------------------------------------------------------------------------
// Field

int Field::Size() const {
    // Bytes for the numeric, Boolean and date types, and what effectiveSize gives for Text; types
    // without a fixed size, such as Memo, report 0.
    switch (m_def.Type) {
    case dbText:
        return effectiveSize(m_def);
    case dbBoolean:
    case dbByte:
        return 1;
    case dbInteger:
        return 2;
    case dbLong:
        return 4;
    case dbDouble:
    case dbDate:
        return 8;
    default:
        return 0;
    }
}

QVariant Field::Value() const {
    Recordset::Impl& d = *m_owner->d;
    // The ordinal serves as the index into `defs` and the buffer, so a field's OrdinalPosition
    // must equal its place there; resultField sets it so for queries.
    return d.stable([&] { return d.value(m_def.OrdinalPosition); });
}

void Field::setValue(const QVariant& value) {
    // Needs no stable, as it writes to the edit buffer alone and asks for no position.
    m_owner->d->setValue(m_def.OrdinalPosition, value);
}

} // namespace dao
