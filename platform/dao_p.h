#pragma once
// Internals of the record storage: the shared connection with its statement cache, the
// conversion of values between the program's QVariants and their stored forms, and the
// recordset's state. Only the dao sources include this.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "platform/dao.h"

#include <QHash>

#include <memory>
#include <string>
#include <unordered_map>

#include <cstdint>
#include <limits>

namespace dao {

namespace detail {

// The hidden table that keeps each column's type code, size and attributes.
inline const QString kColumnsTable = QStringLiteral("MSysColumns");
// Collation of every Text and Memo column: case-insensitive, accents significant.
inline constexpr const char* kCollation = "GENERAL_CI";
// The function that the columns' checks of files made by earlier versions call.
inline constexpr const char* kCheckFunction = "dao_check";

[[noreturn]] void raise(int number, const QString& description = {});
QString describe(int number, const QString& subject = {});

// Registers the collation and the LIKE operator with the engine's wildcards.
void registerFunctions(sqlite3* db);
// Three-way comparison under the text collation (ordering: letters before accents, then
// accents; equality: only case is ignored).
int compareText(const QString& a, const QString& b);

// Stored forms are what the file holds: invalid (Null), qint64, double, QString, QByteArray.
bool isNull(const QVariant& v);
// A program value checked and converted for a column (3421, 3349, 3163, 3315).
QVariant toStored(const FieldDef& f, const QVariant& v);
// A value to compare with a column in a search: converted, never range-checked (3464).
QVariant toCriterion(const FieldDef& f, const QVariant& v);
// The value the program reads from a stored form.
QVariant fromStored(const FieldDef& f, const QVariant& stored);
// A bound parameter from any program value (bool as -1/0, dates as sortable text).
QVariant toParameter(const QVariant& v);
// Equality of two stored forms as the engine's "=" sees it.
bool storedEqual(const QVariant& a, const QVariant& b);

QString dateToText(const QDate& d, const QTime& t);
QDateTime dateFromText(const QString& s); // invalid when the text is no stored date
bool datePartsFromText(const QString& s, QDate& d, QTime& t); // false: no stored date

// The column type described by a declared type (for tables made outside this layer).
FieldDef fieldFromDeclaration(const QString& name, const QString& decl, bool integerKey);
// The column's declaration with the checks that hold SQL writes to its rules.
QString columnDeclaration(const FieldDef& f, bool rowidCounter);
int effectiveSize(const FieldDef& f);
// Milliseconds on the monotonic clock at its coarse resolution (a few ms), which is cheap
// enough to ask at every field read.
qint64 coarseMs();

} // namespace detail

struct Keyset;
struct Stream;

// Row ids as ascending runs of consecutive ids, each with its place among all of them: the
// rows a recordset added itself, the rows a rollback took back. Ids added one after another
// (the usual case) keep one run however many there are.
class IdRuns {
public:
    bool empty() const { return m_runs.empty(); }
    qint64 size() const { return m_size; }
    qint64 highest() const { return m_runs.empty() ? 0 : m_runs.back().hi; }
    bool contains(qint64 id) const;
    qint64 at(qint64 offset) const; // the id with `offset` ids below it
    // The ids below `id`; `present` tells whether it is one of them.
    qint64 rank(qint64 id, bool& present) const;
    void insert(qint64 id) { insert(id, id); }
    void insert(qint64 lo, qint64 hi);
    void insert(const IdRuns& other);
    void erase(qint64 id);
    void clear();
    struct Run {
        qint64 lo = 0;
        qint64 hi = 0;
        qint64 first = 0; // ids in the runs before this one
    };
    const std::vector<Run>& runs() const { return m_runs; }

private:
    void renumber(size_t from);
    std::vector<Run> m_runs;
    qint64 m_size = 0;
};

// A table or column that a prepared statement writes, as the engine's authorizer reports it.
struct Write {
    int action = 0; // SQLITE_INSERT, SQLITE_DELETE, SQLITE_UPDATE, SQLITE_DROP_TABLE, ...
    QString table;
    QString column; // SQLITE_UPDATE only
};

struct Connection {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    int transactionDepth = 0;
    int savepointSerial = 0;
    // Bumped by every write or rollback: cached rows of recordsets are read again.
    quint64 generation = 0;
    QHash<QString, sqlite3_stmt*> cache;
    QHash<sqlite3_stmt*, bool> inUse; // cached statements, true while borrowed
    // What each statement that writes may change, gathered while it is prepared.
    QHash<sqlite3_stmt*, std::vector<Write>> writes;
    std::vector<Write>* collecting = nullptr;
    // The row lists of tables and dynasets, and query results still being read: a statement
    // that could change what they hold first makes them complete.
    std::vector<Keyset*> keysets;
    std::vector<Stream*> streams;
    const Keyset* writer = nullptr; // the row list whose own add, change or delete runs
    // The row ids this connection added in the open transaction, by table. A rollback takes
    // them back and the counter would hand them out again: the row lists that hold them
    // keep them as deleted whatever row takes the id later, and this connection's next
    // addition to the table first moves the counter past them (`counterFloors`).
    std::unordered_map<std::string, IdRuns> inserted;
    IdRuns* insertedLast = nullptr; // the runs of the table added to last
    std::string insertedLastTable;
    bool rolledBack = false; // the engine rolled the transaction back; not yet followed
    struct CounterFloor {
        QString table;        // as stored
        qint64 id = 0;        // the highest id taken back
        bool applied = false; // moved in the open transaction, which may yet be rolled back
    };
    QHash<QString, CounterFloor> counterFloors; // by the table's case-folded name
    // Tables' row counts, kept while nothing was written through this connection or any
    // other: the program counts a collection and opens it straight after.
    struct Count {
        quint64 generation = 0;
        qint64 version = 0;
        qint64 rows = 0;
    };
    QHash<QString, Count> counts;
    // Table definitions already read, valid while the file's schema version stays the one
    // they were read under (every change of a table's columns changes it too).
    QHash<QString, TableDef> tableDefs;
    qint64 tableDefsVersion = -1;

