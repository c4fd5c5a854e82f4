#pragma once
// Record storage for the profile databases: tables, typed columns and recordsets
// with the engine semantics the program was written against, on SQLCipher.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

// The C library's EOF macro would turn Recordset::EOF() into "(-1)()" wherever this header
// is seen; code that needs the stream value uses std::char_traits<char>::eof() instead.
#undef EOF

namespace dao {

// Column type codes, as stored with every table definition.
enum DataType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

constexpr int dbAutoIncrField = 16; // field attribute: counter assigned by the engine
constexpr int dbDefaultTextSize = 255;

enum EditMode : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

// Engine error numbers that callers test or show.
namespace err {
constexpr int FileNotFound = 3024;      // database file missing
constexpr int NotValidPassword = 3031;  // wrong password
constexpr int TableExists = 3010;       // CreateTableDef on an existing name
constexpr int UpdateWithoutEdit = 3020; // Update/field write outside AddNew/Edit
constexpr int NoCurrentRecord = 3021;   // BOF/EOF or empty recordset
constexpr int AlreadyExists = 3204;     // CreateDatabase on an existing file
constexpr int ItemNotFound = 3265;      // unknown field name or ordinal
constexpr int RecordDeleted = 3167;     // current record was deleted
constexpr int FieldTooSmall = 3163;     // text longer than the column
constexpr int ZeroLengthNotAllowed = 3315;
constexpr int NumericOverflow = 3349;      // number outside the column's range
constexpr int TypeConversion = 3421;       // value cannot become the column's type
constexpr int ObjectClosed = 3420;         // recordset or database already closed
constexpr int TableNotFound = 3078;        // OpenRecordset/DeleteTableDef of a missing table
constexpr int NotUpdatable = 3027;         // write to a read-only (query) recordset
constexpr int SyntaxError = 3075;          // SQL the engine refused
constexpr int CannotOpen = 3051;           // file exists but cannot be opened
constexpr int Generic = 3000;              // anything else the engine reports
constexpr int InvalidArgument = 3001;      // e.g. an AbsolutePosition outside the rows
constexpr int DuplicateKey = 3022;         // a unique value written twice
constexpr int Locked = 3218;               // another user holds the file locked
constexpr int InvalidOperation = 3219;     // e.g. OpenRecordset of a statement that writes
constexpr int InvalidBookmark = 3159;      // setBookmark with a row not in the recordset
constexpr int FieldNotUpdatable = 3164;    // a counter written through a recordset
constexpr int DuplicateField = 3191;       // two columns of one name in a TableDef
constexpr int InvalidFieldType = 3259;     // type code or size the engine does not know
constexpr int NoFields = 3264;             // AppendTableDef without columns
constexpr int InvalidName = 3125;          // empty table or column name
constexpr int NotAValidDatabase = 3343;    // the file is not a database
constexpr int CriteriaTypeMismatch = 3464; // Find value that cannot compare with the column
} // namespace err

class DaoError : public std::runtime_error {
public:
    DaoError(int number, const QString& description);
    int Number() const { return m_number; }
    QString Description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// A column as declared: name, type code, size (Text only; 0 means the default 255),
// attributes (dbAutoIncrField) and whether '' is accepted.
struct FieldDef {
    QString Name;
    int Type = dbText;
    int Size = 0;
    int Attributes = 0;
    bool AllowZeroLength = false;
    int OrdinalPosition = 0;
};

// A table definition: built with CreateTableDef/CreateField/Append and written by
// Database::AppendTableDef in one step; read back from Database::TableDefs.
class TableDef {
public:
    explicit TableDef(QString name = {}) : Name(std::move(name)) {}
    FieldDef CreateField(const QString& name, int type, int size = 0) const;
    void Append(const FieldDef& field);
    int FieldIndex(const QString& name) const; // -1 when absent; names compare without case

    QString Name;
    int Attributes = 0; // 0 for the user's own tables
    std::vector<FieldDef> Fields;
};

class Recordset;
class Transaction;
struct Connection; // internal

class Database {
public:
    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool IsOpen() const;
    QString Name() const; // the file path
    void Close();         // closes the file; recordsets opened from it become unusable

    // User tables only, in creation order, each with its columns in order.
    std::vector<TableDef> TableDefs() const;
    bool TableExists(const QString& name) const;
    TableDef CreateTableDef(const QString& name) const { return TableDef(name); }
    // Creates the table with all its columns, or nothing (3010 when the name exists).
    void AppendTableDef(const TableDef& def);
    // Drops the table with its rows (3078 when it does not exist).
    void DeleteTableDef(const QString& name);

