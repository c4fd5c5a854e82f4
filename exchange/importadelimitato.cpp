/*
 * Turns the rows of a delimited file into collection records and prepares each value for the type
 * of its column. The constructor works out once what every row shares: the default values, the
 * column type behind each pair and the highest file index needed. Prossimo then starts each record
 * from the defaults and appends the paired values after them. A value goes through ValoreImportato
 * on the way, which hands back the text itself when it cannot convert it.
 */
#include "exchange/importadelimitato.h"

#include "entry/conversioni.h"

#include <QLocale>

#include <algorithm>

std::optional<QStringList> ColonneIntestazione(const QStringList& intestazione) {
    if (intestazione.size() < 2 || intestazione.size() > MassimoColonne)
        return std::nullopt;
    return intestazione;
}

QVariant ValoreImportato(const QString& testo, int tipoColonna) {
    switch (tipoColonna) {
    case dao::dbBoolean: {
        // Yes and no as the user writes them; anything else for the column to take or refuse.
        const QString s = testo.trimmed().toLower();
        if (s == u"vero" || s == QString::fromUtf8("sì") || s == u"si")
            return true;
        if (s == u"falso")
            return false;
        return testo;
    }
    case dao::dbDate:
        if (const auto data = DataDaTesto(testo))
            return *data;
        return testo;
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbDouble: {
        // A number with a point, or none, is taken by the column as it stands; only
        // another form is read as the user writes numbers ("3,5").
        bool semplice = !testo.isEmpty();
        // "1.234" goes on as text, since a locale that groups thousands with a point would read it
        // as 1234. "3,5" fails this test and becomes 3.5 where the comma is the decimal sign. An
        // empty text fails both readings and comes back unchanged.
        for (const QChar c : testo)
            semplice = semplice && (c.isDigit() || c == u'.' || c == u'-' || c == u'+');
        if (semplice)
            return testo;
        bool ok = false;
        const double numero = QLocale().toDouble(testo.trimmed(), &ok);
        return ok ? QVariant(numero) : QVariant(testo);
    }
    default:
        return testo;
    }
}

LettoreDelimitato::LettoreDelimitato(RecordDelimitati& record, std::vector<CoppiaImport> coppie,
                                     const std::vector<dao::FieldDef>& colonne,
                                     const QDateTime& oggi)
    : m_record(record), m_coppie(std::move(coppie)) {
    // Starts at 1 because column 0 is the counter, which no import writes by default.
    for (size_t i = 1; i < colonne.size(); ++i) {
        const dao::FieldDef& f = colonne[i];
        QVariant predefinito = 0;
        if (f.Type == dao::dbText || f.Type == dao::dbMemo)
            predefinito = QString();
        else if (f.Type == dao::dbDate)
            predefinito = oggi;
        m_predefiniti.emplace_back(f.Name, predefinito);
    }
    for (const CoppiaImport& c : m_coppie) {
        // A field found among no columns stays typed as text, so its value passes unconverted. One
        // type is pushed for each pair, which keeps m_tipi in step with m_coppie.
        int tipo = dao::dbText;
        for (const dao::FieldDef& f : colonne)
            if (f.Name.compare(c.Campo, Qt::CaseInsensitive) == 0)
                tipo = f.Type;
        m_tipi.push_back(tipo);
        m_ultimoIndice = std::max(m_ultimoIndice, c.Indice);
    }
}

bool LettoreDelimitato::Prossimo(RecordImport& record) {
    for (;;) {
        // Asks for a count, not an index: pairs at 0 and 4 ask for five values, and no pairs at
        // all ask for none.
        const RecordDelimitati::Esito esito = m_record.Prossimo(m_valori, m_ultimoIndice + 1);
        if (esito == RecordDelimitati::Esito::Record)
            break;
        // An overlong record is noted and the loop goes on; any other outcome ends the reading.
        if (esito != RecordDelimitati::Esito::TroppoLungo)
            return false;
        m_scarti.Annota({Scarto::Saltato,
                         m_record.Riga(),
                         {},
                         QStringLiteral("Riga %1: più lunga di %2 MB, non importata")
                             .arg(m_record.Riga())
                             .arg(MegabyteMassimiRiga)});
    }
    record = m_predefiniti;
    for (size_t i = 0; i < m_coppie.size(); ++i) {
        const CoppiaImport& c = m_coppie[i];
        if (c.Indice < 0 || c.Indice >= m_valori.size()) {
            m_scarti.Annota({Scarto::ValoreMancante, m_record.Riga(), c.Campo, {}});
            continue;
        }
        // The column now appears twice in the record, default first. Columns are written in order,
        // so this value wins, and if it is refused the default written before it stays.
        record.emplace_back(c.Campo, ValoreImportato(m_valori[c.Indice], m_tipi[i]));
    }
    return true;
}
