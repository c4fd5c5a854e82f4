// Values of the record storage: conversions between program values and stored forms,
// the text collation, Jet's LIKE, and the column declarations that enforce the types.

#include "platform/dao_p.h"

#include <QDateTime>

#include <cmath>

namespace dao::detail {

namespace {

// An empty range counts as ASCII, so collate can pass the zero-length tail of the shorter text
// along with the tail of the longer one.
bool isAscii(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] & 0x80)
            return false;
    return true;
}

inline unsigned char asciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Expects text already in normalization form D. A composed "é" is a single letter and would pass
// through whole, while its decomposed form is "e" plus a nonspacing mark, of which only the "e" is
// kept.
QString withoutMarks(const QString& decomposed) {
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out;
}

// QString::compare promises only the sign of its result, not its size; this brings it to exactly
// -1, 0 or 1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// The engine's callback for the column collation, given UTF-8 lengths in bytes and no terminator.
// It walks bytes while both texts are ASCII and hands over to compareText at the first non-ASCII
// byte, so both paths must give the same order. An index built with this collation keeps that
// order on disk; changing the order here or in compareText would make such an index wrong until it
// is rebuilt.
int collate(void*, int la, const void* a, int lb, const void* b) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const int n = std::min(la, lb);
    // Most decisions fall here without building a QString. "Abc" against "abD" is settled at the
    // third byte, where "c" sorts before "d", whatever follows.
    for (int i = 0; i < n; ++i) {
        if ((pa[i] | pb[i]) & 0x80)
            return compareText(QString::fromUtf8(reinterpret_cast<const char*>(a), la),
                               QString::fromUtf8(reinterpret_cast<const char*>(b), lb));
        const unsigned char ca = asciiLower(pa[i]);
        const unsigned char cb = asciiLower(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (la == lb)
        return 0;
    // A longer tail of combining marks compares like any other tail: after the shorter.
    if (!isAscii(pa + n, la - n) || !isAscii(pb + n, lb - n))
        return compareText(QString::fromUtf8(reinterpret_cast<const char*>(a), la),
                           QString::fromUtf8(reinterpret_cast<const char*>(b), lb));
    return la < lb ? -1 : 1;
}

// Jet's LIKE: "*" any run, "?" one character, "#" one digit, "[...]" a set ("!" negates,
// "a-z" ranges); letters compare without regard to case.
struct LikePattern {
    enum Kind { Literal, One, Digit, Star, Set };
    struct Token {
        explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
        Kind kind;
        char32_t ch;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    std::vector<Token> tokens;

    // Pattern and text both pass through here, so they meet in the same case and the same
    // composition. Form C turns "e" plus a combining accent into one code point, which a single
    // "?" can then match. For pure ASCII, lower case equals case folding, so the costlier steps
    // are skipped.
    static QString prepare(const QString& s) {
        bool ascii = true;
        for (const QChar c : s)
            if (c.unicode() > 0x7f) {
                ascii = false;
                break;
            }
        return ascii ? s.toLower() : s.normalized(QString::NormalizationForm_C).toCaseFolded();
    }

    // Compiles the pattern into tokens once, by code point, so a surrogate pair is one character.
    // An escape of 0 means there is none. Characters without a special meaning here become
    // literals, including SQL's usual "%" and "_".
    LikePattern(const QString& pattern, char32_t escape) {
        const QList<uint> p = prepare(pattern).toUcs4();
        for (qsizetype i = 0; i < p.size(); ++i) {
            const char32_t c = p[i];
            // Tested before the wildcards so that an escaped "*" becomes a literal. An escape at
            // the very end has nothing to protect and is read as an ordinary pattern character.
            if (escape && c == escape && i + 1 < p.size()) {
                tokens.emplace_back(Literal, p[++i]);
            } else if (c == '*') {
                // Runs of stars collapse into one token: "a**b" compiles to the same tokens as
                // "a*b".
                if (tokens.empty() || tokens.back().kind != Star)
                    tokens.emplace_back(Star);
            } else if (c == '?') {
                tokens.emplace_back(One);
            } else if (c == '#') {
                tokens.emplace_back(Digit);
            } else if (c == '[' && p.indexOf(']', i + 2) > i) {
                // The search starts two places after "[", so a "]" directly behind the bracket is
                // a member of the set: "[]]" matches "]". A "[" with no closing bracket from there
                // on ends up as a literal in the last branch.
                const qsizetype close = p.indexOf(']', i + 2);
                Token t(Set);
                qsizetype j = i + 1;
                // "!" negates only if something follows it inside the brackets; "[!]" is a set
                // that holds just "!".
                if (p[j] == '!' && j + 1 < close) {
                    t.negated = true;
                    ++j;
                }
                for (; j < close; ++j) {
                    // A hyphen makes a range only between two members. In "[a-]" nothing stands
                    // after it, so "a" and "-" are both stored as ranges of one character.
                    if (j + 2 < close && p[j + 1] == '-') {
                        t.ranges.emplace_back(p[j], p[j + 2]);
                        j += 2;
                    } else {
                        t.ranges.emplace_back(p[j], p[j]);
                    }
                }
                tokens.push_back(std::move(t));
                i = close;
            } else {
                tokens.emplace_back(Literal, c);
            }
        }
    }

    static bool matchesOne(const Token& t, char32_t c) {
        switch (t.kind) {
        case Literal:
            return t.ch == c;
        case One:
            return true;
        case Digit:
            return c >= '0' && c <= '9';
        case Set: {
            bool in = false;
            for (const auto& [lo, hi] : t.ranges)
                if (c >= lo && c <= hi) {
                    in = true;
                    break;
                }
            // A negated set still consumes one character: "[!a]" matches "b" but not an empty
            // text.
            return in != t.negated;
        }
        case Star:
            break;
        }
        return false;
    }

    // Greedy matching that remembers only the latest star. For "a*bc" on "abbc", the star first
    // takes nothing, "b" matches, then "c" fails on the second "b"; the star grows by one
    // character and "bc" matches the rest. Going back to earlier stars is unnecessary, since the
    // latest one can absorb whatever they could. There is no recursion, so the worst case is text
    // length times pattern length.
    bool matches(const QString& text) const {
        const QList<uint> s = prepare(text).toUcs4();
        const qsizetype n = s.size();
        const qsizetype m = static_cast<qsizetype>(tokens.size());
        qsizetype si = 0, ti = 0, starTi = -1, starSi = 0;
        while (si < n) {
            if (ti < m && tokens[ti].kind != Star && matchesOne(tokens[ti], s[si])) {
                ++ti;
                ++si;
            } else if (ti < m && tokens[ti].kind == Star) {
                starTi = ti++;
                starSi = si;
            } else if (starTi >= 0) {
                // Retries from the token after the star, with the star taking one character more.
                // This branch also serves when the tokens have run out but text is left.
                ti = starTi + 1;
                si = ++starSi;
            } else {
                return false;
            }
        }
        // With the text used up, the remaining tokens may only be a star, which matches nothing
        // here; any other token still needs a character.
        while (ti < m && tokens[ti].kind == Star)
            ++ti;
        return ti == m;
    }
};

QString valueText(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// SQLite turns "X LIKE Y" into like(Y, X), so argument 0 is the pattern and argument 1 the text. A
// NULL on either side gives NULL, as SQL comparisons do.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = valueText(argv[2]).toUcs4();
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // The compiled pattern is kept as auxiliary data of argument 0, so a constant pattern is
    // compiled once and reused for the following rows.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new LikePattern(valueText(argv[0]), escape);
        // Ownership passes to the engine with this call. It may run the deleter at once, so the
        // old pointer must not be used afterwards and is fetched again.
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<LikePattern*>(p); });
        // The engine may have dropped it already when the pattern is not a constant.
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            const LikePattern once(valueText(argv[0]), escape);
            sqlite3_result_int(ctx, once.matches(valueText(argv[1])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, pattern->matches(valueText(argv[1])) ? 1 : 0);
}

int typeOf(const QVariant& v) {
    return v.metaType().id();
}

// Bool is left out on purpose: callers handle it separately because true has to become -1, not 1.
bool isIntegral(int t) {
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Byte arrays count as text here, so the number and date readers parse their characters.
bool isText(int t) {
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

bool isDateLike(int t) {
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// A number held as an exact integer or a double, as the engine's conversion sees it.
struct Number {
    // Tells which of the two fields holds the value. Whole numbers stay in i because a double is
    // exact only up to 2^53.
    bool integral = true;
    qint64 i = 0;
    double d = 0;
    double asDouble() const { return integral ? static_cast<double>(i) : d; }
};

QString columnSubject(const FieldDef& f) {
    return f.Name;
}

// Reads a number from a text: blanks around it allowed, "." as the decimal point.
bool parseNumber(const QString& text, Number& out) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    // The integer reading comes first to keep long digit strings exact. "12.5", "1e3" and digits
    // beyond 64 bits fail it and are read as doubles. A text for infinity can still get through as
    // a double, so callers that need a finite value test for it themselves.
    const qint64 i = s.toLongLong(&ok);
    if (ok) {
        out = {true, i, 0};
        return true;
    }
    const double d = s.toDouble(&ok);
    if (!ok || std::isnan(d))
        return false;
    out = {false, 0, d};
    return true;
}

// Whole numbers, doubles, booleans (-1/0) and numeric texts; false for anything else.
bool toNumber(const QVariant& v, Number& out) {
    const int t = typeOf(v);
    if (t == QMetaType::Bool) {
        out = {true, v.toBool() ? -1 : 0, 0};
        return true;
    }
    if (t == QMetaType::ULongLong || t == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        // Values from 2^63 upwards would turn negative as qint64, so they go on as doubles,
        // rounded but with the right size and sign.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            out = {false, 0, static_cast<double>(u)};
            return true;
        }
        out = {true, static_cast<qint64>(u), 0};
        return true;
    }
    if (isIntegral(t)) {
        out = {true, v.toLongLong(), 0};
        return true;
    }
    if (t == QMetaType::Double || t == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isnan(d))
            return false;
        out = {false, 0, d};
        return true;
    }
    if (isText(t))
        return parseNumber(v.toString(), out);
    return false;
}

// Day 0 is 1899-12-30, and the limits span the years 100 to 9999. The fraction is the time of day
// and counts forward even for negative numbers: -1.25 gives day -1, 1899-12-29, at 06:00, not
// 18:00 of the day before.
bool fromOleDate(double v, QDate& d, QTime& t) {
    if (!std::isfinite(v) || v < -657434.0 || v > 2958465.99999)
        return false;
    const double whole = std::trunc(v);
    const double frac = std::fabs(v - whole);
    d = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    const int secs = static_cast<int>(std::llround(frac * 86400.0));
    // A fraction just under one day can round to 86400 seconds. QTime::addSecs would wrap that to
    // 00:00:00 of the same day, so it is held at the last second instead.
    t = secs >= 86400 ? QTime(23, 59, 59) : QTime(0, 0).addSecs(secs);
    return true;
}

// A date from the program's value: QDateTime, QDate, QTime, a date number or a text in
// the stored or ISO form.
bool toDateParts(const QVariant& v, QDate& d, QTime& t) {
    const int type = typeOf(v);
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        d = dt.date();
        t = dt.time();
    } else if (type == QMetaType::QDate) {
        d = v.toDate();
        t = QTime(0, 0);
    } else if (type == QMetaType::QTime) {
        // A bare time lies on day 0 of the date numbers, so it equals the fraction alone: 0.5 and
        // QTime(12, 0) give the same parts.
        d = QDate(1899, 12, 30);
        t = v.toTime();
    } else if (isText(type)) {
        const QString s = v.toString().trimmed();
        // The stored form is tried first, then an ISO date-time, then an ISO date at midnight.
        // Texts take only this route; the text "36526" is not read as a date number, while the
        // number 36526 is 2000-01-01.
        QDateTime dt = dateFromText(s);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid()) {
            const QDate only = QDate::fromString(s, Qt::ISODate);
            if (only.isValid())
                dt = QDateTime(only, QTime(0, 0));
        }
        if (!dt.isValid())
            return false;
        d = dt.date();
        t = dt.time();
    } else {
        Number n;
        if (!toNumber(v, n) || !fromOleDate(n.asDouble(), d, t))
            return false;
    }
    // This applies to every source, so a text with the year 0050 is refused just like a date
    // number that is out of range.
    if (!d.isValid() || !t.isValid() || d.year() < 100 || d.year() > 9999)
        return false;
    // The stored form has whole seconds. Dropping the milliseconds here makes a criterion equal to
    // the value that was stored from the same input.
    t = QTime(t.hour(), t.minute(), t.second());
    return true;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 becomes "0.3". fromStored uses the same