    ~Connection() { close(); }
    void close();
    void ensureOpen() const;
    // A prepared statement for the text, from the cache when it is free there.
    sqlite3_stmt* acquire(const QString& sql, bool* multiple, bool* transient);
    void release(sqlite3_stmt* s, bool transient);
    void finalize(sqlite3_stmt* s);
    // Before the first step of a statement that writes or rolls back.
    void beforeWrite(sqlite3_stmt* s);
    // After a statement ran to its end or failed: follows a commit or a rollback.
    void afterStatement(sqlite3_stmt* s);
    void noteInsert(const char* table, qint64 rowid);
    void followRollback();
    void keepCountersPast(const std::vector<Write>& writes);
    [[noreturn]] void fail(int rc, const QString& subject = {}) const;
    void exec(const QString& sql); // a fixed statement without parameters
    bool hasColumnsTable();
    // The table's name as stored, or "" when there is no such user table.
    QString tableName(const QString& name);
    TableDef tableDef(const QString& storedName);
    // What another connection last committed, as a number that changes with every commit.
    qint64 dataVersion();
    // The rows of a table by its stored name, counted on its narrowest index.
    qint64 countRows(const QString& storedName);
};

// A narrow index over a table's counter column. Counting the rows and listing them in order
// read it instead of every page of the table, which matters for large protected files.
QString orderIndexName(const QString& storedName);
QString orderIndexStatement(const QString& storedName, const QString& counter);
// The table's counter column ("" when it has none).
QString counterColumn(const std::vector<FieldDef>& fields);

// A statement borrowed from the connection's cache; reset and unbound at scope end.
class Stmt {
public:
    Stmt(Connection& c, const QString& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // Binds a program value or a stored form; 1-based index.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariantList& params);
    // Binds a stored form (see isNull) as it stands, without converting it again.
    void bindStored(int index, const QVariant& stored);
    void bindText(int index, const QString& text);
    bool step();                  // true while a row is available; raises on engine errors
    QVariant column(int i) const; // the stored form
    qint64 int64(int i) const { return sqlite3_column_int64(m_s, i); }
    sqlite3_stmt* get() const { return m_s; }
    bool hadTail() const { return m_multiple; }
    // Hands the statement over to the caller, who finalizes it through the connection.
    sqlite3_stmt* take();

private:
    // The flags come first: acquiring the statement sets them.
    bool m_multiple = false;
    bool m_transient = false;
    Connection& m_c;
    sqlite3_stmt* m_s;
    QString m_sql;
};

// A query's rows, packed: each value is a kind byte (an SQLITE_ type code) and its bytes (8
// for numbers; a 4-byte length and the bytes for texts and blobs). A large result costs a
// copy of its bytes instead of a QVariant and a QString per value. Rows are kept in blocks
// that never move, so a row located once stays valid while more rows are added.
class Snapshot {
public:
    explicit Snapshot(int columns) : m_columns(columns) {}
    size_t size() const { return m_start.size(); }
    // The statement's current row, from its column `from` on.
    void append(sqlite3_stmt* s, int from = 0);
    void clear(); // keeps the memory for the next rows
    int kind(size_t row, int column) const;
    QVariant value(size_t row, int column) const; // the stored form
    // Where each of the row's values starts, for the readers below.
    void locate(size_t row, std::vector<const char*>& starts) const;
    static QVariant unpack(const char* value); // the stored form
    // The bytes of a value stored as text; false for any other kind.
    static bool text(const char* value, QByteArrayView& bytes);
    // A value stored as a whole number; false for any other kind.
    static bool integer(const char* value, qint64& number);

private:
    const char* at(size_t row, int column) const;
    char* room(size_t bytes);
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    int m_columns;
    std::vector<Block> m_blocks;
    size_t m_block = 0;               // the block being filled
    size_t m_used = 0;                // bytes used in it
    std::vector<const char*> m_start; // each row's first value
};

// A query's rows, read from its statement as they are first needed: showing the first
// rows of a large result does not wait for the last. Shared with clones.
struct Stream {
    Stream(Connection& c, sqlite3_stmt* s, int columns);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Snapshot rows;
    // Reads on until the row at `index` is there; false when the result has fewer rows.
    bool reach(qint64 index);
    void readAll();
    // Ends the reading where it stands (the connection is closing).
    void detach();

private:
    void step();
    Connection* m_conn;
    sqlite3_stmt* m_stmt; // null once every row is read
    int m_error = 0;      // the engine error that stopped the reading, raised again
    QString m_errorText;
};

// The rows of a recordset, by position. A table's are its row ids in ascending order (which
// is insertion order): the rows up to the highest id at opening, read a window at a time
// around the positions in use with the count from the table's narrow index, then the rows
// the recordset added itself; or, once something else changed the table while the recordset
// is open, all kept in `keys` as they stood. A dynaset's are the row ids its query listed, a
// query's its row numbers. Shared with clones, so that a delete through one shows in all.
//
// Positions read from the file hold only for the file as the count describes it: a read that
// finds another connection's commit since raises Changed, and the recordset runs its step
// again after `resync` (which takes that connection's deletes out of the list).
struct Keyset {
    Keyset() = default;
    ~Keyset();
    Keyset(const Keyset&) = delete;
    Keyset& operator=(const Keyset&) = delete;

