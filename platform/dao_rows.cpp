// The rows of recordsets by position: a table's row ids, read a window at a time around the
// positions in use, and a query's rows, read from its statement as they are first needed.

#include "platform/dao_p.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace dao {

using namespace detail;

namespace {

// Row ids read in one go, and how many such windows a row list keeps (a recordset and its
// clones each walking their own part of the table).
constexpr qint64 kWindowIds = 512;
constexpr size_t kWindowsKept = 4;
// How often a row list looks whether another connection changed the file.
constexpr qint64 kCheckEveryMs = 1000;
constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

qint64 after(qint64 id) {
    return id == kHighest ? id : id + 1;
}

template <typename T> void eraseOne(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

namespace detail {

qint64 coarseMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// Stream

Stream::Stream(Connection& c, sqlite3_stmt* s, int columns) : rows(columns), m_conn(&c), m_stmt(s) {
    c.streams.push_back(this);
}

Stream::~Stream() {
    detach();
}

void Stream::detach() {
    if (!m_stmt)
        return;
    eraseOne(m_conn->streams, this);
    m_conn->finalize(m_stmt);
    m_stmt = nullptr;
}

void Stream::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        rows.append(m_stmt);
        return;
    }
    if (rc != SQLITE_DONE) {
        try {
            m_conn->fail(rc);
        } catch (const DaoError& e) {
            m_error = e.Number();
            m_errorText = e.Description();
        }
    }
    detach();
}

bool Stream::reach(qint64 index) {
    if (index < 0)
        return false;
    while (qint64(rows.size()) <= index && m_stmt)
        step();
    if (qint64(rows.size()) > index)
        return true;
    if (m_error != 0)
        throw DaoError(m_error, m_errorText);
    return false;
}

void Stream::readAll() {
    reach(kHighest);
}

// ---------------------------------------------------------------------------------------
// Keyset

Keyset::~Keyset() {
    if (m_conn)
        eraseOne(m_conn->keysets, this);
}

void Keyset::openTable(Connection& c, const QString& storedName, const QString& counter,
                       bool indexed) {
    m_table = storedName;
    m_counter = counter;
    const QString table = QuoteName(storedName);
    const QString k = counter.isEmpty() ? QStringLiteral("rowid") : QuoteName(counter);
    // Ranges of ids are read from the narrow index: the table's own pages hold whole rows.
    const QString from =
        indexed ? table + QStringLiteral(" INDEXED BY ") + QuoteName(orderIndexName(storedName))
                : table;
    m_forwardSql =
        QStringLiteral(
            "SELECT %1 FROM %2 WHERE %1 > ?1 AND %1 <= ?2 ORDER BY %1 LIMIT ?3 OFFSET ?4")
            .arg(k, from);
    m_backwardSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 <= ?1 ORDER BY %1 DESC LIMIT ?2 OFFSET ?3")
            .arg(k, from);
    m_countSql = QStringLiteral("SELECT count(*) FROM %2 WHERE %1 >= ?1 AND %1 < ?2").arg(k, from);
    m_allSql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 <= ?1 ORDER BY %1").arg(k, from);
    m_presentSql = QStringLiteral("SELECT 1 FROM %2 WHERE %1 = ?1").arg(k, table);
    // The count (often just made for the collection's own count) and the highest id must
    // describe the same rows: nobody may have committed in between.
    m_dataVersion = c.dataVersion();
    m_total = c.countRows(storedName);
    {
        Stmt s(c, QStringLiteral("SELECT (SELECT max(%2) FROM %1), (SELECT min(%2) FROM %1)")
                      .arg(table, k));
        s.step();
        m_high = s.int64(0);
        m_low = s.int64(1);
    }
    if (c.dataVersion() != m_dataVersion) {
        Stmt s(c, QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT max(%2) FROM %1), "
                                 "(SELECT min(%2) FROM %1)")
                      .arg(table, k));
        s.step();
        m_total = s.int64(0);
        m_high = s.int64(1);
        m_low = s.int64(2);
        m_dataVersion = c.dataVersion();
    }
    m_checkedAtMs = coarseMs();
    m_conn = &c;
    c.keysets.push_back(this);
}

qint64 Keyset::count() {
    if (stream) {
        stream->readAll();
        return qint64(stream->rows.size());
    }
    sync();
    return windowed() ? m_total : qint64(keys.size());
}

bool Keyset::has(qint64 index) {
    if (stream)
        return stream->reach(index);
    return index >= 0 && index < count();
}