// format for doubles it finds in text columns.
QString numberText(const Number& n) {
    return n.integral ? QString::number(n.i) : QString::number(n.d, 'g', 15);
}

// Text of a program value for a Text or Memo column.
bool toTextValue(const QVariant& v, QString& out) {
    const int t = typeOf(v);
    if (t == QMetaType::QString || t == QMetaType::QChar) {
        out = v.toString();
        return true;
    }
    if (t == QMetaType::QByteArray) {
        out = QString::fromUtf8(v.toByteArray());
        return true;
    }
    if (t == QMetaType::Bool) {
        out = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    }
    // Dates take the stored form and not Qt's own text, so a date written to a text column can be
    // read back by dateFromText.
    if (isDateLike(t)) {
        QDate d;
        QTime tm;
        if (!toDateParts(v, d, tm))
            return false;
        out = dateToText(d, tm);
        return true;
    }
    Number n;
    if (isIntegral(t) || t == QMetaType::Double || t == QMetaType::Float) {
        if (!toNumber(v, n))
            return false;
        out = numberText(n);
        return true;
    }
    if (v.canConvert<QString>()) {
        out = v.toString();
        return true;
    }
    return false;
}

// Counts code points, not UTF-16 units: a character outside the basic plane is two units but one
// character. The SQL checks count the same way, so a text that fits here fits there.
qsizetype characterCount(const QString& s) {
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate())
            --n;
    return n;
}

