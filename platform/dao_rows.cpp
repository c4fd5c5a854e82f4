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
// IdRuns

bool IdRuns::contains(qint64 id) const {
    bool present = false;
    rank(id, present);
    return present;
}

qint64 IdRuns::at(qint64 offset) const {
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                                     [](qint64 o, const Run& r) { return o < r.first; });
    const Run& r = *(it - 1);
    return r.lo + (offset - r.first);
}

qint64 IdRuns::rank(qint64 id, bool& present) const {
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), id,
                                     [](const Run& r, qint64 i) { return r.hi < i; });
    present = it != m_runs.end() && it->lo <= id;
    if (it == m_runs.end())
        return m_size;
    return it->first + (present ? id - it->lo : 0);
}

void IdRuns::insert(qint64 lo, qint64 hi) {
    if (!m_runs.empty() && lo > m_runs.back().hi) {
        // Ids added in ascending order: the last run grows, or a new one follows it.
        Run& last = m_runs.back();
        if (lo == after(last.hi))
            last.hi = hi;
        else
            m_runs.push_back({lo, hi, m_size});
        m_size += hi - lo + 1;
        return;
    }
    // The runs that overlap or touch [lo, hi] become one.
    auto first = std::lower_bound(m_runs.begin(), m_runs.end(), lo,
                                  [](const Run& r, qint64 i) { return after(r.hi) < i; });
    auto last = first;
    while (last != m_runs.end() && last->lo <= after(hi)) {
        lo = std::min(lo, last->lo);
        hi = std::max(hi, last->hi);
        ++last;
    }
    const size_t at = size_t(first - m_runs.begin());
    first = m_runs.erase(first, last);
    m_runs.insert(first, Run{lo, hi, 0});
    renumber(at);
}

void IdRuns::insert(const IdRuns& other) {
    for (const Run& r : other.m_runs)
        insert(r.lo, r.hi);
}

void IdRuns::erase(qint64 id) {
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), id,
                                     [](const Run& r, qint64 i) { return r.hi < i; });
    if (it == m_runs.end() || it->lo > id)
        return;
    const size_t at = size_t(it - m_runs.begin());
    if (it->lo == it->hi) {
        m_runs.erase(it);
    } else if (id == it->lo) {
        ++it->lo;
    } else if (id == it->hi) {
        --it->hi;
    } else {
        const Run upper{id + 1, it->hi, 0};
        it->hi = id - 1;
        m_runs.insert(it + 1, upper);
    }
    renumber(at);
}

void IdRuns::clear() {
    m_runs.clear();
    m_size = 0;
}

void IdRuns::renumber(size_t from) {
    qint64 n =
        from == 0 ? 0 : m_runs[from - 1].first + (m_runs[from - 1].hi - m_runs[from - 1].lo + 1);
    for (size_t i = from; i < m_runs.size(); ++i) {
        m_runs[i].first = n;
        n += m_runs[i].hi - m_runs[i].lo + 1;
    }
    m_size = n;
}

// ---------------------------------------------------------------------------------------
// Keyset

Keyset::~Keyset() {
    if (m_conn)
        eraseOne(m_conn->keysets, this);
}

void Keyset::enlist(Connection& c) {
    m_conn = &c;
    c.keysets.push_back(this);
}

void Keyset::openDynaset(Connection& c, const QString& storedName, std::shared_ptr<Stream> ids) {
    m_table = storedName;
    stream = std::move(ids);
    enlist(c);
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
    m_rangeSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ?1 AND %1 <= ?2 ORDER BY %1").arg(k, from);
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
    enlist(c);
}

qint64 Keyset::count() {
    if (stream) {
        stream->readAll();
        return qint64(stream->rows.size());
    }
    sync();
    return windowed() ? m_total + m_added.size() : qint64(keys.size());
}

