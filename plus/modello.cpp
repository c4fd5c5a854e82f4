/*
 * Keeps collections and their fields in the database, and in a separate settings store the map
 * from window controls to field ids. The two stores share no transaction, so the deletions commit
 * the database first and then clear the settings. Map sections are named by the collection's id as
 * text, and their values are field ids that go back to numbers through NumeroIniziale.
 */
#include "plus/modello.h"

#include "core/valore.h"
#include "plus/ambiente.h"

#include <cmath>

bool TipoControlloValido(const QString& tipo) {
    return TipiCampoValidi.contains(tipo, Qt::CaseSensitive);
}

QString RaddoppiaApici(const QString& testo) {
    QString out = testo;
    return out.replace('\'', QStringLiteral("''"));
}

// The fraction is cut, not rounded: 12.9 gives 12 and -3.7 gives -3. A value beyond 32 bits gives
// 0 instead of the nearest limit, and the test has to come before the cast, since converting a
// double that does not fit is undefined in C++.
qint32 NumeroIniziale(const QString& testo) {
    const double v = std::trunc(ValoreNumerico(testo));
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0)
        return 0;
    return static_cast<qint32>(v);
}

QString ChiaveControllo(const QString& array, int indice) {
    return QStringLiteral("%1(%2)").arg(array).arg(indice);
}

qint32 IdCampoDaMappa(qint32 idCollezione, const QString& chiave) {
    return NumeroIniziale(LeggiImpostazionePlus(QString::number(idCollezione), chiave));
}

void ScriviMappa(qint32 idCollezione, const QString& chiave, qint32 idCampo) {
    ScriviImpostazionePlus(QString::number(idCollezione), chiave, QString::number(idCampo));
}

// Converts the ids to text first and hands the whole list over in one call, where the overload
// above makes one call per entry.
void ScriviMappa(qint32 idCollezione, const std::vector<std::pair<QString, qint32>>& voci) {
    std::vector<std::pair<QString, QString>> valori;
    valori.reserve(voci.size());
    for (const auto& [chiave, idCampo] : voci)
        valori.emplace_back(chiave, QString::number(idCampo));
    ScriviImpostazioniPlus(QString::number(idCollezione), valori);
}

void EliminaMappa(qint32 idCollezione) {
    EliminaSezionePlus(QString::number(idCollezione));
}

QString SezioneAspetto(qint32 idCollezione) {
    return QStringLiteral("opzioni") + QString::number(idCollezione);
}

// last_insert_rowid() belongs to the connection, not to a table, so call this straight after the
// insert. If another table was inserted into in between, its row number would be looked up here
// and could match an unrelated row, or none, which gives -1.
qint32 UltimoIdInserito(const QString& tabella) {
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("select id from ") +
                                               dao::QuoteName(tabella) +
                                               QStringLiteral(" where rowid=last_insert_rowid()"));
    return rs->EOF() ? -1 : rs->Fields(0).Value().toInt();
}

bool EsisteCollezione(qint32 id) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select id from collezioni where id=?"), {id});
    return !rs->EOF();
}

std::vector<Collezione> ElencoCollezioni() {
    std::vector<Collezione> out;
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("select id,nome from collezioni"));
    for (; !rs->EOF(); rs->MoveNext())
        out.push_back({rs->Fields(0).Value().toInt(), rs->Fields(1).Value().toString()});
    return out;
}

qint32 CreaCollezione(const QString& nome, const QString& descrizione) {
    // The search for the name and the insert share one transaction; a taken name returns before
    // anything is written.
    dao::Transaction t(DatabaseCollezioni);
    auto esiste = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select id from collezioni where nome=?"), {nome});
    if (!esiste->EOF())
        return -1;
    esiste->Close();
    DatabaseCollezioni.Execute(
        QStringLiteral(
            "insert into collezioni (nome, descrizione, data_creazione) values (?, ?, ?)"),
        {nome, descrizione, QDate::currentDate()});
    // The id of the very row just written, never a lookup that another row could answer.
    const qint32 id = UltimoIdInserito(QStringLiteral("collezioni"));
    t.Commit();
    return id;
}

