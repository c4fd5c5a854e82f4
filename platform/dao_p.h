#pragma once
// Internals of the record storage: the shared connection with its statement cache, the
// conversion of values between the program's QVariants and their stored forms, and the
// recordset's state. Only the dao sources include this.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include "platform/dao.h"

#include <QHash>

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

} // namespace detail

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
    [[noreturn]] void fail(int rc, const QString& subject = {}) const;
    void exec(const QString& sql); // a fixed statement without parameters
    bool hasColumnsTable();
    // The table's name as stored, or "" when there is no such user table.
    QString tableName(const QString& name);
    TableDef tableDef(const QString& storedName);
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

private:
    // The flags come first: acquiring the statement sets them.
    bool m_multiple = false;
    bool m_transient = false;
    Connection& m_c;
    sqlite3_stmt* m_s;
};

// The rows of a recordset: row ids of a table (ascending, which is insertion order) or
// row numbers of a snapshot; shared with clones so that a delete shows in both.
struct Keyset {
    std::vector<qint64> keys;
    // Index of the key, or -(insertion point) - 1 when it is not (or no longer) there.
    qint64 find(qint64 key, qint64 hint) const;
    void add(qint64 key);
    void remove(qint64 key);
};

// A query's rows, packed into one buffer: each value is a kind byte (an SQLITE_ type code)
// and its bytes (8 for numbers; a 4-byte length and the bytes for texts and blobs). A large
// result costs a copy of its bytes instead of a QVariant and a QString per value.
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
    int m_columns;
    std::vector<char> m_data;
    std::vector<size_t> m_start; // each row's first value in m_data
};

struct Recordset::Impl {
    std::shared_ptr<Connection> conn;
    QString name;
    bool isTable = true;
    bool closed = false;
    std::vector<FieldDef> defs;
    std::vector<Field> fields; // handed out by Recordset::Fields
    std::shared_ptr<Keyset> keyset;
    // Snapshot rows, indexed by key.
    std::shared_ptr<const Snapshot> rows;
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
        std::vector<qint64> keys;  // ascending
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
    qint64 count() const { return static_cast<qint64>(keyset->keys.size()); }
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
    void readWindow(qint64 first, qint64 last);
    // Reads the rows around the row at `index`: more of them while the rows are walked in
    // order, that one alone after a jump.
    void readWindowFor(qint64 index);
    QVariant value(int ordinal);
    void setValue(int ordinal, const QVariant& v);
    void find(const QString& column, const QVariant& value, bool forward, bool fromEdge);
    void checkUpdatable() const;
};

} // namespace dao