// The one source of the integer limits for toStored, checkFunction and the SQL checks. Any type
// other than byte and integer gets the 32-bit range.
void rangeFor(int type, qint64& lo, qint64& hi) {
    switch (type) {
    case dbByte:
        lo = 0;
        hi = 255;
        break;
    case dbInteger:
        lo = -32768;
        hi = 32767;
        break;
    default:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        break;
    }
}

// Programs get a plain int whenever the value fits. A larger number found in the file comes back
// as 64 bits instead of being cut.
QVariant intVariant(qint64 v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(static_cast<int>(v));
    return QVariant(static_cast<qlonglong>(v));
}

// Files made before the columns' checks were plain SQL call this from them: the rule of a
// column for a value written by SQL, as the engine error it breaks (0 when
// none). The value is seen before the column's affinity applies, so texts that the
// affinity turns into numbers are taken as those numbers.
void checkFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_int(argv[1]);
    const int size = sqlite3_value_int(argv[2]);
    const bool zeroLength = sqlite3_value_int(argv[3]) != 0;
    int result = 0;
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong: {
        // Numeric affinity is tried on texts only: "12" is then an integer, while "12x" stays text
        // and fails the conversion.
        const int numeric = kind == SQLITE_TEXT ? sqlite3_value_numeric_type(v) : kind;
        qint64 n = 0;
        if (numeric == SQLITE_INTEGER) {
            n = sqlite3_value_int64(v);
        } else if (numeric == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            // Fractions are refused here, whereas toStored rounds them. The 9e18 bound lies below
            // 2^63, which keeps the following cast within range.
            if (d != std::trunc(d) || std::fabs(d) > 9e18) {
                result = err::TypeConversion;
                break;
            }
            n = static_cast<qint64>(d);
        } else {
            result = err::TypeConversion;
            break;
        }
        if (type == dbBoolean) {
            // Only the two stored forms pass. A 1 written by SQL is refused, although toStored
            // would turn a program's 1 into -1.
            result = (n == 0 || n == -1) ? 0 : err::TypeConversion;
        } else {
            qint64 lo = 0, hi = 0;
            rangeFor(type, lo, hi);
            result = (n < lo || n > hi) ? err::NumericOverflow : 0;
        }
        break;
    }
    case dbDouble: {
        const int numeric = kind == SQLITE_TEXT ? sqlite3_value_numeric_type(v) : kind;
        result = (numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT) ? 0 : err::TypeConversion;
        break;
    }
    case dbDate: {
        // Parts only: a local date-time would consult the time zone for every row.
        QDate d;
        QTime t;
        result =
            kind == SQLITE_TEXT && datePartsFromText(valueText(v), d, t) ? 0 : err::TypeConversion;
        break;
    }
    case dbText:
    case dbMemo: {
        if (kind == SQLITE_BLOB) {
            result = err::TypeConversion;
            break;
        }
        // The text must be fetched before its byte count, because fetching may convert the value
        // and change its length.
        const auto* p = sqlite3_value_text(v);
        const int bytes = sqlite3_value_bytes(v);
        int chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
        // counts as one character.
        for (int i = 0; i < bytes; ++i)
            chars += (p[i] & 0xc0) != 0x80 ? 1 : 0;
        if (type == dbText && chars > size)
            result = err::FieldTooSmall;
        else if (chars == 0 && !zeroLength)
            result = err::ZeroLengthNotAllowed;
        break;
    }
    default:
        break;
    }
    sqlite3_result_int(ctx, result);
}

} // namespace

