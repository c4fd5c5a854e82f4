/*
 * Reads and changes the fields and records of a collection and keeps the stored results of its
 * formula fields in step with the other values. A record is the set of rows in valori that share a
 * numerorecord, so a number means something only together with a collection or a field. Records
 * run from 1 without gaps, which the loop over a whole collection relies on. Adding or updating a
 * record opens a transaction, writes the rows, lets FormuleCollezione recompute from what is then
 * stored, and commits last; leaving before the commit keeps nothing.
 */
#include "plus/campi.h"

#include "plus/ambiente.h"
#include "plus/formule.h"
#include "plus/modello.h"

#include <QDate>
#include <QSet>

namespace {

// Columns are taken by name, so the order in which select * returns them does not matter. The
// recordset must stand on a row: callers test EOF first.
DefinizioneCampo daRiga(dao::Recordset& rs) {
    auto testo = [&](const char* c) {
        return rs.Fields(QString::fromLatin1(c)).Value().toString();
    };
    auto numero = [&](const char* c) { return rs.Fields(QString::fromLatin1(c)).Value().toInt(); };
    DefinizioneCampo d;
    d.id = numero("id");
    d.idCollezione = numero("id_collezione");
    d.nome = testo("nome");
    d.etichetta = testo("etichetta");
    d.tipo = testo("tipo");
    d.left = numero("left");
    d.top = numero("top");
    d.width = numero("width");
    d.height = numero("height");
    d.tabindex = numero("tabindex");
    d.tooltip = testo("tooltip");
    d.formula = testo("formula");
    d.predefinito = testo("default");
    d.richiesto = rs.Fields(QStringLiteral("required")).Value().toBool();
    d.special = testo("special");
    return d;
}

} // namespace

std::vector<DefinizioneCampo> LeggiCampi(qint32 idCollezione) {
    std::vector<DefinizioneCampo> out;
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select * from campi where id_collezione=?"), {idCollezione});
    for (; !rs->EOF(); rs->MoveNext())
        out.push_back(daRiga(*rs));
    return out;
}

std::optional<DefinizioneCampo> LeggiCampo(qint32 idCampo) {
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("select * from campi where id=?"),
                                               {idCampo});
    if (rs->EOF())
        return std::nullopt;
    return daRiga(*rs);
}

std::pair<qint32, qint32> LimitiSlider(const QString& special) {
    const qsizetype barra = special.indexOf('|');
    // The number at the start of the whole text is the one before the bar: "1|10" gives 1 here and
    // 10 from the part after the bar, while "5" gives 5 for both.
    const qint32 minimo = NumeroIniziale(special);
    return {minimo, barra < 0 ? minimo : NumeroIniziale(special.mid(barra + 1))};
}

bool AdattaImmagine(const QString& special) {
    const QString t = special.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool numero = false;
    const double v = t.toDouble(&numero);
    return numero && v != 0;
}

QStringList ElementiLista(const QString& special) {
    // Splitting an empty text would give one empty item, hence the test. Empty parts inside are
    // kept: "a||b" gives three items.
    return special.isEmpty() ? QStringList() : special.split('|');
}

QHash<qint32, QString> ValoriRecord(qint32 idCollezione, qint32 numeroRecord) {
    QHash<qint32, QString> out;
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select v.id_campo, v.valore from valori v inner join campi c on "
                       "c.id = v.id_campo where c.id_collezione=? and v.numerorecord=?"),
        {idCollezione, numeroRecord});
    for (; !rs->EOF(); rs->MoveNext()) {
        const qint32 campo = rs->Fields(0).Value().toInt();
        // When a field has more than one row for the record, the first one read is kept.
        if (!out.contains(campo))
            out.insert(campo, rs->Fields(1).Value().toString());
    }
    return out;
}

// When ContaRecord gives 4, the new record is 5. A computed field gets its result stored only if
// valori holds an entry for it, whatever its text, because MemorizzaFormule updates rows and never
// inserts them.
qint32 AggiungiRecord(qint32 idCollezione, const std::vector<std::pair<qint32, QString>>& valori) {
    dao::Transaction t(DatabaseCollezioni);
    const qint32 numero = ContaRecord(idCollezione) + 1;
    const QDate oggi = QDate::currentDate();
    QSet<qint32> campi;
    for (const CampoElenco& c : ElencoCampi(idCollezione))
        campi.insert(c.id);
    for (const auto& [campo, valore] : valori)
        if (campi.contains(campo))
            DatabaseCollezioni.Execute(
                QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                               "numerorecord) values (?, ?, ?, ?, ?)"),
                {campo, valore, oggi, oggi, numero});
    // Comes after the inserts, since the formulas read the values back from the database, and
    // before the commit, so that values and results are stored together.
    MemorizzaFormule(idCollezione, numero);
    t.Commit();
    return numero;
}

