/*
 * Keeps a tree of registry keys and values for three hives, with one .reg text file per hive in
 * the store folder. Reads go through load, which parses the file into a cached Node tree and
 * reuses it while the file's stamp stays the same. Changes go through modify, which takes the
 * process mutex and then the file lock, loads the current contents, runs the caller's function on
 * the tree and replaces the file if something changed. Import and export share the parser and the
 * section writer with the hive files. The cached trees belong to g_mutex, which has to be held
 * while a Node is in use.
 */
#include "platform/registry.h"
#include "platform/testo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <QtGlobal>

#include <sys/stat.h>

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace registry {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");
constexpr int kLockTimeoutMs = 10000;
constexpr int kStaleLockMs = 3000;
// Deeper than any key the programs use: a deeper one in a file is refused, so no file can
// make the store's tree arbitrarily deep.
constexpr qsizetype kMaxDepth = 64;

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name takes part of one line in the file, so a line break inside it would split the entry and
// it could not be read back. The empty name passes, because it stands for a key's default value.
bool validName(const QString& name) {
    for (QChar c : name)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

// Names are looked up through a hash of their case-folded form, so a key with many values
// or subkeys is read in linear time; the vectors keep the stored order.
QString foldedName(const QString& n) {
    return n.toCaseFolded();
}

// One key. Each vector and its hash change together: an index must point at the entry whose folded
// name it is stored under. Children are held through unique_ptr, so a Node's address survives the
// growth of the vector, but not its own removal or a reload of the hive.
struct Node {
    QString name;
    std::vector<std::pair<QString, Value>> values;
    std::vector<std::unique_ptr<Node>> children;
    QHash<QString, size_t> valueAt; // folded name -> index in values
    QHash<QString, size_t> childAt; // folded name -> index in children

    Node* child(const QString& n) const {
        const auto it = childAt.constFind(foldedName(n));
        return it == childAt.cend() ? nullptr : children[*it].get();
    }
    Node* childOrNew(const QString& n) {
        if (Node* c = child(n))
            return c;
        // The index is taken before push_back, when the size is still the position the new child
        // will get. An existing child keeps the spelling it was first stored with.
        childAt.insert(foldedName(n), children.size());
        children.push_back(std::make_unique<Node>());
        children.back()->name = n;
        return children.back().get();
    }
    const Value* value(const QString& n) const {
        const auto it = valueAt.constFind(foldedName(n));
        return it == valueAt.cend() ? nullptr : &values[*it].second;
    }
    // True when something changed.
    bool setValue(const QString& n, const Value& v) {
        const QString folded = foldedName(n);
        const auto it = valueAt.constFind(folded);
        if (it != valueAt.cend()) {
            Value& old = values[*it].second;
            // An equal value counts as no change, which spares modify from rewriting the file.
            if (old == v)
                return false;
            old = v;
            return true;
        }
        valueAt.insert(folded, values.size());
        values.emplace_back(n, v);
        return true;
    }
    bool removeValue(const QString& n) {
        const auto it = valueAt.constFind(foldedName(n));
        if (it == valueAt.cend())
            return false;
        values.erase(values.begin() + qsizetype(*it));
        // Erasing moves the later entries down by one, so their stored indexes are wrong until the
        // whole hash is rebuilt.
        reindex(values, valueAt, [](const auto& p) { return p.first; });
        return true;
    }
    bool removeChild(const QString& n) {
        const auto it = childAt.constFind(foldedName(n));
        if (it == childAt.cend())
            return false;
        // This frees the child with everything below it; pointers into that subtree are invalid
        // from here on.
        children.erase(children.begin() + qsizetype(*it));
        reindex(children, childAt, [](const auto& c) { return c->name; });
        return true;
    }

private:
    template <class V, class F>
    static void reindex(const V& items, QHash<QString, size_t>& at, F name) {
        at.clear();
        for (size_t i = 0; i < items.size(); ++i)
            at.insert(foldedName(name(items[i])), i);
    }
};

// Empty parts are dropped, so doubled or leading backslashes do not matter. An empty key gives no
// parts, and find then returns the hive's root.
QStringList splitPath(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts);
}

Node* find(Node* root, const QStringList& parts) {
    Node* n = root;
    for (const QString& p : parts) {
        n = n->child(p);
        if (!n)
            return nullptr;
    }
    return n;
}

Node* findOrCreate(Node* root, const QStringList& parts) {
    Node* n = root;
    for (const QString& p : parts)
        n = n->childOrNew(p);
    return n;
}

// ---- .reg text -------------------------------------------------------------------------

std::optional<Hive> hiveFromName(const QString& name) {
    // Short and long names are both read, in either letter case; HiveName gives the long one for
    // writing. For another name the parser skips the section together with its values.
    static const std::array<std::pair<const char*, Hive>, 6> names{{
        {"HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HKCU", Hive::CurrentUser},
        {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
        {"HKCR", Hive::ClassesRoot},
        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
        {"HKLM", Hive::LocalMachine},
    }};
    for (const auto& [n, h] : names)
        if (sameName(name, QLatin1String(n)))
            return h;
    return std::nullopt;
}

// Puts a backslash before backslashes and quotes, so C:\temp is written as C:\\temp; readQuoted
// takes them off again.
QString escaped(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

QString hexList(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            out += u',';
        out += QString::asprintf("%02x", static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

// Low byte first, with a closing NUL of two bytes: "A" gives 41 00 00 00. stringFromBytes takes
// that NUL off when the value is read back.
QByteArray utf16le(const QString& s) {
    QByteArray out;
    out.reserve((s.size() + 1) * 2);
    for (QChar c : s) {
        out += static_cast<char>(c.unicode() & 0xff);
        out += static_cast<char>(c.unicode() >> 8);
    }
    out += '\0';
    out += '\0';
    return out;
}

QString valueLine(const QString& name, const Value& v) {
    QString line = name.isEmpty() ? QStringLiteral("@=") : '"' + escaped(name) + "\"=";
    switch (v.Type) {
    case REG_SZ: {
        // A line break or NUL cannot stand inside a quoted string: such text goes as the
        // string's UTF-16 bytes, which regedit reads back as the same string.
        const bool plain = validName(v.Text);
        return line + (plain ? '"' + escaped(v.Text) + '"' : "hex(1):" + hexList(utf16le(v.Text)));
    }
    case REG_DWORD:
        // Eight hexadecimal digits, padded with zeros: 255 is written as dword:000000ff.
        return line + QString::asprintf("dword:%08x", v.Number);
    case REG_BINARY:
        return line + "hex:" + hexList(v.Bytes);
    default:
        // Other types keep their raw bytes, with the type number in hexadecimal between the
        // brackets: type 7 gives hex(7):, type 11 gives hex(b):.
        return line + QString::asprintf("hex(%x):", static_cast<unsigned>(v.Type)) +
               hexList(v.Bytes);
    }
}

void writeSection(QString& out, const QString& path, const Node& node,
                  const QStringList& omitValues) {
    out += '[' + path + "]\r\n";
    // Omitted names are compared without regard to case and apply to the keys below as well, since
    // writeTree hands the same list to every section. An empty string in the list leaves out the
    // default values.
    auto omitted = [&](const QString& n) {
        for (const QString& o : omitValues)
            if (sameName(o, n))
                return true;
        return false;
    };
    // The default value comes first, as regedit writes it.
    for (const auto& [name, v] : node.values)
        if (name.isEmpty() && !omitted(name))
            out += valueLine(name, v) + "\r\n";
    for (const auto& [name, v] : node.values)
        if (!name.isEmpty() && !omitted(name))
            out += valueLine(name, v) + "\r\n";
    out += "\r\n";
}

// Writes the node's section (unless left out) and those of every key below it, parents
// first, without recursion: a hive is a file a user can edit, however deep it is.
void writeTree(QString& out, const QString& path, const Node& top, const QStringList& omitValues,
               bool topSection = true) {
    std::vector<std::pair<const Node*, QString>> pending;
    pending.emplace_back(&top, path);
    bool first = true;
    while (!pending.empty()) {
        // The entry is moved out before pop_back destroys it; the children pushed below may also
        // reallocate the vector.
        auto [node, nodePath] = std::move(pending.back());
        pending.pop_back();
        if (!first || topSection)
            writeSection(out, nodePath, *node, omitValues);
        first = false;
        // Pushed in reverse, because the last entry is taken first: with children A and B, A and
        // everything below it are written before B.
        for (auto c = node->children.rbegin(); c != node->children.rend(); ++c)
            pending.emplace_back(c->get(), nodePath + '\\' + (*c)->name);
    }
}

QByteArray serializeHive(Hive hive, const Node& root) {
    QString out = kHeader + "\r\n\r\n";
    // The hive's own section is written only when it holds values; the keys below it are written
    // either way.
    writeTree(out, HiveName(hive), root, {}, !root.values.empty());
    return out.toUtf8();
}

// One section of a .reg file: a key with the values to set or remove, or a key to remove.
struct Section {
    Hive hive;
    // The parts below the hive's name; empty for the hive's root.
    QStringList path;
    bool remove = false;
    std::vector<std::pair<QString, std::optional<Value>>> values; // nullopt: remove
};

struct ParsedFile {
    bool ok = false; // a header was found
    std::vector<Section> sections;
};

QString decodeText(const QByteArray& bytes) {
    // A byte order mark selects UTF-16 in the matching byte order, as in the version 5 files
    // regedit exports, and is cut off before decoding. Bytes without one go to the general text
    // decoder.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder dec(bytes.startsWith("\xff\xfe") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    return testo::Decodifica(bytes);
}

// Reads a quoted string starting at pos (on the opening quote); pos ends past the closing
// quote. False when the string is not closed.
bool readQuoted(const QString& line, qsizetype& pos, QString& out) {
    out.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash makes the next character literal, so an escaped quote does not end the
        // string. When the closing quote is missing, pos keeps its old value.
        if (c == u'\\' && i + 1 < line.size()) {
            out += line[++i];
        } else if (c == u'"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

std::optional<QByteArray> parseHex(const QString& text) {
    QByteArray out;
    // Empty parts are skipped, so a trailing comma does no harm and an empty list gives an empty
    // array. One bad part makes the whole list malformed.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const QString t = part.trimmed();
        const uint b = t.toUInt(&ok, 16);
        // The length test also refuses forms that toUInt would accept, such as "001" or "0x1".
        if (!ok || t.size() > 2 || b > 0xff)
            return std::nullopt;
        out += static_cast<char>(b);
    }
    return out;
}

QString stringFromBytes(const QByteArray& bytes, bool utf16) {
    QString s;
    if (utf16) {
        // Two bytes make one character, low byte first: 41 00 gives "A". An odd byte at the end is
        // ignored.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    } else {
        s = testo::DecodificaCp1252(bytes);
    }
    // One closing NUL is part of the stored form and not of the text; further ones stay in the
    // text.
    if (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

// Value data after "=": nullopt for a malformed one; an empty inner optional means removal.
std::optional<std::optional<Value>> parseData(const QString& data, bool unicodeFile) {
    const QString d = data.trimmed();
    // The two levels of optional keep two cases apart: for "-" the stored value gets removed, for
    // a malformed line the caller skips the line and the stored value stays.
    if (d == u"-")
        return std::optional<Value>{};
    Value v;
    if (d.startsWith(u'"')) {
        qsizetype pos = 0;
        // Text after the closing quote makes the entry malformed, rather than being dropped
        // silently.
        if (!readQuoted(d, pos, v.Text) || !d.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        v.Type = REG_SZ;
        return std::optional<Value>(v);
    }
    if (d.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = d.mid(6).trimmed();
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        // At most eight digits, read as hexadecimal: dword:10 gives 16.
        if (!ok || digits.size() > 8)
            return std::nullopt;
        v.Type = REG_DWORD;
        v.Number = n;
        return std::optional<Value>(v);
    }
    if (d.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        // Plain "hex:" means binary data. A type in brackets is read as hexadecimal, so hex(b) is
        // type 11.
        int type = REG_BINARY;
        qsizetype colon = d.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QString head = d.left(colon).mid(3).trimmed();
        if (!head.isEmpty()) {
            if (!head.startsWith(u'(') || !head.endsWith(u')'))
                return std::nullopt;
            bool ok = false;
            type = static_cast<int>(head.mid(1, head.size() - 2).toUInt(&ok, 16));
            if (!ok)
                return std::nullopt;
        }
        const auto bytes = parseHex(d.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        v.Type = type;
        // Strings and four-byte numbers go into their own fields, so that hex(4):10,00,00,00 gives
        // the number 16 just as dword:00000010 does.
        if (type == REG_SZ)
            v.Text = stringFromBytes(*bytes, unicodeFile);
        else if (type == REG_DWORD && bytes->size() == 4)
            v.Number = qFromLittleEndian<quint32>(bytes->constData());
        else
            v.Bytes = *bytes;
        return std::optional<Value>(v);
    }
    return std::nullopt;
}

// Lines of the file with hex continuations ("\\" at the end) joined, each continuation
// appended in place.
QStringList logicalLines(const QString& text) {
    QString t = text;
    // The pairs have to go first: replacing the single carriage returns before them would turn one
    // line end into two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList out;
    QString pending;
    bool continued = false;
    for (const QString& raw : t.split(u'\n')) {
        if (continued) {
            const QStringView part = QStringView(raw).trimmed();
            continued = part.endsWith(u'\\');
            pending += continued ? part.chopped(1) : part;
            if (!continued)
                out += std::exchange(pending, {});
            continue;
        }
        const QString right = raw.trimmed();
        const qsizetype eq = right.indexOf(u'=');
        // Only a hex value can continue on the next line; a comment or a section line that ends in
        // a backslash stands on its own.
        if (right.endsWith(u'\\') && eq > 0 && !right.startsWith(u'[') &&
            QStringView(right).mid(eq + 1).trimmed().startsWith(QLatin1String("hex"),
                                                                Qt::CaseInsensitive)) {
            pending = right.left(right.size() - 1);
            continued = true;
            continue;
        }
        out += raw;
    }
    // The text ended while a continuation was still expected: what was collected so far counts as
    // a line.
    if (continued)
        out += pending;
    return out;
}

// An import needs the header line, as regedit does; our own hive file is read without it,
// so a hand-edited file that lost it does not lose its keys at the next write.
ParsedFile parseReg(const QByteArray& bytes, bool requireHeader) {
    ParsedFile parsed;
    const QStringList lines = logicalLines(decodeText(bytes));
    // Tells how the bytes of a hex(1) string are read: as UTF-16 under the version 5 header or
    // with no header, as Windows-1252 under REGEDIT4.
    bool unicodeFile = true;
    Section* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!parsed.ok) {
            if (line.isEmpty())
                continue;
            // The first line that is not blank decides. Where no header is required and this line
            // is not one, it goes on below as ordinary content. A text with blank lines alone
            // leaves ok false.
            parsed.ok = line == kHeader || line == kHeader4 || !requireHeader;
            if (!parsed.ok)
                return parsed;
            if (line == kHeader || line == kHeader4) {
                unicodeFile = line == kHeader;
                continue;
            }
        }
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Cleared before the section is examined, so the values under a skipped or removed key
            // do not end up in the key before it.
            current = nullptr;
            QString path = line.mid(1, line.size() - 2);
            const bool remove = path.startsWith(u'-');
            if (remove)
                path.remove(0, 1);
            QStringList parts = splitPath(path);
            if (parts.isEmpty())
                continue;
            const auto hive = hiveFromName(parts.takeFirst());
            if (!hive)
                continue;
            if (parts.size() > kMaxDepth) {
                qWarning().noquote()
                    << QStringLiteral("Registro: ignorata una chiave di %1 livelli "
                                      "(al massimo %2): %3...")
                           .arg(parts.size())
                           .arg(kMaxDepth)
                           .arg(path.left(120));
                continue;
            }
            parsed.sections.push_back(Section{*hive, parts, remove, {}});
            // Taken after push_back, which may move the sections. The pointer stays good until the
            // next section line, where it is cleared before another section is added.
            if (!remove)
                current = &parsed.sections.back();
            continue;
        }
        if (!current)
            continue;
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else if (!line.startsWith(u'"') || !readQuoted(line, pos, name)) {
            continue;
        }
        const QString rest = line.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            continue;
        // Malformed data adds nothing, so that line leaves the stored value as it is. Entries keep
        // the file's order, and the last one for a name wins when they are applied.
        if (const auto data = parseData(rest.mid(1), unicodeFile))
            current->values.emplace_back(name, *data);
    }
    return parsed;
}

// True when something changed.
bool applySection(Node& root, const Section& s) {
    if (s.remove) {
        // A file cannot remove a whole hive, only keys below it.
        if (s.path.isEmpty())
            return false;
        Node* parent = find(&root, s.path.mid(0, s.path.size() - 1));
        // Removes the key with all its subkeys, where DeleteKey refuses a key that still has some.
        return parent && parent->removeChild(s.path.last());
    }
    // A key that did not exist counts as a change even when its section has no values, so empty
    // keys get stored too.
    bool changed = !find(&root, s.path);
    Node* node = findOrCreate(&root, s.path);
    for (const auto& [name, v] : s.values) {
        if (!validName(name))
            continue;
        // The call stands before the "|| changed": the other way round, the first change would
        // keep the remaining values from being applied.
        changed = (v ? node->setValue(name, *v) : node->removeValue(name)) || changed;
    }
    return changed;
}

// ---- hive files and their cache ---------------------------------------------------------

struct Stamp {
    // A missing file has the default stamp, so while it stays missing load sees no difference and
    // keeps using the empty tree.
    bool exists = false;
    dev_t dev = 0;
    // A write puts a new file in the old one's place, so the inode can show a replacement that
    // left size and modification time the same.
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st) {
    Stamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

Stamp stampOfPath(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

struct HiveCache {
    // Kept because the store folder comes from the environment at every call: a different path
    // makes the cached tree useless.
    QString path;
    Stamp stamp;
    bool valid = false;
    std::unique_ptr<Node> root = std::make_unique<Node>();
};

// Guards g_cache, g_loads and the trees within this process; between processes, the lock file
// taken in modify keeps writers apart. Pointers to nodes must not outlive the guard, since a
// reload frees the tree.
std::recursive_mutex g_mutex;
// Indexed by the number of the Hive value, so a further hive needs another place here and in the
// list importParsed goes through.
std::array<HiveCache, 3> g_cache;
quint64 g_loads = 0;

HiveCache& cacheOf(Hive hive) {
    return g_cache[static_cast<size_t>(hive)];
}

// Brings the cached tree in line with the file, parsing it only when it has changed since
// it was last read or written here.
Node& load(Hive hive) {
    HiveCache& c = cacheOf(hive);
    const QString path = HiveFilePath(hive);
    if (c.valid && c.path == path && stampOfPath(path) == c.stamp)
        return *c.root;
    // The entry is reset before the file is opened, so a missing file gives a valid empty hive
    // with the stamp of a missing file.
    c.path = path;
    c.valid = true;
    c.root = std::make_unique<Node>();
    c.stamp = {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return *c.root;
    struct stat st {};
    // The stamp comes from the open file and before reading. If another program replaces the file
    // meanwhile, the path's stamp differs from this one and the next call parses again.
    if (::fstat(f.handle(), &st) == 0)
        c.stamp = stampOf(st);
    const ParsedFile parsed = parseReg(f.readAll(), false);
    ++g_loads;
    // Sections are applied in file order, so a later one can add to or remove what an earlier one
    // made. Those that name another hive are ignored.
    for (const Section& s : parsed.sections)
        if (s.hive == hive)
            applySection(*c.root, s);
    return *c.root;
}

// Temporary copies ("<hive>.reg.XXXXXX") left by writers killed before they could rename
// them. Only a writer holding the hive's lock makes them, so under the lock all are stale.
void removeStaleTemporaries(const QString& hivePath) {
    const QFileInfo hiveFile(hivePath);
    QDir dir = hiveFile.absoluteDir();
    for (const QString& name :
         dir.entryList({hiveFile.fileName() + ".??????"}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Runs change(root) -> {code, changed} on the current contents of the hive, holding the
// file lock, and writes the hive back atomically when something changed.
template <class F> long modify(Hive hive, F&& change) {
    std::lock_guard guard(g_mutex);
    const QString folder = StoreFolder();
    if (!QDir().mkpath(folder))
        return ERROR_WRITE_FAULT;
    const QString path = HiveFilePath(hive);
    // The lock is a file of its own, because the hive file is replaced by another one at every
    // write.
    QLockFile lock(path + ".lock");
    // A write holds the lock for about a millisecond; a lock file older than this was left
    // by a writer killed before it could even record its process id.
    lock.setStaleLockTime(kStaleLockMs);
    // Waits up to ten seconds for another writer, then gives up with nothing changed.
    if (!lock.tryLock(kLockTimeoutMs))
        return ERROR_WRITE_FAULT;
    // Loading has to come after locking: a tree read earlier could lack what another program has
    // just written, and writing it back would undo that.
    Node& root = load(hive);
    // The function must report true whenever it touched the tree. After a false nothing is
    // written, and the cache would hold something the file does not. Its code goes back to the
    // caller, also for a refusal.
    const auto [code, changed] = change(root);
    if (!changed)
        return code;
    removeStaleTemporaries(path);
    HiveCache& c = cacheOf(hive);
    QSaveFile out(path);
    // QSaveFile writes to a temporary copy and commit renames it, so a reader finds either the old
    // contents or the new ones, and a failed write leaves the old file in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(serializeHive(hive, root)) < 0 ||
        !out.commit()) {
        c.valid = false; // memory is ahead of the file: read the file again next time
        return ERROR_WRITE_FAULT;
    }
    // Taken under the lock, so no other writer can have replaced the file meanwhile.
    c.stamp = stampOfPath(path);
    return code;
}

// The caller holds g_mutex. The result points into the cached tree and is good until the hive is
// loaded again or changed.
const Node* findKey(Hive hive, const QString& key) {
    return find(&load(hive), splitPath(key));
}

bool inside(const QStringList& path, const QStringList& under) {
    if (path.size() < under.size())
        return false;
    // Compared part by part, so "AB" does not count as inside "A". A key is inside itself, and an
    // empty list contains every path.
    for (qsizetype i = 0; i < under.size(); ++i)
        if (!sameName(path[i], under[i]))
            return false;
    return true;
}

bool importParsed(const ParsedFile& parsed, std::optional<Hive> onlyHive,
                  const QStringList& under) {
    if (!parsed.ok)
        return false;
    bool ok = true;
    for (Hive hive : {Hive::CurrentUser, Hive::ClassesRoot, Hive::LocalMachine}) {
        // The sections are gathered by hive, so that each hive is locked and written at most once,
        // however many sections the file has for it.
        std::vector<const Section*> mine;
        for (const Section& s : parsed.sections)
            if (s.hive == hive && (!onlyHive || (*onlyHive == hive && inside(s.path, under))))
                mine.push_back(&s);
        if (mine.empty())
            continue;
        const long rc = modify(hive, [&](Node& root) {
            bool changed = false;
            for (const Section* s : mine)
                changed = applySection(root, *s) || changed;
            return std::pair{ERROR_SUCCESS, changed};
        });
        // A hive that fails does not stop the others: they are still imported, and the result is
        // false.
        ok = ok && rc == ERROR_SUCCESS;
    }
    return ok;
}

bool importFile(const QString& filePath, std::optional<Hive> onlyHive, const QStringList& under) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return importParsed(parseReg(f.readAll(), true), onlyHive, under);
}

} // namespace

int StoredSize(const Value& value) {
    switch (value.Type) {
    case REG_SZ:
        // Counts UTF-16 units plus the closing NUL: "abc" gives 4.
        return static_cast<int>(value.Text.size()) + 1;
    case REG_DWORD:
        return 4;
    default:
        return static_cast<int>(value.Bytes.size());
    }
}

QString HiveName(Hive hive) {
    switch (hive) {
    case Hive::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case Hive::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case Hive::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    return {};
}

QString StoreFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is treated as if the variable were not set, so the store does not depend on
    // the current folder.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/velmora";
}

QString HiveFilePath(Hive hive) {
    return StoreFolder() + '/' + HiveName(hive) + ".reg";
}

quint64 HiveFileLoads() {
    std::lock_guard guard(g_mutex);
    // Counts the times a file was parsed; a read answered from the cache leaves the number as it
    // is.
    return g_loads;
}

bool KeyExists(Hive hive, const QString& key) {
    std::lock_guard guard(g_mutex);
    return findKey(hive, key) != nullptr;
}

long CreateKey(Hive hive, const QString& key) {
    const QStringList parts = splitPath(key);
    // The same depth limit as in the parser, which would skip a deeper key at the next load.
    if (!validName(key) || parts.size() > kMaxDepth)
        return ERROR_INVALID_PARAMETER;
    return modify(hive, [&](Node& root) {
        // Creating a key that is already there succeeds without writing the file.
        const bool missing = !find(&root, parts);
        findOrCreate(&root, parts);
        return std::pair{ERROR_SUCCESS, missing};
    });
}

long DeleteKey(Hive hive, const QString& key) {
    const QStringList parts = splitPath(key);
    if (parts.isEmpty())
        return ERROR_ACCESS_DENIED;
    return modify(hive, [&](Node& root) {
        Node* parent = find(&root, parts.mid(0, parts.size() - 1));
        const Node* node = parent ? parent->child(parts.last()) : nullptr;
        if (!node)
            return std::pair{ERROR_FILE_NOT_FOUND, false};
        // Keys below have to be deleted first; the key's own values go with it.
        if (!node->children.empty())
            return std::pair{ERROR_ACCESS_DENIED, false};
        parent->removeChild(parts.last());
        return std::pair{ERROR_SUCCESS, true};
    });
}

std::optional<Value> GetValue(Hive hive, const QString& key, const QString& name) {
    std::lock_guard guard(g_mutex);
    const Node* node = findKey(hive, key);
    const Value* v = node ? node->value(name) : nullptr;
    // Returns a copy, since the tree may be reloaded as soon as the guard is released.
    return v ? std::optional<Value>(*v) : std::nullopt;
}

long SetValue(Hive hive, const QString& key, const QString& name, const Value& value) {
    // Only the name needs the check: a text with line breaks is stored as bytes by valueLine.
    if (!validName(name))
        return ERROR_INVALID_PARAMETER;
    const QStringList parts = splitPath(key);
    return modify(hive, [&](Node& root) {
        Node* node = find(&root, parts);
        // The key must exist already, unlike in SaveSettings, which creates it.
        if (!node)
            return std::pair{ERROR_FILE_NOT_FOUND, false};
        return std::pair{ERROR_SUCCESS, node->setValue(name, value)};
    });
}

long DeleteValue(Hive hive, const QString& key, const QString& name) {
    const QStringList parts = splitPath(key);
    return modify(hive, [&](Node& root) {
        Node* node = find(&root, parts);
        // A missing key and a missing value give the same code.
        if (!node || !node->removeValue(name))
            return std::pair{ERROR_FILE_NOT_FOUND, false};
        return std::pair{ERROR_SUCCESS, true};
    });
}

QStringList SubKeys(Hive hive, const QString& key) {
    std::lock_guard guard(g_mutex);
    QStringList out;
    // An unknown key and a key without subkeys both give an empty list.
    if (const Node* node = findKey(hive, key))
        for (const auto& c : node->children)
            out += c->name;
    return out;
}

QStringList ValueNames(Hive hive, const QString& key) {
    std::lock_guard guard(g_mutex);
    QStringList out;
    if (const Node* node = findKey(hive, key))
        for (const auto& [name, v] : node->values)
            out += name;
    return out;
}

bool ExportKey(Hive hive, const QString& key, const QString& filePath,
               const QStringList& omitValues) {
    QString text;
    {
        // The guard covers building the text; the file is written after its release, so a slow
        // disk does not hold up other users of the store.
        std::lock_guard guard(g_mutex);
        const Node* node = findKey(hive, key);
        if (!node)
            return false;
        const QStringList parts = splitPath(key);
        QString path = HiveName(hive);
        // The path is spelled as the caller gave it, which may differ in letter case from the
        // stored names; names below it come from the tree.
        for (const QString& p : parts)
            path += '\\' + p;
        text = kHeader + "\r\n\r\n";
        writeTree(text, path, *node, omitValues);
    }
    QSaveFile out(filePath);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
}

bool ImportFile(const QString& filePath) {
    return importFile(filePath, std::nullopt, {});
}

bool ImportFile(const QString& filePath, Hive hive, const QString& underKey) {
    return importFile(filePath, hive, splitPath(underKey));
}

QString SettingsKey(const QString& app, const QString& section) {
    QString key = "Software\\" + app;
    if (!section.isEmpty())
        key += '\\' + section;
    return key;
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    const auto v = GetValue(Hive::CurrentUser, SettingsKey(app, section), key);
    if (!v)
        return defaultValue;
    switch (v->Type) {
    case REG_SZ:
        return v->Text;
    case REG_DWORD:
        // Numbers come back as decimal text, so a stored dword:00000010 is returned as "16". Types
        // other than text and number give the default.
        return QString::number(v->Number);
    default:
        return defaultValue;
    }
}

bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value) {
    return SaveSettings(app, section, {{key, value}});
}

bool SaveSettings(const QString& app, const QString& section,
                  const std::vector<std::pair<QString, QString>>& values) {
    if (!validName(section))
        return false;
    // All names are checked before the first change, so one bad name leaves the whole set
    // unwritten.
    for (const auto& kv : values)
        if (!validName(kv.first))
            return false;
    if (values.empty())
        return true;
    const QStringList parts = splitPath(SettingsKey(app, section));
    // One call to modify for the whole set: other programs see all the new values together, and
    // the file is written at most once.
    return modify(Hive::CurrentUser, [&](Node& root) {
               bool changed = !find(&root, parts);
               Node* node = findOrCreate(&root, parts);
               Value v;
               v.Type = REG_SZ;
               for (const auto& [key, value] : values) {
                   v.Text = value;
                   changed = node->setValue(key, v) || changed;
               }
               return std::pair{ERROR_SUCCESS, changed};
           }) == ERROR_SUCCESS;
}

} // namespace registry
