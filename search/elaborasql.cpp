#include "search/elaborasql.h"

#include "core/collezioni.h"
#include "entry/conversioni.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// What one value text stands for: every value from `primo` up to `ultimo` (included or
// not). A number stands for itself; a date typed without a time for its whole day.
struct Estremi {
    QVariant primo;
    QVariant ultimo;
    bool ultimoIncluso = true;
    bool ok = false;
};

// The comparison a date or number text asks for, with its value texts.
struct Confronto {
    enum Tipo { Intervallo, Minore, Maggiore, Uguale } tipo = Uguale;
    QString da;
    QString a; // upper bound of an interval
};

Confronto leggiConfronto(const QString& testo) {
    Confronto c;
    const qsizetype tra = testo.indexOf(QLatin1String("<>"));
    if (tra >= 0) {
        c.tipo = Confronto::Intervallo;
        c.da = testo.left(tra);
        c.a = testo.mid(tra + 2);
    } else if (testo.contains('<')) {
        c.tipo = Confronto::Minore;
        c.da = testo.mid(1);
    } else if (testo.contains('>')) {
        c.tipo = Confronto::Maggiore;
        c.da = testo.mid(1);
    } else {
        c.da = testo.startsWith('=') ? testo.mid(1) : testo;
    }
    c.da = c.da.trimmed();
    c.a = c.a.trimmed();
    return c;
}

// A number as the query language writes it: optional sign, digits, "." as the decimal
// point, whatever the user's regional settings.
Estremi numero(const QString& testo) {
    static const QRegularExpression forma(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!forma.match(testo).hasMatch())
        return {};
    bool ok = false;
    QVariant v = testo.toLongLong(&ok);
    if (!ok) {
        const double d = testo.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return {};
        v = d;
    }
    return {v, v, true, true};
}

// A date in the user's day, month and year order; dates compare as calendar days.
Estremi giorno(const QString& testo) {
    const std::optional<QDateTime> d = DataDaTesto(testo);
    if (!d)
        return {};
    const QDateTime dopo = d->time() == QTime(0, 0) ? d->addDays(1) : d->addSecs(1);
    // Past the last day a date can hold, the bound's stored text ("10000-…") would sort
    // before every date: the day's last second, included, ends it instead.
    if (dopo.date().year() > 9999)
        return {*d, dopo.addSecs(-1), true, true};
    return {*d, dopo, false, true};
}

QString col(const QString& colonna) {
    return dao::QuoteName(colonna);
}

SqlParametrico nonValido(const QString& testo) {
    SqlParametrico s;
    s.errore = testo.isEmpty() ? QStringLiteral("valore mancante") : testo;
    return s;
}

// The comparison grammar shared by dates and numbers: "a<>b" (both ends included, typed
// either way round), "<v", ">v", "=v" or "v".
SqlParametrico confronta(const QString& colonna, const QString& testo,
                         Estremi (*leggi)(const QString&)) {
    const Confronto c = leggiConfronto(testo);
    Estremi da = leggi(c.da);
    if (!da.ok)
        return nonValido(c.da);
    Estremi a = da;
    if (c.tipo == Confronto::Intervallo) {
        a = leggi(c.a);
        if (!a.ok)
            return nonValido(c.a);
        if (QVariant::compare(a.primo, da.primo) == QPartialOrdering::Less)
            std::swap(a, da);
    }
    const QString n = col(colonna);
    const QString finoA = a.ultimoIncluso ? QStringLiteral(" <= ?") : QStringLiteral(" < ?");
    SqlParametrico s;
    switch (c.tipo) {
    case Confronto::Intervallo:
    case Confronto::Uguale:
        s.sql = QStringLiteral("(%1 >= ? AND %1%2)").arg(n, finoA);
        s.valori = {da.primo, a.ultimo};
        break;
    case Confronto::Minore:
        s.sql = n + QStringLiteral(" < ?");
        s.valori = {da.primo};
        break;
    case Confronto::Maggiore:
        s.sql = n + (da.ultimoIncluso ? QStringLiteral(" > ?") : QStringLiteral(" >= ?"));
        s.valori = {da.ultimo};
        break;
    }
    return s;
}

} // namespace

SqlParametrico ElaboraRigaDate(const QString& colonna, const QString& testo) {
    return confronta(colonna, testo, giorno);
}

SqlParametrico ElaboraRigaBoolean(const QString& colonna, const QString& testo) {
    SqlParametrico s;
    s.sql = col(colonna) + QStringLiteral(" = ?");
    s.valori = {testo.toLower() == QLatin1String("false") ? 0 : -1};
    return s;
}

SqlParametrico ElaboraRigaNumero(const QString& colonna, const QString& testo) {
    return confronta(colonna, testo, numero);
}

