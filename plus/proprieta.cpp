/*
 * Shows a field's row of campi as text, checks typed text and writes it back, and inserts new
 * fields. Text enters a column through impostaDaTesto, which follows the column's own type, and
 * leaves it through testoDi. ErroreProprieta and ValoreAdattoAlCampo judge a value without storing
 * it, while ScriviProprietaCampo and InserisciCampo refuse on their own a number that does not
 * fit. RigheNuovoCampo gives the starting rows for a kind of control; their names, put in lower
 * case, are the columns that InserisciCampo fills.
 */
#include "plus/proprieta.h"

#include "platform/dao.h"
#include "plus/ambiente.h"
#include "plus/modello.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace {

// A whole-number column's range.
std::pair<double, double> intervallo(int tipo) {
    // The default serves dbLong, the remaining type that colonnaIntera accepts; callers check the
    // type with that function before relying on a range.
    switch (tipo) {
    case dao::dbByte:
        return {0, 255};
    case dao::dbInteger:
        return {-32768, 32767};
    default:
        return {-2147483648.0, 2147483647.0};
    }
}

bool colonnaIntera(int tipo) {
    return tipo == dao::dbLong || tipo == dao::dbInteger || tipo == dao::dbByte;
}

// A typed text as a whole number of a column of that kind, rounded; none when it does not
// fit the column.
std::optional<qint64> interoPerColonna(int tipo, const QString& testo) {
    bool ok = false;
    // Comma and point both count as the decimal sign, so "12,6" gives 13, but "1.234,5" turns into
    // "1.234.5" and is refused. Halves round away from zero: -2.5 gives -3.
    const double v = std::round(QString(testo).replace(',', '.').trimmed().toDouble(&ok));
    const auto [minimo, massimo] = intervallo(tipo);
    // The range is tested after rounding: for a byte column "255,4" becomes 255 and fits, "255,5"
    // becomes 256 and does not. Empty text fails the conversion and gives no value either.
    if (!ok || !std::isfinite(v) || v < minimo || v > massimo)
        return std::nullopt;
    return qint64(v);
}

// A typed text into a column of its own kind: yes/no from "true", numbers rounded; false
// when a number does not fit the column (nothing is set then).
bool impostaDaTesto(dao::Field& f, const QString& testo) {
    // Anything but "true" is stored as no, without an error; ErroreProprieta is where other words
    // are turned down.
    if (f.Type() == dao::dbBoolean) {
        f = testo.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return true;
    }
    // Columns that are neither yes/no nor whole numbers take the text as it was typed, untrimmed.
    if (!colonnaIntera(f.Type())) {
        f = testo;
        return true;
    }
    const std::optional<qint64> n = interoPerColonna(f.Type(), testo);
    if (!n)
        return false;
    f = *n;
    return true;
}

// A null value reads as empty text. Yes/no comes out as "True" or "False", words that
// impostaDaTesto reads back to the same value.
QString testoDi(const dao::Field& f) {
    const QVariant v = f.Value();
    if (v.isNull())
        return {};
    if (f.Type() == dao::dbBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

} // namespace

std::vector<ProprietaCampo> LeggiProprietaCampo(qint32 idCampo, qint32 idCollezione) {
    std::vector<ProprietaCampo> out;
    // Both ids must match, so a field id that belongs to another collection gives an empty list.
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select * from campi where id=? and id_collezione=?"),
        {idCampo, idCollezione});
    if (rs->EOF())
        return out;
    // The first two columns of the table are left out by position, so the result depends on the
    // column order of campi.
    for (int i = 2; i < rs->FieldCount(); ++i) {
        dao::Field& f = rs->Fields(i);
        out.push_back({f.Name(), testoDi(f)});
    }
    return out;
}

EsitoScritturaProprieta ScriviProprietaCampo(qint32 idCampo, const QString& colonna,
                                             const QString& testo) {
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
    rs->FindFirst(QStringLiteral("id"), idCampo);
    // With no such field nothing is written, and the default-made result goes back.
    if (rs->NoMatch())
        return {};
    rs->Edit();
    // The edit is already open here, so a refused number has to cancel it before returning; the
    // row keeps its old value.
    if (!impostaDaTesto(rs->Fields(colonna), testo)) {
        rs->CancelUpdate();
        return {EsitoScritturaProprieta::NonValida, {}};
    }
    rs->Update();
    // What the grid shows is read back from the row just written.
    auto letto = DatabaseCollezioni.OpenRecordset(QStringLiteral("select * from campi where id=?"),
                                                  {idCampo});
    // The text returned can differ from the one typed, since "12,6" in a whole-number column is
    // stored as 13. If the row is gone by now, the text is empty.
    return {EsitoScritturaProprieta::Scritta,
            letto->EOF() ? QString() : testoDi(letto->Fields(colonna))};
}