// Compares in two levels: first the case-folded letters without accents, then, on a tie, with
// them. This gives "e" < "é" < "f". The result is 0 only for texts that differ in nothing but case
// or composition, such as "É" and "é".
int compareText(const QString& a, const QString& b) {
    const QString da = a.normalized(QString::NormalizationForm_D).toCaseFolded();
    const QString db = b.normalized(QString::NormalizationForm_D).toCaseFolded();
    const int primary = withoutMarks(da).compare(withoutMarks(db));
    if (primary != 0)
        return sign(primary);
    return sign(da.compare(db));
}

// Has to run on a connection before statements that sort or compare text columns, since their
// declarations name this collation and SQLite looks it up per connection.
void registerFunctions(sqlite3* db) {
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collate, nullptr);
    sqlite3_create_function_v2(db, kCheckFunction, 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               checkFunction, nullptr, nullptr, nullptr);
    // Replaces the built-in LIKE in both forms: two arguments for the plain operator, three when
    // ESCAPE is given.
    for (int args : {2, 3})
        sqlite3_create_function_v2(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   likeFunction, nullptr, nullptr, nullptr);
}

// A variant that has a type but was never given a value counts as null too, not only one without a
// type.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Fixed width with the largest unit first, so for years 0 to 9999 the order of the texts is the
// order of the dates and SQL can compare them directly.
QString dateToText(const QDate& d, const QTime& t) {
    // Written by hand: every date stored passes here.
    char buf[20];
    // Fills the digits from right to left with leading zeros: put(5, 7, 2) writes "07" at
    // positions 5 and 6.
    auto put = [&](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            buf[i] = static_cast<char>('0' + value % 10);
    };
    const int year = d.year();
    // Such years do not fit the four digits of the buffer, so they take the formatted route.
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, d.month(), d.day(),
                                 t.hour(), t.minute(), t.second());
    put(0, year, 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return QString::fromLatin1(buf, 19);
}