SqlParametrico ElaboraRigaNumeroPreciso(const QString& colonna, const QString& testo,
                                        const QString& tabella) {
    int indice = 0;
    for (int i : {int(colCanzoni), int(colFilm), int(colVideoGiochi)})
        if (tabella.compare(NomeCollezione(i), Qt::CaseInsensitive) == 0)
            indice = i;
    // A byte column without genre words (the address book's age) holds plain numbers.
    if (indice == 0)
        return ElaboraRigaNumero(colonna, testo);
    const QStringList& parole = ElencoGeneri(indice);
    const QString parola = testo.toLower();
    qsizetype numero = parole.size() + 1; // held by no record: selects nothing
    for (qsizetype i = 0; i < parole.size(); ++i)
        if (parole[i] == parola) {
            numero = i;
            break;
        }
    SqlParametrico s;
    s.sql = col(colonna) + QStringLiteral(" = ?");
    s.valori = {int(numero)};
    return s;
}

SqlParametrico ElaboraRigaText(const QString& colonna, const QString& testo) {
    QStringList presenti, assenti;
    for (const QString& pezzo : testo.split(' ')) {
        const QString parola = pezzo.trimmed();
        // A word made of a sign alone, or a sign after one character, asks for nothing;
        // neither does the empty word of a double blank.
        if (parola.isEmpty() || parola == QLatin1String("+") || parola == QLatin1String("-"))
            continue;
        if (parola.size() == 2 && (parola[1] == '+' || parola[1] == '-'))
            continue;
        if (parola.startsWith('+'))
            presenti << parola.mid(1);
        else if (parola.startsWith('-'))
            assenti << parola.mid(1);
        else
            presenti << parola;
    }
    const QString n = col(colonna);
    QStringList condizioni;
    SqlParametrico s;
    for (const QString& p : std::as_const(presenti)) {
        condizioni << n + QStringLiteral(" LIKE ?");
        s.valori << QStringLiteral("*%1*").arg(p);
    }
    for (const QString& p : std::as_const(assenti)) {
        condizioni << QStringLiteral("NOT (") + n + QStringLiteral(" LIKE ?)");
        s.valori << QStringLiteral("*%1*").arg(p);
    }
    s.sql = condizioni.join(QLatin1String(" AND "));
    return s;
}

SqlParametrico ElaboraSql(const dao::TableDef& tabella, const RichiestaRicerca& richiesta) {
    SqlParametrico q;
    QStringList condizioni;
    for (const auto& [colonna, testoGrezzo] : richiesta.criteri) {
        const QString testo = testoGrezzo.trimmed();
        const int i = tabella.FieldIndex(colonna);
        if (testo.isEmpty() || i < 0)
            continue;
        const dao::FieldDef& f = tabella.Fields[size_t(i)];
        SqlParametrico c;
        switch (f.Type) {
        case dao::dbText:
        case dao::dbMemo:
            c = ElaboraRigaText(f.Name, testo);
            break;
        case dao::dbBoolean:
            c = ElaboraRigaBoolean(f.Name, testo);
            break;
        case dao::dbInteger:
        case dao::dbLong:
        case dao::dbDouble:
            c = ElaboraRigaNumero(f.Name, testo);
            break;
        case dao::dbByte:
            c = ElaboraRigaNumeroPreciso(f.Name, testo, tabella.Name);
            break;
        case dao::dbDate:
            c = ElaboraRigaDate(f.Name, testo);
            break;
        default:
            continue;
        }
        if (!c.valido() && q.valido())
            q.errore = f.Name + QStringLiteral(": ") + c.errore;
        if (c.sql.isEmpty())
            continue;
        condizioni << c.sql;
        q.valori << c.valori;
    }
    QString& c = q.clausole;
    if (!condizioni.isEmpty())
        c += QStringLiteral(" WHERE ") + condizioni.join(QLatin1String(" AND "));
    const int ordine = richiesta.ordina.isEmpty() ? -1 : tabella.FieldIndex(richiesta.ordina);
    if (ordine >= 0)
        c += QStringLiteral(" ORDER BY ") + dao::QuoteName(tabella.Fields[size_t(ordine)].Name) +
             (richiesta.discendente ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    if (!richiesta.tutti) {
        q.valori << std::clamp(richiesta.primi, 1, 100);
        c += QStringLiteral(" LIMIT ?");
    }
    q.tabella = tabella.Name;
    q.sql = QStringLiteral("SELECT * FROM ") + dao::QuoteName(tabella.Name) + c;
    return q;
}

std::unique_ptr<dao::Recordset> EseguiRicerca(dao::Database& db, const SqlParametrico& query) {
    if (!query.valido())
        throw dao::DaoError(dao::err::TypeConversion, query.errore);
    if (query.sql.isEmpty())
        throw dao::DaoError(dao::err::SyntaxError, QStringLiteral("nessuna ricerca"));
    // The found rows are listed by id and read as the grid or a reader reaches them.
    if (!query.tabella.isEmpty())
        return db.OpenDynaset(query.tabella, query.clausole, query.valori);
    return db.OpenRecordset(query.sql, query.valori);
}