    struct Changed {};

    // A table's rows up to its highest row id now; `indexed`: the narrow index exists.
    void openTable(Connection& c, const QString& storedName, const QString& counter, bool indexed);
    // A dynaset's row ids, listed by the stream, of the table.
    void openDynaset(Connection& c, const QString& storedName, std::shared_ptr<Stream> ids);
    qint64 count();
    // Looks now, not once a second, whether another connection committed (raises Changed):
    // before a count or a position is told, so that neither is older than the other.
    void lookNow();
    bool has(qint64 index); // a row at the position
    qint64 at(qint64 index);
    // Index of the key, or -(insertion point) - 1 when it is not (or no longer) there.
    qint64 find(qint64 key, qint64 hint);
    void add(qint64 key);                  // a row added through the recordset
    void remove(qint64 key, qint64 index); // a row deleted through it, at its position
    // Reads every row id of the table that belongs to the recordset, before a change made
    // elsewhere that could add or remove some.
    void materialize();
    // Takes in what another connection committed; `whole`: by reading the list whole.
    void resync(bool whole);
    bool windowed() const { return m_conn != nullptr && !m_whole && !stream; }
    // Whether a statement with these writes could add or remove rows of the table.
    bool touchedBy(const std::vector<Write>& writes) const;
    const QString& table() const { return m_table; }
    // Row ids whose rows a rollback took back: they read as deleted, whatever row takes the
    // id afterwards.
    void bury(const IdRuns& ids) { m_gone.insert(ids); }
    bool gone(qint64 id) const { return !m_gone.empty() && m_gone.contains(id); }
    void detach() { m_conn = nullptr; }

    std::vector<qint64> keys;       // all of them, once read whole
    std::shared_ptr<Stream> stream; // a query's rows, or a dynaset's row ids

private:
    struct Window {
        qint64 first = 0; // position of ids[0]
        std::vector<qint64> ids;
        quint64 used = 0;
    };
    void enlist(Connection& c);
    void sync(); // raises Changed when, looking once a second, another connection committed
    qint64 countBetween(qint64 from, qint64 to); // ids in [from, to)
    // Ids from the file; raises Changed when another connection committed since the count.
    std::vector<qint64> read(bool forward, qint64 from, qint64 skip, qint64 limit);
    void keep(qint64 first, std::vector<qint64> ids);
    qint64 rankOf(qint64 key, bool& present);