// The outputs are overwritten even when the result is false, so callers must test the result
// before using them.
bool datePartsFromText(const QString& s, QDate& d, QTime& t) {
    // "yyyy-MM-dd HH:mm:ss", read by hand: every row of a date column passes here.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' ||
        s[16] != ':')
        return false;
    // A wrong character only clears the flag and reading goes on. All six calls share that flag
    // and none sets it again, so the order in which the arguments are evaluated does not matter.
    auto num = [&](int from, int len, bool& ok) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = s[i];
            if (c < '0' || c > '9')
                ok = false;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    bool ok = true;
    d = QDate(num(0, 4, ok), num(5, 2, ok), num(8, 2, ok));
    t = QTime(num(11, 2, ok), num(14, 2, ok), num(17, 2, ok));
    // QDate and QTime check the ranges: "2023-02-30 00:00:00" has the right shape but no such day
    // and is refused.
    return ok && d.isValid() && t.isValid();
}

QDateTime dateFromText(const QString& s) {
    QDate d;
    QTime t;
    if (!datePartsFromText(s, d, t))
        return {};
    return QDateTime(d, t);
}

// The strict way in, for writing. The typed branches yield qint64, double or QString, the types
// storedEqual and fromStored tell apart, and raise an error naming the column when the value
// breaks its rule. Null becomes an invalid variant; whether the column may be empty is not decided
// here.
QVariant toStored(const FieldDef& f, const QVariant& v) {
    if (isNull(v))
        return {};
    const int t = typeOf(v);
    switch (f.Type) {
    case dbBoolean: {
        // Only these words are special. Other texts must be numbers: "5" is stored as -1 and "0"
        // as 0, while "maybe" raises.
        if (isText(t)) {
            const QString s = v.toString().trimmed().toLower();
            if (s == u"true" || s == u"yes" || s == u"on")
                return QVariant(qint64(-1));
            if (s == u"false" || s == u"no" || s == u"off")
                return QVariant(qint64(0));
        }
        Number n;
        if (!toNumber(v, n))
            raise(err::TypeConversion, columnSubject(f));
        return QVariant(qint64(n.asDouble() != 0 ? -1 : 0));
    }
    case dbByte:
    case dbInteger:
    case dbLong: {
        Number n;
        if (!toNumber(v, n))
            raise(err::TypeConversion, columnSubject(f));
        qint64 lo = 0, hi = 0;
        rangeFor(f.Type, lo, hi);
        if (!n.integral) {
            // The engine rounds to the nearest whole number, an exact half to the even one.
            const double r = std::nearbyint(n.d);
            // The range is tested after rounding: for a byte, 255.4 becomes 255 and fits, 255.5
            // becomes 256 and overflows. Infinity fails the test as well.
            if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi)))
                raise(err::NumericOverflow, columnSubject(f));
            return QVariant(static_cast<qint64>(r));
        }
        if (n.i < lo || n.i > hi)
            raise(err::NumericOverflow, columnSubject(f));
        return QVariant(n.i);
    }
    case dbDouble: {
        Number n;
        if (!toNumber(v, n))
            raise(err::TypeConversion, columnSubject(f));
        const double d = n.asDouble();
        if (!std::isfinite(d))
            raise(err::NumericOverflow, columnSubject(f));
        return QVariant(d);
    }
    case dbDate: {
        QDate d;
        QTime tm;
        if (!toDateParts(v, d, tm))
            raise(err::TypeConversion, columnSubject(f));
        return QVariant(dateToText(d, tm));
    }
    case dbText:
    case dbMemo: {
        QString s;
        if (!toTextValue(v, s))
            raise(err::TypeConversion, columnSubject(f));
        // The effective size is used because a Size of 0 stands for the default, not for no room
        // at all. Memo texts have no limit.
        if (f.Type == dbText && characterCount(s) > effectiveSize(f))
            raise(err::FieldTooSmall, columnSubject(f));
        if (s.isEmpty() && !f.AllowZeroLength)
            raise(err::ZeroLengthNotAllowed, columnSubject(f));
        return QVariant(s);
    }
    default:
        return toParameter(v);
    }
}