    // A table name opens an updatable recordset over all its rows in insertion order;
    // any other text is run as a SELECT with the given bound parameters and gives a
    // read-only snapshot. A table's recordset holds the rows it opened on and those added
    // through it (at its end); rows added any other way are not in it. A row deleted other
    // than through it reads as deleted (3167) in its place, as does a row of it whose
    // addition was rolled back, whatever row takes its id later; rows another program
    // deletes leave it within a while, and leave the count and the positions it tells as
    // soon as they are asked for. Its count and positions always describe one list.
    std::unique_ptr<Recordset> OpenRecordset(const QString& tableOrSql,
                                             const QVariantList& params = {});
    // The rows of one table that `clauses` select, in their order (the text after
    // "SELECT * FROM table": "WHERE ...", "ORDER BY ...", "LIMIT ?"), all its columns: a
    // read-only dynaset. Only the row ids are listed when it opens; each row is read when
    // it is reached, so it shows what the row holds then (a row deleted since reads 3167,
    // also a row whose addition was rolled back, whatever row takes its id later).
    std::unique_ptr<Recordset> OpenDynaset(const QString& table, const QString& clauses,
                                           const QVariantList& params = {});
    // Runs one statement with bound parameters; RecordsAffected() tells its count.
    // SQL writes are held to the columns' rules as recordset writes are (3421, 3349,
    // 3163, 3315), but get no conversion: a Boolean takes -1 or 0 (a bound bool becomes
    // that), a whole-number column no fraction. Bound dates become "yyyy-MM-dd HH:mm:ss",
    // the stored form, which sorts and compares as text. Text compares without regard to
    // case, and LIKE takes "*", "?", "#" and "[...]" (with "%" and "_" as plain characters).
    void Execute(const QString& sql, const QVariantList& params = {});
    // The number of rows of a table (3078 when it does not exist), counted without reading
    // the rows themselves.
    qint64 CountRows(const QString& table) const;
    int RecordsAffected() const;
    // A consistent copy of the whole open database, with the same key (from the connect
    // text), written through the engine's online backup while the database stays open. The
    // copy replaces `path` only once complete.
    void Backup(const QString& path, const QString& connect) const;

private:
    friend class DBEngine;
    friend class Transaction;
    std::shared_ptr<Connection> m_conn;
    int m_recordsAffected = 0;
};

// The engine's entry points. The connect text is ";LANGID=...;pwd=<password>":
// the password becomes the encryption key; an empty password makes a plain file.
class DBEngine {
public:
    // Creates a new database file (3204 when it exists) and returns it open.
    static Database CreateDatabase(const QString& path, const QString& connect);
    // Opens an existing file; a wrong password raises 3031. A file created without a
    // password opens whatever password is given.
    static Database OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false,
                                 const QString& connect = {});
    // The password part of a connect text ("" when there is none).
    static QString PasswordFromConnect(const QString& connect);
};

// One value of the current row, addressed through Recordset::Fields.
class Field {
public:
    QString Name() const { return m_def.Name; }
    int Type() const { return m_def.Type; }
    int Size() const;
    int Attributes() const { return m_def.Attributes; }
    bool AllowZeroLength() const { return m_def.AllowZeroLength; }
    int OrdinalPosition() const { return m_def.OrdinalPosition; }
    const FieldDef& Def() const { return m_def; }

    // The current row's value; an invalid QVariant is Null. Booleans read as bool,
    // whole numbers as int, Double as double, Date as QDateTime, texts as QString.
    QVariant Value() const;
    // Converts and checks the value against the column (3421, 3349, 3163, 3315; whole
    // numbers round half to even); only between AddNew/Edit and Update (3020 otherwise);
    // a counter is never written (3164). A refused value leaves the field as it was.
    void setValue(const QVariant& value);
    Field& operator=(const QVariant& value) {
        setValue(value);
        return *this;
    }

private:
    friend class Recordset;
    Field(Recordset* owner, FieldDef def) : m_owner(owner), m_def(std::move(def)) {}
    Recordset* m_owner;
    FieldDef m_def;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool BOF() const;
    bool EOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    int RecordCount() const;      // exact, as the file stands when asked
    int AbsolutePosition() const; // 0-based; -1 without a current record
    void setAbsolutePosition(int position);
    qint64 Bookmark() const;
    void setBookmark(qint64 bookmark);
    // Same rows (a row deleted through one is deleted in both), own position: like the
    // engine's clones it has no current record until a move, a bookmark or a find.
    std::unique_ptr<Recordset> Clone() const;

    void AddNew();
    void Edit();
    void Update(); // after AddNew the former current row stays current
    void CancelUpdate();
    void Delete(); // the deleted row stays current until the next move
    int EditMode() const;
    qint64 LastModified() const; // bookmark of the row last added or changed (3021: none)
    bool Updatable() const;

    int FieldCount() const;
    Field& Fields(int ordinal);
    Field& Fields(const QString& name);
    // The stored UTF-8 bytes of a Text or Memo value of the current row, for readers that
    // write the text out again and need no QString of it. False when there are none to
    // give (Null, a value stored in another form, another kind of column, a row being
    // edited): Fields(ordinal).Value() reads those. The bytes stay valid until the next
    // move, read or write of this recordset.
    bool TextBytes(int ordinal, QByteArrayView& bytes);
    // The same for a whole-number or Boolean column: its value as stored (a Boolean as -1
    // or 0), false when there is none such to give.
    bool StoredInteger(int ordinal, qint64& value);

    // Moves to the first/next/previous/last row whose column equals the value; texts
    // compare without regard to case. NoMatch() tells whether one was found, and
    // without a match the current row does not change.
    void FindFirst(const QString& column, const QVariant& value);
    void FindNext(const QString& column, const QVariant& value);
    void FindPrevious(const QString& column, const QVariant& value);
    void FindLast(const QString& column, const QVariant& value);
    bool NoMatch() const;

    QString Name() const; // table name, or the SQL text
    void Close();
    bool IsOpen() const;

    struct Impl;

private:
    friend class Database;
    friend class Field;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Rolls back everything done through the database unless Commit() is called.
// Nested transactions become savepoints. Row ids that a rollback took back are not given
// out again through this database: its next addition to the table gets an id past them,
// also where they were the table's first rows.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    std::shared_ptr<Connection> m_conn;
    QString m_savepoint;
    bool m_done = false;
};

// Quotes a table or column name for SQL text ("Schede Telefoniche", "b/n", "città").
QString QuoteName(const QString& name);

} // namespace dao