bool ValoreAdattoAlCampo(const QString& proprieta, const QString& testo) {
    for (const dao::TableDef& t : DatabaseCollezioni.TableDefs()) {
        if (t.Name.compare(QLatin1String("campi"), Qt::CaseInsensitive) != 0)
            continue;
        const int i = t.FieldIndex(proprieta);
        // An unknown property is treated as text, which accepts anything; only whole-number
        // columns can refuse a value here, through the same conversion that the write uses.
        const int tipo = i < 0 ? dao::dbText : t.Fields[size_t(i)].Type;
        return !colonnaIntera(tipo) || interoPerColonna(tipo, testo).has_value();
    }
    // Reached only when the database has no table campi: there is no column to measure the value
    // against, so it passes.
    return true;
}

QString ProprietaNonValida(const QString& proprieta) {
    return QStringLiteral("Proprietà ") + proprieta.toUpper() + QStringLiteral(" non valida!");
}

bool ProprietaNumerica(const QString& proprieta) {
    static const QStringList numeriche{"top", "width", "height", "left", "tabindex"};
    return numeriche.contains(proprieta.toLower());
}

bool TestoNumerico(const QString& testo) {
    // Accepts an optional sign, digits and at most one comma or point, with blanks around: "12,",
    // ",5" and "-3.5" pass, while "1.234,5", "1e3" and an empty text do not. Size is not judged
    // here; ValoreAdattoAlCampo does that.
    static const QRegularExpression numero(
        QStringLiteral(R"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)\s*$)"));
    return numero.match(testo).hasMatch();
}

