// The search window's query builder on what a user may type in its boxes. Whatever the
// texts, the query text is made only of the builder's own words, the table's quoted names
// and "?" markers: every typed value reaches the engine bound, never as SQL. The query then
// prepares in a plain engine with the same tables and runs on a real profile, or is refused
// with the conversion error the search window reports.
//
// Input: byte 0 picks the table, byte 1 the row limit and direction, byte 2 the order
// column; the rest is split at NUL bytes into criteria, each a column byte and the text.

#include "core/collezioni.h"
#include "platform/dao.h"
#include "search/elaborasql.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Ambiente {
    QTemporaryDir dir;
    dao::Database db;
    std::vector<dao::TableDef> tabelle;
    sqlite3* motore = nullptr;
};

// A table whose names hold every character that quoting must carry: quotes, brackets,
// blanks, a slash, a semicolon.
dao::TableDef tabellaStrana(const dao::Database& db) {
    dao::TableDef t = db.CreateTableDef(QStringLiteral("Strana \"x\"; [y] l'altra"));
    t.Append(t.CreateField(QStringLiteral("id"), dao::dbLong));
    t.Append(t.CreateField(QStringLiteral("testo \"a\" [b]"), dao::dbText, 50));
    t.Append(t.CreateField(QStringLiteral("note'; --"), dao::dbMemo));
    t.Append(t.CreateField(QStringLiteral("numero/intero"), dao::dbInteger));
    t.Append(t.CreateField(QStringLiteral("decimale?"), dao::dbDouble));
    t.Append(t.CreateField(QStringLiteral("età"), dao::dbByte));
    t.Append(t.CreateField(QStringLiteral("vero\"falso"), dao::dbBoolean));
    t.Append(t.CreateField(QStringLiteral("data_inserimento"), dao::dbDate));
    return t;
}

Ambiente& ambiente() {
    static Ambiente* a = [] {
        auto* n = new Ambiente;
        n->db = dao::DBEngine::CreateDatabase(n->dir.path() + "/ricerca.dat", {});
        for (int i = 1; i <= NumeroCollezioni; ++i)
            CreaTabellaCollezione(n->db, i, NomeCollezione(i));
        n->db.AppendTableDef(tabellaStrana(n->db));
        // The definitions as the engine reports them, as the search window reads them.
        n->tabelle = n->db.TableDefs();
        // The same tables in a plain engine, where only the query's shape is checked.
        sqlite3_open(":memory:", &n->motore);
        for (const dao::TableDef& t : n->tabelle) {
            QStringList colonne;
            for (const dao::FieldDef& f : t.Fields)
                colonne << dao::QuoteName(f.Name);
            const QByteArray sql = QStringLiteral("CREATE TABLE %1 (%2)")
                                       .arg(dao::QuoteName(t.Name), colonne.join(','))
                                       .toUtf8();
            if (sqlite3_exec(n->motore, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                __builtin_trap();
        }
        return n;
    }();
    return *a;
}

// The query with the table's quoted names taken out must be made of the builder's own
// words, signs and markers only. Returns how many "?" markers it holds, -1 for a foreign word.
qsizetype segnaposti(QString sql, const dao::TableDef& t) {
    QStringList nomi{dao::QuoteName(t.Name)};
    for (const dao::FieldDef& f : t.Fields)
        nomi << dao::QuoteName(f.Name);
    std::sort(nomi.begin(), nomi.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& n : std::as_const(nomi))
        sql.replace(n, QStringLiteral(" N "));
    static const QSet<QString> parole = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"),  QStringLiteral("WHERE"),
        QStringLiteral("AND"),    QStringLiteral("NOT"),   QStringLiteral("LIKE"),
        QStringLiteral("ORDER"),  QStringLiteral("BY"),    QStringLiteral("ASC"),
        QStringLiteral("DESC"),   QStringLiteral("LIMIT"), QStringLiteral("N"),
        QStringLiteral("*"),      QStringLiteral("("),     QStringLiteral(")"),
        QStringLiteral("<"),      QStringLiteral(">"),     QStringLiteral("<="),
        QStringLiteral(">="),     QStringLiteral("="),     QStringLiteral("?")};
    sql.replace(QLatin1Char('('), QStringLiteral(" ( "))
        .replace(QLatin1Char(')'), QStringLiteral(" ) "));
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    qsizetype n = 0;
    for (const QString& p : sql.split(spazi, Qt::SkipEmptyParts)) {
        if (!parole.contains(p)) {
            std::fprintf(stderr, "foreign word in the query: [%s]\n", qPrintable(p));
            return -1;
        }
        n += p == QLatin1String("?") ? 1 : 0;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    Ambiente& a = ambiente();
    const dao::TableDef& tabella = a.tabelle[data[0] % a.tabelle.size()];
    RichiestaRicerca richiesta;
    richiesta.tutti = (data[1] & 1) != 0;
    richiesta.discendente = (data[1] & 2) != 0;
    richiesta.primi = data[1] >> 2; // 0..63, and so also below the list's 1
    const size_t nCampi = tabella.Fields.size();
    if (data[2] % (nCampi + 1) < nCampi)
        richiesta.ordina = tabella.Fields[data[2] % (nCampi + 1)].Name;
    const QByteArray resto(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    for (const QByteArray& pezzo : resto.split('\0')) {
        if (pezzo.isEmpty())
            continue;
        // The window has one box per column from the second; any column is tried here.
        const QString colonna = tabella.Fields[uint8_t(pezzo[0]) % nCampi].Name;
        richiesta.criteri.emplace_back(colonna, QString::fromUtf8(pezzo.mid(1)));
    }

    const SqlParametrico q = ElaboraSql(tabella, richiesta);
    // Every marker binds one value, and nothing else of the texts is in the query.
    if (segnaposti(q.sql, tabella) != q.valori.size())
        __builtin_trap();

    // The plain engine takes the text as it is, with exactly as many parameters.
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = q.sql.toUtf8();
    if (sqlite3_prepare_v2(a.motore, utf8.constData(), int(utf8.size()), &st, nullptr) !=
            SQLITE_OK ||
        sqlite3_bind_parameter_count(st) != q.valori.size()) {
        std::fprintf(stderr, "%s\n%s\n", utf8.constData(), sqlite3_errmsg(a.motore));
        __builtin_trap();
    }
    sqlite3_finalize(st);

    // The profile runs it, or refuses a value that is not of its column's kind.
    try {
        auto rs = EseguiRicerca(a.db, q);
        if (!q.valido())
            __builtin_trap();
        while (!rs->EOF())
            rs->MoveNext();
    } catch (const dao::DaoError& e) {
        if (q.valido() || e.Number() != dao::err::TypeConversion) {
            std::fprintf(stderr, "%d %s\n", e.Number(), e.what());
            __builtin_trap();
        }
    }
    return 0;
}
