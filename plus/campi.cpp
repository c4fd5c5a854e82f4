#include "plus/campi.h"

#include "plus/ambiente.h"
#include "plus/modello.h"

#include <QDate>

namespace {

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
        if (!out.contains(campo))
            out.insert(campo, rs->Fields(1).Value().toString());
    }
    return out;
}

qint32 AggiungiRecord(qint32 idCollezione, const std::vector<std::pair<qint32, QString>>& valori) {
    dao::Transaction t(DatabaseCollezioni);
    const qint32 numero = ContaRecord(idCollezione) + 1;
    const QDate oggi = QDate::currentDate();
    for (const auto& [campo, valore] : valori)
        DatabaseCollezioni.Execute(
            QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                           "numerorecord) values (?, ?, ?, ?, ?)"),
            {campo, valore, oggi, oggi, numero});
    t.Commit();
    return numero;
}

void AggiornaRecord(qint32 numeroRecord, const std::vector<std::pair<qint32, QString>>& valori) {
    dao::Transaction t(DatabaseCollezioni);
    const QDate oggi = QDate::currentDate();
    for (const auto& [campo, valore] : valori)
        DatabaseCollezioni.Execute(
            QStringLiteral("update valori set valore=?, data_mod=? where id_campo=? and "
                           "numerorecord=?"),
            {valore, oggi, campo, numeroRecord});
    t.Commit();
}