bool TestoBooleano(const QString& testo) {
    const QString t = testo.trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Returns the message of the first check that fails, or an empty text when the value is accepted.
QString ErroreProprieta(const QString& proprieta, const QString& valore, const QStringList& nomi) {
    const QString p = proprieta.toLower();
    auto nonValida = [&] { return ProprietaNonValida(proprieta); };
    if (ProprietaNumerica(p) && !TestoNumerico(valore))
        return nonValida();
    // The column holds yes or no: any other text would be stored as something not typed.
    if (p == QLatin1String("required") && !TestoBooleano(valore))
        return nonValida();
    // Letter case is ignored but blanks are not. nomi has to leave out the field's own present
    // name, or keeping that name would be reported as a duplicate.
    if (p == QLatin1String("nome"))
        for (const QString& n : nomi)
            if (n.compare(valore, Qt::CaseInsensitive) == 0)
                return NomeGiaAssegnato;
    return {};
}

std::vector<RigaNuovoCampo> RigheNuovoCampo(const QString& tipo, int n) {
    // n shifts both the proposed name and the position: n = 0 gives "Controllo1" at top 70, n = 3
    // gives "Controllo4" at top 130, so each further control starts 20 pixels lower.
    std::vector<RigaNuovoCampo> r{
        {"Nome", "Controllo" + QString::number(n + 1),
         "Il nome del Controllo che si desidera inserire"},
        {"Tooltip", "",
         "Suggerimento. E' quel testo che viene visualizzato quando ti posizioni col mouse "
         "sopra un controllo appositamente predisposto"},
        {"Tabindex", "0",
         "Determina l'ordine in cui lo stato attivo si posiziona sul controllo quando viene "
         "premuto il tasto TAB all'interno della finestra principale"},
        {"Left", "20", "Distanza (in pixel) del controllo dal bordo sinistro della finestra"},
        {"Top", QString::number((n + 1) * 20 + 50),
         "Distanza (in pixel) del controllo dal bordo superiore della finestra"},
        {"Height", "20", "Altezza (in pixel) del controllo"},
        {"Width", "200", "Larghezza (in pixel) del controllo"},
    };
    if (tipo == QLatin1String("textbox")) {
        r.push_back(
            {"Formula", "",
             QStringList{"Campo di testo nel quale viene visualizzato un risultato di una "
                         "formula matematica.",
                         "Ad Es. se abbiamo già inserito un campo denominato IMPONIBILE possiamo "
                         "utilizzare una formula per visualizzare in un altro campo il 20% del "
                         "valore contenuto nel campo imponibile. In questo caso dobbiamo "
                         "impostare il seguente valore:",
                         "Imponibile X 20 / 100"}
                 .join("\r\n")});
        r.push_back({"Default", "",
                     "Valore predefinito. Se non specifichi alcun valore in fase di inserimento "
                     "dati questo diverrà il valore del campo lasciato vuoto"});
        r.push_back({"required", "False",
                     "Digitare TRUE oppure FALSE a seconda che l'utente sia o meno obbligato a "
                     "specificare un qualche valore all'interno del controllo in questione"});
    }
    // A checkbox gets no label row; a kind that is not recognised still does.
    if (tipo != QLatin1String("checkbox"))
        r.push_back({"Etichetta", "",
                     "Impostando questo campo verrà apposta un'etichetta di testo "
                     "immediatamente al di sopra del controllo in questione che avrà ovviamente "
                     "finalità esplicative"});
    const QString special = QStringLiteral("Special");
    const QString premessa =
        QStringLiteral("Per questo tipo di controllo la proprietà Special consente di ");
    // At most one Special row is added, and a kind outside these four gets none. The proposed
    // values use "|" as the separator, as the help texts explain.
    if (tipo == QLatin1String("slider"))
        r.push_back({special, "1|10",
                     premessa + "impostare il valore minimo e quello massimo dello Slider (i due "
                                "valori vanno separati dal carattere | )"});
    else if (tipo == QLatin1String("list"))
        r.push_back({special, "Elemento1|Elemento2|Elemento3",
                     premessa + "impostare gli elementi facenti parte della lista (gli elementi "
                                "vanno separati dal carattere | )"});
    else if (tipo == QLatin1String("combo"))
        r.push_back({special, "Elemento1|Elemento2|Elemento3",
                     premessa + "impostare gli elementi facenti parte della lista a discesa (gli "
                                "elementi vanno separati dal carattere | )"});
    else if (tipo == QLatin1String("image"))
        r.push_back({special, "TRUE",
                     premessa +
                         "specificare se l'immagine deve o meno essere automaticamente "
                         "ridimensionata a seconda della dimensione del controllo contenitore "
                         "(valore consigliato TRUE)"});
    return r;
}

qint32 InserisciCampo(qint32 idCollezione, const QString& tipo,
                      const std::vector<RigaNuovoCampo>& righe,
                      const std::optional<QString>& valoreEsistenti) {
    dao::Transaction t(DatabaseCollezioni);
    // Without a value for existing records the count stays 0, and the loop at the end adds
    // nothing.
    const qint32 record = valoreEsistenti ? ContaRecord(idCollezione) : 0;
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
    rs->AddNew();
    // The rows show names such as "Tabindex"; lower case turns them into column names. A number
    // that does not fit throws before Update, so the commit is never reached and no field is
    // added.
    for (const RigaNuovoCampo& r : righe)
        if (!impostaDaTesto(rs->Fields(r.proprieta.toLower()), r.valore))
            throw dao::DaoError(dao::err::NumericOverflow, ProprietaNonValida(r.proprieta));
    // Set after the rows, so a row carrying one of these two names could not override the
    // arguments.
    rs->Fields(QStringLiteral("tipo")) = tipo;
    rs->Fields(QStringLiteral("id_collezione")) = idCollezione;
    rs->Update();
    // After Update the recordset has to be moved to the row just added; only then does "id" read
    // the key that row received.
    rs->setBookmark(rs->LastModified());
    const qint32 id = rs->Fields(QStringLiteral("id")).Value().toInt();
    rs->Close();
    const QDate oggi = QDate::currentDate();
    // One value row for each number from 1 to the highest record, all with the same text and
    // today's date. With record at 3, rows 1, 2 and 3 are written, in the same transaction as the
    // field, so the field never appears with only part of them.
    for (qint32 k = 1; k <= record; ++k)
        DatabaseCollezioni.Execute(
            QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                           "numerorecord) values (?, ?, ?, ?, ?)"),
            {id, *valoreEsistenti, oggi, oggi, k});
    t.Commit();
    return id;
}