void AggiornaRecord(qint32 idCollezione, qint32 numeroRecord,
                    const std::vector<std::pair<qint32, QString>>& valori) {
    dao::Transaction t(DatabaseCollezioni);
    const QDate oggi = QDate::currentDate();
    // The subquery keeps the update inside the collection: the id of another collection's field
    // matches no row. data_mod is set even when the new value equals the old one.
    for (const auto& [campo, valore] : valori)
        DatabaseCollezioni.Execute(
            QStringLiteral("update valori set valore=?, data_mod=? where id_campo=? and "
                           "numerorecord=? and id_campo in (select id from campi where "
                           "id_collezione=?)"),
            {valore, oggi, campo, numeroRecord, idCollezione});
    MemorizzaFormule(idCollezione, numeroRecord);
    t.Commit();
}

bool CampoCalcolato(const DefinizioneCampo& campo) {
    return !campo.formula.isEmpty() &&
           campo.tipo.compare(QLatin1String("textbox"), Qt::CaseInsensitive) == 0;
}

namespace {

// The collection's computed fields, read once for any number of its records.
class FormuleCollezione {
public:
    // Holds the fields as they are at this moment. After a change of the fields a new object is
    // needed, since neither the formulas nor the names already looked up are read again.
    explicit FormuleCollezione(qint32 idCollezione) : m_collezione(idCollezione) {
        for (const DefinizioneCampo& d : LeggiCampi(idCollezione))
            if (CampoCalcolato(d))
                m_formule.insert(d.id, d.formula);
    }
    bool vuota() const { return m_formule.isEmpty(); }

    QHash<qint32, QString> risultati(const QHash<qint32, QString>& valori) {
        if (m_formule.isEmpty())
            return {};
        return ValutaFormule(
            m_formule,
            [this](const QString& nome) {
                // Each name is asked of the database once per object, not once per record. A name
                // without a field is kept too, as -1.
                auto campo = m_campi.constFind(nome);
                if (campo == m_campi.cend())
                    campo = m_campi.insert(nome, IdCampoPerNome(m_collezione, nome));
                return *campo;
            },
            valori);
    }

    // Writes each result into the record's row of its field where it differs; a record is
    // never given rows it did not have.
    void memorizza(qint32 numeroRecord) {
        if (m_formule.isEmpty())
            return;
        const QDate oggi = QDate::currentDate();
        const QHash<qint32, QString> valori = ValoriRecord(m_collezione, numeroRecord);
        const QHash<qint32, QString> calcolati = risultati(valori);
        for (auto r = calcolati.cbegin(); r != calcolati.cend(); ++r) {
            // A computed field without a row is passed over, and an unchanged result is not
            // written, so data_mod moves only when the stored text changes.
            const auto memorizzato = valori.constFind(r.key());
            if (memorizzato == valori.cend() || *memorizzato == r.value())
                continue;
            DatabaseCollezioni.Execute(QStringLiteral("update valori set valore=?, data_mod=? "
                                                      "where id_campo=? and numerorecord=?"),
                                       {r.value(), oggi, r.key(), numeroRecord});
        }
    }

private:
    qint32 m_collezione;
    QHash<qint32, QString> m_formule;
    QHash<QString, qint32> m_campi; // the field each name stands for
};

} // namespace

QHash<qint32, QString> RisultatiFormule(qint32 idCollezione, qint32 numeroRecord) {
    FormuleCollezione formule(idCollezione);
    if (formule.vuota())
        return {};
    return formule.risultati(ValoriRecord(idCollezione, numeroRecord));
}

void MemorizzaFormule(qint32 idCollezione, qint32 numeroRecord) {
    FormuleCollezione(idCollezione).memorizza(numeroRecord);
}

// One FormuleCollezione serves all the records, so the definitions are read once. With no computed
// field the result is true at once, without a call to avanzamento. Otherwise avanzamento gets 0
// first and then each record done: with 3 records, 0, 1, 2, 3.
bool MemorizzaFormuleCollezione(qint32 idCollezione, const AvanzamentoRecord& avanzamento) {
    FormuleCollezione formule(idCollezione);
    if (formule.vuota())
        return true;
    dao::Transaction t(DatabaseCollezioni);
    const qint32 record = ContaRecord(idCollezione);
    if (avanzamento && !avanzamento(0, record))
        return false;
    for (qint32 n = 1; n <= record; ++n) {
        formule.memorizza(n);
        // A stop counts even after the last record: the return skips the commit, which drops the
        // results written so far.
        if (avanzamento && !avanzamento(n, record))
            return false;
    }
    t.Commit();
    return true;
}