    Connection* m_conn = nullptr; // the connection, until it closes
    bool m_whole = false;
    QString m_table, m_counter;
    QString m_forwardSql, m_backwardSql, m_countSql, m_rangeSql, m_presentSql;
    qint64 m_high = 0;  // the highest row id at opening: the rows read from the file
    qint64 m_low = 0;   // the lowest at opening, to guess distances
    qint64 m_total = 0; // rows up to m_high that belong to it
    IdRuns m_added;     // rows added through the recordset after m_high
    IdRuns m_gone;
    std::vector<Window> m_windows;
    quint64 m_clock = 0;
    qint64 m_dataVersion = 0;
    qint64 m_checkedAtMs = 0;
};

struct Recordset::Impl {
    std::shared_ptr<Connection> conn;
    QString name;
    bool isTable = true;
    // A dynaset over a table's selected rows: the stream lists their row ids, each row is
    // read by its id (`pointSql`) when reached.
    bool keyed = false;
    bool closed = false;
    std::vector<FieldDef> defs;
    std::vector<Field> fields; // handed out by Recordset::Fields
    std::shared_ptr<Keyset> keyset;
    // The current row, packed (in `rows` or in the window) and its values unpacked one by
    // one as they are read: a reader of some columns pays for those alone.
    std::vector<const char*> packed;
    std::vector<QVariant> unpacked;
    std::vector<char> isUnpacked;
    qint64 packedKey = -1;
    quint64 packedSerial = 0; // table: the window read that `packed` points into

    bool bof = true;
    bool eof = true;
    qint64 key = 0;
    qint64 hint = 0;

    // Rows read together: one row after a jump, more while the rows are walked in order.
    // They are kept packed; the current row is unpacked once, when its first field is read.
    struct Window {
        std::vector<qint64> keys;  // row ids, ascending
        std::vector<qint32> rowOf; // each key's row in `rows`; -1 when the row is gone
        Snapshot rows{0};
        quint64 generation = 0;
        qint64 readAtMs = 0; // on the coarse monotonic clock
        quint64 serial = 0;  // bumped by every read
        qint64 first = -1;   // keyset indexes at the time of reading
        qint64 last = -1;
        int size = 1;
    } window;
    QString rangeSql; // table: row id and all columns of a range of row ids
    QString pointSql; // keyed: row id and all columns of the rows of a batch of ids

    int editMode = dbEditNone;
    qint64 editKey = 0;
    std::vector<QVariant> buffer;
    std::vector<char> dirty;
    std::vector<char> insertColumns; // the columns of insertSql, as dirty marks them
    QString insertSql;
    bool hasLastModified = false;
    qint64 lastModified = 0;
    bool noMatch = false;

    void ensureOpen() const;
    qint64 count() const { return keyset->count(); }
    bool has(qint64 index) const { return keyset->has(index); }
    bool onRow() const { return !bof && !eof; }
    void setRow(qint64 index);
    void setPastEnd();
    void setBeforeStart();
    void discardEdit();
    // Index of the current row; raises 3021 without one, 3167 when it was deleted.
    qint64 currentIndex() const;
    // Finds the current row's packed values, reading them when needed.
    void locateRow();
    const QVariant& storedValue(int ordinal); // of the current row
    // The packed value of the current row for a column of one of the types, or nullptr
    // when the row is being edited or the column is of another type.
    const char* packedValue(int ordinal, std::initializer_list<int> types);
    std::vector<QVariant> currentRow(); // all its stored values
    // The row id of the row at the position (a table's or a dynaset's).
    qint64 rowidAt(qint64 index) const;
    void readWindow(qint64 first, qint64 last);
    // Reads the rows around the row at `index`: more of them while the rows are walked in
    // order, that one alone after a jump.
    void readWindowFor(qint64 index);
    QVariant value(int ordinal);
    void setValue(int ordinal, const QVariant& v);
    void find(const QString& column, const QVariant& value, bool forward, bool fromEdge);
    void checkUpdatable() const;
    // Runs a step that counts positions. When another connection committed under it, the
    // row list takes that in and the step runs again from its start, so that the count and
    // the positions it used describe the same rows.
    template <typename F> decltype(auto) stable(F&& step) {
        for (int tries = 0;; ++tries) {
            try {
                return step();
            } catch (const Keyset::Changed&) {
                // A file written without pause: after a few tries the list is read whole.
                keyset->resync(tries >= 3);
            }
        }
    }
};

} // namespace dao