void RinominaCollezione(qint32 id, const QString& nome, const QString& descrizione) {
    // An empty description means "leave it as it is", so this function cannot clear one.
    if (descrizione.isEmpty())
        DatabaseCollezioni.Execute(QStringLiteral("update collezioni set nome=? where id=?"),
                                   {nome, id});
    else
        DatabaseCollezioni.Execute(
            QStringLiteral("update collezioni set nome=?, descrizione=? where id=?"),
            {nome, descrizione, id});
}

// The inner braces end the transaction before the settings are touched: if a statement throws, the
// map and the appearance section are still there for the collection that remains.
void EliminaCollezione(qint32 id) {
    {
        dao::Transaction t(DatabaseCollezioni);
        // Values go first because they are found through the rows of campi; with those deleted,
        // the subquery would select nothing and the values would stay behind.
        DatabaseCollezioni.Execute(QStringLiteral("delete from valori where id_campo in "
                                                  "(select id from campi where id_collezione=?)"),
                                   {id});
        DatabaseCollezioni.Execute(QStringLiteral("delete from campi where id_collezione=?"), {id});
        DatabaseCollezioni.Execute(QStringLiteral("delete from collezioni where id=?"), {id});
        t.Commit();
    }
    EliminaMappa(id);
    EliminaSezionePlus(SezioneAspetto(id));
}

void EliminaCampo(qint32 idCampo) {
    // The inner call runs and commits first, and its result tells which collection's map to clean.
    EliminaCampoDaMappa(EliminaCampoDatabase(idCampo), idCampo);
}

qint32 EliminaCampoDatabase(qint32 idCampo) {
    qint32 collezione = -1;
    dao::Transaction t(DatabaseCollezioni);
    // The owner is read before the delete, since afterwards no row tells which collection the
    // field belonged to.
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select id_collezione from campi where id=?"), {idCampo});
    if (!rs->EOF())
        collezione = rs->Fields(0).Value().toInt();
    rs->Close();
    DatabaseCollezioni.Execute(QStringLiteral("delete from valori where id_campo=?"), {idCampo});
    DatabaseCollezioni.Execute(QStringLiteral("delete from campi where id=?"), {idCampo});
    t.Commit();
    return collezione;
}

void EliminaCampoDaMappa(qint32 idCollezione, qint32 idCampo) {
    // -1 comes from EliminaCampoDatabase when the field did not exist, so there is no section to
    // search.
    if (idCollezione < 0)
        return;
    const QString sezione = QString::number(idCollezione);
    // The map is keyed by control, so the field has to be looked for among the values; the loop
    // goes on after a match and removes every control that shows it.
    for (const auto& [chiave, valore] : ChiaviSezionePlus(sezione))
        if (NumeroIniziale(valore) == idCampo)
            EliminaChiavePlus(sezione, chiave);
}

std::vector<CampoElenco> ElencoCampi(qint32 idCollezione) {
    std::vector<CampoElenco> out;
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select id,nome from campi where id_collezione=?"), {idCollezione});
    for (; !rs->EOF(); rs->MoveNext())
        out.push_back({rs->Fields(0).Value().toInt(), rs->Fields(1).Value().toString()});
    return out;
}

qint32 ContaRecord(qint32 idCollezione) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select max(numerorecord) from valori where id_campo in "
                       "(select id from campi where id_collezione=?)"),
        {idCollezione});
    // max() over no rows still returns one row, holding NULL, so an empty collection gets its 0
    // from NumeroIniziale rather than from EOF. The result is the highest number, not a count of
    // rows: records 1, 2 and 5 give 5.
    return rs->EOF() ? 0 : NumeroIniziale(rs->Fields(0).Value().toString());
}