// The change runs first so that formulas and names are read as it leaves them. The transaction of
// MemorizzaFormuleCollezione lies inside this one, so its commit becomes final only with the
// commit here. With formule false, avanzamento is never called.
bool CambiaCampi(qint32 idCollezione, const std::function<void()>& cambio, bool formule,
                 const AvanzamentoRecord& avanzamento) {
    dao::Transaction t(DatabaseCollezioni);
    cambio();
    if (formule && !MemorizzaFormuleCollezione(idCollezione, avanzamento))
        return false;
    t.Commit();
    return true;
}

// A record counts once even if the field has several rows for it.
qint32 RecordConValore(qint32 idCampo) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select count(distinct numerorecord) from valori where id_campo=? and "
                       "valore is not null and valore<>''"),
        {idCampo});
    return rs->EOF() ? 0 : rs->Fields(0).Value().toInt();
}

bool EsisteRecord(qint32 idCollezione, qint32 numeroRecord) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select count(*) from valori where numerorecord=? and id_campo in "
                       "(select id from campi where id_collezione=?)"),
        {numeroRecord, idCollezione});
    return rs->Fields(0).Value().toInt() > 0;
}

// The rows go first and the later numbers move afterwards: with records 1 to 4, removing 2 turns 3
// into 2 and 4 into 3. In the opposite order the old record 3 would already carry number 2 and be
// deleted too.
void EliminaRecord(qint32 idCollezione, qint32 numeroRecord) {
    dao::Transaction t(DatabaseCollezioni);
    DatabaseCollezioni.Execute(QStringLiteral("delete from valori where numerorecord=? and "
                                              "id_campo in (select id from campi where "
                                              "id_collezione=?)"),
                               {numeroRecord, idCollezione});
    // A number that names no record closes no gap: later records keep their numbers.
    if (DatabaseCollezioni.RecordsAffected() == 0)
        return;
    DatabaseCollezioni.Execute(
        QStringLiteral("update valori set numerorecord=numerorecord-1 where numerorecord>? and "
                       "id_campo in (select id from campi where id_collezione=?)"),
        {numeroRecord, idCollezione});
    t.Commit();
}

QString RecordComeTesto(qint32 idCollezione, qint32 numeroRecord) {
    QStringList nomi, valori;
    try {
        auto rs = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select campi.nome, valori.valore from campi, valori where "
                           "valori.id_campo=campi.id and valori.numerorecord=? and "
                           "campi.id_collezione=? order by campi.nome"),
            {numeroRecord, idCollezione});
        for (; !rs->EOF(); rs->MoveNext()) {
            nomi << rs->Fields(0).Value().toString();
            valori << rs->Fields(1).Value().toString();
        }
    } catch (const dao::DaoError&) {
        // A database error ends in the same empty text as a record without rows; it is not raised.
        return {};
    }
    if (nomi.isEmpty())
        return {};
    return nomi.join('\t') + QStringLiteral("\r\n") + valori.join('\t');
}

// ValutaFormule takes an id of 0 or less as no field, so -1 makes a formula with an unknown name
// fail with the first text.
qint32 IdCampoPerNome(qint32 idCollezione, const QString& nome) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select id from campi where id_collezione=? and nome=?"),
        {idCollezione, nome});
    return rs->EOF() ? -1 : rs->Fields(0).Value().toInt();
}

// When not exact, the text is wrapped in "*": "ross" becomes "*ross*" and also finds "Rossi". It
// is passed as a parameter, so quotes in it need no escaping.
std::vector<ValoreTrovato> CercaValori(qint32 idCampo, const QString& testo, bool esatta) {
    std::vector<ValoreTrovato> out;
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select valore, numerorecord, data_ins, data_mod from valori where "
                       "id_campo=? and valore ") +
            (esatta ? QStringLiteral("=?") : QStringLiteral("like ?")),
        {idCampo, esatta ? testo : QLatin1Char('*') + testo + QLatin1Char('*')});
    for (; !rs->EOF(); rs->MoveNext())
        out.push_back({rs->Fields(0).Value().toString(), rs->Fields(1).Value().toInt(),
                       rs->Fields(2).Value().toDate(), rs->Fields(3).Value().toDate()});
    return out;
}