void Keyset::sync() {
    if (!windowed())
        return;
    const qint64 now = coarseMs();
    if (now - m_checkedAtMs < kCheckEveryMs)
        return;
    m_checkedAtMs = now;
    qint64 version = 0;
    {
        Stmt s(*m_conn, QStringLiteral("PRAGMA data_version"));
        s.step();
        version = s.int64(0);
    }
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    // Another connection wrote. Rows changed or added after the highest id leave the list
    // as it is; rows deleted take their place out of it.
    m_windows.clear();
    if (countBetween(kLowest, after(m_high)) != m_total)
        materialize();
}

qint64 Keyset::countBetween(qint64 from, qint64 to) {
    Stmt s(*m_conn, m_countSql);
    s.bindStored(1, QVariant(from));
    s.bindStored(2, QVariant(to));
    s.step();
    return s.int64(0);
}

std::vector<qint64> Keyset::read(bool forward, qint64 from, qint64 skip, qint64 limit) {
    std::vector<qint64> ids;
    ids.reserve(size_t(limit));
    Stmt s(*m_conn, forward ? m_forwardSql : m_backwardSql);
    int at = 1;
    s.bindStored(at++, QVariant(from));
    if (forward)
        s.bindStored(at++, QVariant(m_high));
    s.bindStored(at++, QVariant(limit));
    s.bindStored(at++, QVariant(skip));
    while (s.step())
        ids.push_back(s.int64(0));
    return ids;
}

void Keyset::keep(qint64 first, std::vector<qint64> ids) {
    Window w{first, std::move(ids), ++m_clock};
    if (m_windows.size() < kWindowsKept) {
        m_windows.push_back(std::move(w));
        return;
    }
    auto oldest =
        std::min_element(m_windows.begin(), m_windows.end(),
                         [](const Window& a, const Window& b) { return a.used < b.used; });
    *oldest = std::move(w);
}

qint64 Keyset::at(qint64 index) {
    if (stream)
        return index;
    sync();
    if (!windowed()) {
        if (index < 0 || index >= qint64(keys.size()))
            raise(err::RecordDeleted);
        return keys[size_t(index)];
    }
    if (index < 0 || index >= m_total)
        raise(err::RecordDeleted);
    for (Window& w : m_windows)
        if (index >= w.first && index < w.first + qint64(w.ids.size())) {
            w.used = ++m_clock;
            return w.ids[size_t(index - w.first)];
        }
    // Read on from the nearest known place: either end, or the edge of a window.
    bool forward = true;
    qint64 from = kLowest; // forward: ids after it; backward: ids up to it
    qint64 distance = index + 1;
    if (m_total - index < distance) {
        distance = m_total - index;
        forward = false;
        from = m_high;
    }
    for (const Window& w : m_windows) {
        if (w.ids.empty())
            continue;
        const qint64 last = w.first + qint64(w.ids.size()) - 1;
        if (index > last && index - last < distance) {
            distance = index - last;
            forward = true;
            from = w.ids.back();
        } else if (index < w.first && w.first - index < distance) {
            distance = w.first - index;
            forward = false;
            from = w.ids.front() - 1;
        }
    }
    std::vector<qint64> ids = read(forward, from, distance - 1, kWindowIds);
    const qint64 expected = std::min(kWindowIds, forward ? m_total - index : index + 1);
    if (qint64(ids.size()) != expected) {
        // Rows deleted by another connection since the last look: the list is read whole.
        materialize();
        return at(index);
    }
    if (!forward)
        std::reverse(ids.begin(), ids.end());
    const qint64 first = forward ? index : index - qint64(ids.size()) + 1;
    const qint64 id = ids[size_t(index - first)];
    keep(first, std::move(ids));
    return id;
}