// The lenient counterpart of toStored, for values that are only compared. It neither rounds nor
// checks ranges or sizes: 2.5 against a whole-number column stays 2.5 and equals no row, where
// rounding would wrongly find 2.
QVariant toCriterion(const FieldDef& f, const QVariant& v) {
    if (isNull(v))
        return {};
    switch (f.Type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbDouble: {
        if (f.Type == dbBoolean) {
            // Booleans do need the stored form, because a criterion of 1 would never equal the
            // stored -1. The column error is replaced by the mismatch error that the other types
            // raise.
            try {
                return toStored(f, v);
            } catch (const DaoError&) {
                raise(err::CriteriaTypeMismatch);
            }
        }
        Number n;
        if (!toNumber(v, n))
            raise(err::CriteriaTypeMismatch);
        return n.integral ? QVariant(n.i) : QVariant(n.d);
    }
    case dbDate: {
        QDate d;
        QTime tm;
        if (!toDateParts(v, d, tm))
            raise(err::CriteriaTypeMismatch);
        return QVariant(dateToText(d, tm));
    }
    case dbText:
    case dbMemo: {
        QString s;
        if (!toTextValue(v, s))
            raise(err::CriteriaTypeMismatch);
        return QVariant(s);
    }
    default:
        return toParameter(v);
    }
}

// SQLite lets a column hold values of another type, so each branch looks at what was really found.
// A value that does not suit the column's type is returned as it is instead of raising, which
// keeps odd rows readable.
QVariant fromStored(const FieldDef& f, const QVariant& stored) {
    if (!stored.isValid())
        return {};
    const int t = typeOf(stored);
    const bool number = t == QMetaType::LongLong || t == QMetaType::Double;
    switch (f.Type) {
    case dbBoolean:
        // Any nonzero number reads as true, so rows holding 1 instead of -1 work too.
        if (number)
            return QVariant(stored.toDouble() != 0);
        break;
    case dbByte:
    case dbInteger:
    case dbLong:
        if (t == QMetaType::LongLong)
            return intVariant(stored.toLongLong());
        if (t == QMetaType::Double) {
            const double d = stored.toDouble();
            // Stays below 2^63 so the cast is defined; larger and non-finite values are returned
            // as doubles.
            if (std::fabs(d) < 9.2e18)
                return intVariant(static_cast<qint64>(std::nearbyint(d)));
            return QVariant(d);
        }
        break;
    case dbDouble:
        if (number)
            return QVariant(stored.toDouble());
        break;
    case dbDate:
        if (t == QMetaType::QString) {
            const QDateTime dt = dateFromText(stored.toString());
            if (dt.isValid())
                return QVariant(dt);
        } else if (number) {
            // Dates stored as day numbers are understood as well as the text form.
            QDate d;
            QTime tm;
            if (fromOleDate(stored.toDouble(), d, tm))
                return QVariant(QDateTime(d, tm));
        }
        break;
    case dbText:
    case dbMemo:
        if (t == QMetaType::LongLong)
            return QVariant(QString::number(stored.toLongLong()));
        if (t == QMetaType::Double)
            return QVariant(QString::number(stored.toDouble(), 'g', 15));
        break;
    default:
        if (t == QMetaType::LongLong)
            return intVariant(stored.toLongLong());
        break;
    }
    return stored;
}

// Binds a value when no column type is at hand. It follows the stored conventions, with true as -1
// and dates in text form, so that comparisons in SQL meet the rows toStored has written.
QVariant toParameter(const QVariant& v) {
    if (isNull(v))
        return {};
    const int t = typeOf(v);
    if (t == QMetaType::Bool)
        return QVariant(qint64(v.toBool() ? -1 : 0));
    if (t == QMetaType::ULongLong || t == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QVariant(static_cast<double>(u));
        return QVariant(static_cast<qint64>(u));
    }
    if (isIntegral(t))
        return QVariant(v.toLongLong());
    if (t == QMetaType::Double || t == QMetaType::Float)
        return QVariant(v.toDouble());
    if (isDateLike(t)) {
        QDate d;
        QTime tm;
        if (toDateParts(v, d, tm))
            return QVariant(dateToText(d, tm));
        return {};
    }
    // Stays a byte array here, whereas toTextValue decodes it as UTF-8 for a text column.
    if (t == QMetaType::QByteArray)
        return v;
    return QVariant(v.toString());
}