void Keyset::lookNow() {
    if (!windowed())
        return;
    m_checkedAtMs = coarseMs();
    if (m_conn->dataVersion() != m_dataVersion)
        throw Changed{};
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
    if (m_conn->dataVersion() != m_dataVersion)
        throw Changed{};
}

void Keyset::resync(bool whole) {
    if (!windowed())
        return;
    if (whole) {
        materialize();
        return;
    }
    // Another connection committed. Rows it added after the highest id stay out of the list;
    // rows it deleted leave it, and the positions after them move up.
    for (;;) {
        const qint64 version = m_conn->dataVersion();
        m_windows.clear();
        m_total = countBetween(kLowest, after(m_high));
        bool lost = false; // rows this recordset added, deleted by that connection
        for (const IdRuns::Run& r : m_added.runs())
            lost = lost || countBetween(r.lo, after(r.hi)) != r.hi - r.lo + 1;
        if (m_conn->dataVersion() != version)
            continue; // committed again meanwhile
        if (lost) {
            materialize();
            return;
        }
        m_dataVersion = version;
        m_checkedAtMs = coarseMs();
        return;
    }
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
    qint64 version = 0;
    {
        Stmt s(*m_conn, forward ? m_forwardSql : m_backwardSql);
        int at = 1;
        s.bindStored(at++, QVariant(from));
        if (forward)
            s.bindStored(at++, QVariant(m_high));
        s.bindStored(at++, QVariant(limit));
        s.bindStored(at++, QVariant(skip));
        while (s.step()) {
            // Asked while the read holds the file: the version of the rows it reads, without
            // a lock of its own.
            if (ids.empty())
                version = m_conn->dataVersion();
            ids.push_back(s.int64(0));
        }
    }
    if (ids.empty())
        version = m_conn->dataVersion();
    // These rows and the counts before them describe the same file only if nobody
    // committed since the count: the version moves with every commit this connection sees.
    if (version != m_dataVersion)
        throw Changed{};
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
    if (index < 0 || index >= m_total + m_added.size())
        raise(err::RecordDeleted);
    if (index >= m_total)
        return m_added.at(index - m_total);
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
        // The file holds other rows than the count says, though nobody committed since:
        // the list is read whole.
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
    if (key > m_high) {
        bool present = false;
        const qint64 pos = m_total + m_added.rank(key, present);
        return present ? pos : -pos - 1;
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
    bool present = false;
    const qint64 rank = rankOf(key, present);
    return present ? rank : -rank - 1;
}

void Keyset::add(qint64 key) {
    // The recordset's own row: an id that a rollback took back is its row's now.
    m_gone.erase(key);
    if (!windowed()) {
        if (keys.empty() || keys.back() < key) {
            keys.push_back(key);
            return;
        }
        // A row id used again: keep the list ordered and free of repeats.
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it == keys.end() || *it != key)
            keys.insert(it, key);
        return;
    }
    if (key > m_high) {
        // Added rows join the end, after the rows read from the file; rows that others
        // added meanwhile stay out.
        m_added.insert(key);
        return;
    }
    // An id below the highest, used again: the file holds it, and the positions after it
    // move on.
    m_windows.clear();
    ++m_total;
}

void Keyset::remove(qint64 key, qint64 index) {
    if (!windowed()) {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        if (it != keys.end() && *it == key)
            keys.erase(it);
        return;
    }
    if (key > m_high) {
        m_added.erase(key);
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
    all.reserve(size_t(std::max<qint64>(m_total + m_added.size(), 0)));
    auto readRange = [&](qint64 lo, qint64 hi) {
        Stmt s(*m_conn, m_rangeSql);
        s.bindStored(1, QVariant(lo));
        s.bindStored(2, QVariant(hi));
        while (s.step())
            all.push_back(s.int64(0));
    };
    readRange(kLowest, m_high);
    for (const IdRuns::Run& r : m_added.runs())
        readRange(r.lo, r.hi);
    keys = std::move(all);
    m_whole = true;
    m_windows.clear();
    m_added.clear();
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