qint64 Keyset::rankOf(qint64 key, bool& present) {
    // Rows before the key, counted from the nearest known place (guessed by the ids, which
    // are near enough to positions).
    qint64 rank = 0;
    qint64 distance = kHighest;
    enum { Start, End, After, Before } how = Start;
    const Window* near = nullptr;
    if (key >= m_low)
        distance = key - m_low;
    if (m_high - key < distance) {
        distance = m_high - key;
        how = End;
    }
    for (const Window& w : m_windows) {
        if (w.ids.empty())
            continue;
        if (key > w.ids.back() && key - w.ids.back() < distance) {
            distance = key - w.ids.back();
            how = After;
            near = &w;
        } else if (key < w.ids.front() && w.ids.front() - key < distance) {
            distance = w.ids.front() - key;
            how = Before;
            near = &w;
        }
    }
    switch (how) {
    case Start:
        rank = countBetween(kLowest, key);
        break;
    case End:
        rank = m_total - countBetween(key, after(m_high));
        break;
    case After:
        rank = near->first + qint64(near->ids.size()) + countBetween(after(near->ids.back()), key);
        break;
    case Before:
        rank = near->first - countBetween(key, near->ids.front());
        break;
    }
    {
        Stmt s(*m_conn, m_presentSql);
        s.bindStored(1, QVariant(key));
        present = s.step();
    }
    // The rows from the key on, for the moves that usually follow.
    std::vector<qint64> ids = read(true, key == kLowest ? key : key - 1, 0, kWindowIds);
    if (!ids.empty() && rank + qint64(ids.size()) <= m_total)
        keep(rank, std::move(ids));
    return rank;
}

qint64 Keyset::find(qint64 key, qint64 hint) {
    if (stream) {
        if (stream->reach(key))
            return key;
        return -qint64(stream->rows.size()) - 1;
    }
    sync();
    if (!windowed()) {
        if (hint >= 0 && hint < qint64(keys.size()) && keys[size_t(hint)] == key)
            return hint;
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        const qint64 pos = it - keys.begin();
        if (it != keys.end() && *it == key)
            return pos;
        return -pos - 1;
    }
    for (const Window& w : m_windows)
        if (hint >= w.first && hint < w.first + qint64(w.ids.size()) &&
            w.ids[size_t(hint - w.first)] == key)
            return hint;
    for (Window& w : m_windows)
        if (!w.ids.empty() && key >= w.ids.front() && key <= w.ids.back()) {
            w.used = ++m_clock;
            const auto it = std::lower_bound(w.ids.begin(), w.ids.end(), key);
            const qint64 pos = w.first + (it - w.ids.begin());
            return *it == key ? pos : -pos - 1;
        }
    if (key > m_high)
        return -m_total - 1;
    bool present = false;
    const qint64 rank = rankOf(key, present);
    return present ? rank : -rank - 1;
}

void Keyset::add(qint64 key) {
    if (!windowed()) {
        if (keys.empty() || keys.back() < key) {
            keys.push_back(key);
            return;
        }
        // A row id used again after a rollback: keep the list ordered and free of repeats.
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it == keys.end() || *it != key)
            keys.insert(it, key);
        return;
    }
    if (key > m_high) {
        // Added rows join the end; a window that reaches the end takes them on.
        for (Window& w : m_windows)
            if (w.first + qint64(w.ids.size()) == m_total && qint64(w.ids.size()) < 4 * kWindowIds)
                w.ids.push_back(key);
        m_high = key;
    } else {
        // An id below the highest, used again: the positions after it move on.
        m_windows.clear();
    }
    ++m_total;
}

void Keyset::remove(qint64 key, qint64 index) {
    if (!windowed()) {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it != keys.end() && *it == key)
            keys.erase(it);
        return;
    }
    --m_total;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        Window& w = *it;
        const qint64 end = w.first + qint64(w.ids.size());
        bool drop = false;
        if (index >= w.first && index < end) {
            if (w.ids[size_t(index - w.first)] == key)
                w.ids.erase(w.ids.begin() + (index - w.first));
            else
                drop = true;
        } else if (w.first > index) {
            --w.first;
        }
        if (drop || w.ids.empty())
            it = m_windows.erase(it);
        else
            ++it;
    }
}

void Keyset::materialize() {
    if (!windowed())
        return;
    std::vector<qint64> all;
    all.reserve(size_t(std::max<qint64>(m_total, 0)));
    {
        Stmt s(*m_conn, m_allSql);
        s.bindStored(1, QVariant(m_high));
        while (s.step())
            all.push_back(s.int64(0));
    }
    keys = std::move(all);
    m_whole = true;
    m_windows.clear();
    eraseOne(m_conn->keysets, this);
    m_conn = nullptr;
}

bool Keyset::touchedBy(const std::vector<Write>& writes) const {
    for (const Write& w : writes) {
        if (w.table.compare(m_table, Qt::CaseInsensitive) != 0)
            continue;
        if (w.action != SQLITE_UPDATE)
            return true; // rows added, deleted, or the table dropped or renamed
        // A changed row id moves the row.
        for (const QString& id :
             {m_counter, QStringLiteral("rowid"), QStringLiteral("oid"), QStringLiteral("_rowid_")})
            if (!id.isEmpty() && w.column.compare(id, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace dao