// Works on stored forms, not on raw program values. Two missing values are equal here, unlike NULL
// in SQL, and values of different kinds are unequal: the number 1 is not the text "1".
bool storedEqual(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    const int ta = typeOf(a);
    const int tb = typeOf(b);
    const bool na = ta == QMetaType::LongLong || ta == QMetaType::Double;
    const bool nb = tb == QMetaType::LongLong || tb == QMetaType::Double;
    if (na && nb) {
        // Two whole numbers are compared as such, since 9007199254740992 and 9007199254740993
        // become the same double.
        if (ta == QMetaType::LongLong && tb == QMetaType::LongLong)
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    // Uses the order of the column collation, so "ABC" equals "abc" and a change of case alone is
    // not seen as a difference.
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return compareText(a.toString(), b.toString()) == 0;
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return false;
}

int effectiveSize(const FieldDef& f) {
    if (f.Type == dbText)
        return f.Size > 0 ? f.Size : dbDefaultTextSize;
    return f.Size;
}

// Reads back what columnDeclaration writes and also accepts the type names of other tools. The
// first matching branch wins, so the order matters: "TINYINT" and "SMALLINT" must come before the
// general "INT" test, and "DATETIME TEXT" must meet the date test before the text test.
FieldDef fieldFromDeclaration(const QString& name, const QString& decl, bool integerKey) {
    FieldDef f;
    f.Name = name;
    // The declared type says nothing about empty texts, so they are allowed here.
    f.AllowZeroLength = true;
    const QString d = decl.trimmed().toUpper();
    // Gives 0 when there are no parentheses or no plain number between them, which the text branch
    // takes as no size given.
    auto sizeIn = [&]() {
        const qsizetype open = d.indexOf('(');
        const qsizetype close = d.indexOf(')', open + 1);
        if (open < 0 || close < 0)
            return 0;
        return d.mid(open + 1, close - open - 1).trimmed().toInt();
    };
    // SQLite makes a key column an alias of the row id only when its type is exactly INTEGER. A
    // key declared INT falls through to a plain dbLong without the counter attribute.
    if (integerKey && d == u"INTEGER") {
        f.Type = dbLong;
        f.Attributes = dbAutoIncrField;
    } else if (d.contains(u"BOOL") || d.startsWith(u"BIT") || d.startsWith(u"YESNO")) {
        f.Type = dbBoolean;
    } else if (d.startsWith(u"TINYINT") || d.startsWith(u"BYTE")) {
        f.Type = dbByte;
    } else if (d.startsWith(u"SMALLINT") || d.startsWith(u"SHORT")) {
        f.Type = dbInteger;
    } else if (d.contains(u"DATE") || d.contains(u"TIME")) {
        f.Type = dbDate;
    } else if (d.contains(u"INT") || d == u"LONG" || d.startsWith(u"COUNTER")) {
        f.Type = dbLong;
    } else if (d.contains(u"REAL") || d.contains(u"FLOA") || d.contains(u"DOUB") ||
               d.contains(u"NUM") || d.contains(u"DEC") || d.contains(u"CURRENCY") ||
               d.contains(u"MONEY")) {
        f.Type = dbDouble;
    } else if (d.contains(u"CHAR") || d.contains(u"TEXT") || d.contains(u"STRING")) {
        const int size = sizeIn();
        // A bare "TEXT" is a memo, "TEXT(30)" a text of 30 characters, and a bare "VARCHAR" a text
        // of the default size.
        if (d.startsWith(u"LONGTEXT") || d.contains(u"MEMO") || size > dbDefaultTextSize ||
            (size == 0 && d.startsWith(u"TEXT"))) {
            f.Type = dbMemo;
        } else {
            f.Type = dbText;
            f.Size = size > 0 ? size : dbDefaultTextSize;
        }
    } else {
        f.Type = dbMemo;
    }
    return f;
}

// Builds one column of a CREATE TABLE statement. The type word serves twice: SQLite derives the
// affinity from it, and fieldFromDeclaration recovers the field type from it, so a new word must
// suit both.
QString columnDeclaration(const FieldDef& f, bool rowidCounter) {
    const QString q = QuoteName(f.Name);
    if (rowidCounter)
        return q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    // The checks are plain SQL, so any SQLite tool can write rows that keep the rules. They
    // see the value as written, before the column's affinity turns number texts into
    // numbers, so such texts are taken as the numbers they will become. A text column's
    // checks never compare the value itself, which would need its collation.
    const QString type = QStringLiteral("typeof(%1)").arg(q);
    // A text of digits with at most one point and one leading sign, blanks around.
    const QString unsigned_ = QStringLiteral("ltrim(trim(%1), '+-')").arg(q);
    // Within this method the name hides the numberText function. The length difference counts the
    // leading signs that were stripped: "-12" loses one and passes, "--12" loses two and fails.
    // "1.2.3" fails the two-point test, and "1e3" fails because of the letter.
    const QString numberText =
        QStringLiteral("(%1 = 'text' AND %2 GLOB '*[0-9]*' AND NOT %2 GLOB '*[^0-9.]*' AND NOT "
                       "%2 GLOB '*.*.*' AND length(trim(%3)) - length(%2) <= 1)")
            .arg(type, unsigned_, q);
    // The two casts agree only without a fraction: "5.0" gives 5.0 and 5 and passes, "5.5" gives
    // 5.5 and 5 and fails.
    const QString wholeNumber =
        QStringLiteral("(%1 IN ('integer', 'real') AND %2 = CAST(%2 AS INTEGER)) OR (%3 AND "
                       "CAST(%2 AS REAL) = CAST(%2 AS INTEGER))")
            .arg(type, q, numberText);
    QString out = q;
    std::vector<std::pair<int, QString>> checks;
    switch (f.Type) {
    case dbBoolean:
        out += " BIT";
        // The parentheses around the first part are needed because it has an OR at its top level,
        // and AND binds tighter in SQL.
        checks.emplace_back(
            err::TypeConversion,
            QStringLiteral("(%1) AND CAST(%2 AS INTEGER) IN (0, -1)").arg(wholeNumber, q));
        break;
    case dbByte:
    case dbInteger:
    case dbLong: {
        out += f.Type == dbByte ? " TINYINT" : f.Type == dbInteger ? " SMALLINT" : " INTEGER";
        qint64 lo = 0, hi = 0;
        rangeFor(f.Type, lo, hi);
        checks.emplace_back(err::TypeConversion, wholeNumber);
        // A text such as 'abc' casts to 0 and passes this check, which leaves the type check alone
        // to report it.
        checks.emplace_back(
            err::NumericOverflow,
            QStringLiteral("CAST(%1 AS INTEGER) BETWEEN %2 AND %3").arg(q).arg(lo).arg(hi));
        break;
    }
    case dbDouble:
        out += " DOUBLE";
        checks.emplace_back(err::TypeConversion, type + " IN ('integer', 'real') OR " + numberText);
        break;
    case dbDate:
        // The stored form "yyyy-MM-dd HH:mm:ss" of a real date is what the engine's date
        // arithmetic gives back for it (a day past the month's end moves on).
        out += " DATETIME TEXT";
        // IS matters here: datetime gives NULL for a text it cannot read, and a CHECK that yields
        // NULL passes, so "=" would let such texts in. For "2023-02-30 00:00:00" the result is a
        // day in March, which differs from the input. The year 0000 is excluded because SQLite
        // knows it and QDate does not.
        checks.emplace_back(err::TypeConversion,
                            QStringLiteral("%1 = 'text' AND datetime(%2, '+0 seconds') IS %2 AND "
                                           "substr(%2, 1, 4) <> '0000'")
                                .arg(type, q));
        break;
    case dbText:
    case dbMemo:
        out += f.Type == dbText ? QStringLiteral(" VARCHAR(%1)").arg(effectiveSize(f))
                                : QStringLiteral(" LONGTEXT");
        out += QStringLiteral(" COLLATE ") + kCollation;
        checks.emplace_back(err::TypeConversion, type + " <> 'blob'");
        // A blob passes the size check so that the error reported for it is the type conversion,
        // not the size.
        if (f.Type == dbText)
            checks.emplace_back(err::FieldTooSmall,
                                QStringLiteral("%1 = 'blob' OR length(%2) <= %3")
                                    .arg(type, q)
                                    .arg(effectiveSize(f)));
        // The length is taken in bytes because SQLite's length() of a text stops at the first NUL
        // character, and a text that begins with one would look empty.
        if (!f.AllowZeroLength)
            checks.emplace_back(
                err::ZeroLengthNotAllowed,
                QStringLiteral("%1 <> 'text' OR length(CAST(%2 AS BLOB)) > 0").arg(type, q));
        break;
    default:
        raise(err::InvalidFieldType, f.Name);
    }
    // One named check per error: the engine reports the failing check by its name, which
    // starts with the error number.
    for (const auto& [e, condition] : checks)
        out += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR %3)")
                   .arg(QuoteName(QString::number(e) + ' ' + f.Name), q, condition);
    return out;
}

} // namespace dao::detail
