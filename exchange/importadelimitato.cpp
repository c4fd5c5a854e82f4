#include "exchange/importadelimitato.h"

#include "entry/conversioni.h"

#include <QLocale>

#include <algorithm>

std::optional<QStringList> ColonneIntestazione(const QString& intestazione, QChar separatore) {
    if (!intestazione.contains(separatore) || intestazione.count(separatore) >= MassimoColonne)
        return std::nullopt;
    return DividiRiga(intestazione, separatore);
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

LettoreDelimitato::LettoreDelimitato(SorgenteRighe& righe, QChar separatore,
                                     std::vector<CoppiaImport> coppie,
                                     const std::vector<dao::FieldDef>& colonne,
                                     const QDateTime& oggi)
    : m_righe(righe), m_separatore(separatore), m_coppie(std::move(coppie)) {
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
        int tipo = dao::dbText;
        for (const dao::FieldDef& f : colonne)
            if (f.Name.compare(c.Campo, Qt::CaseInsensitive) == 0)
                tipo = f.Type;
        m_tipi.push_back(tipo);
        m_ultimoIndice = std::max(m_ultimoIndice, c.Indice);
    }
}

bool LettoreDelimitato::Prossimo(RecordImport& record) {
    QString riga;
    for (;;) {
        if (!m_righe.Prossima(riga))
            return false;
        if (!m_righe.TroppoLunga())
            break;
        m_scarti.Annota({Scarto::Saltato,
                         m_righe.Numero(),
                         {},
                         QStringLiteral("Riga %1: più lunga di %2 MB, non importata")
                             .arg(m_righe.Numero())
                             .arg(MegabyteMassimiRiga)});
    }
    // The values up to the last one a pair asks for; an empty line has none.
    m_valori.clear();
    if (!riga.isEmpty()) {
        const QStringView testo(riga);
        qsizetype inizio = 0;
        while (static_cast<qsizetype>(m_valori.size()) <= m_ultimoIndice) {
            const qsizetype sep = testo.indexOf(m_separatore, inizio);
            m_valori.push_back(testo.mid(inizio, sep < 0 ? testo.size() - inizio : sep - inizio));
            if (sep < 0)
                break;
            inizio = sep + 1;
        }
    }
    record = m_predefiniti;
    for (size_t i = 0; i < m_coppie.size(); ++i) {
        const CoppiaImport& c = m_coppie[i];
        if (c.Indice < 0 || c.Indice >= static_cast<qsizetype>(m_valori.size())) {
            m_scarti.Annota({Scarto::ValoreMancante, m_righe.Numero(), c.Campo, {}});
            continue;
        }
        record.emplace_back(
            c.Campo,
            ValoreImportato(m_valori[static_cast<size_t>(c.Indice)].toString(), m_tipi[i]));
    }
    return true;
}
