#pragma once
// A collection table in a real database file under the test's folder, filled from a small
// text fixture: blocks opened by "[record]", one "column=value" line each (dates as
// yyyy-MM-dd with an optional time, "\r", "\n" and "\t" as escapes); a column not named
// stays Null.

#include "core/collezioni.h"
#include "platform/dao.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <memory>

namespace esportazioni {

inline QString cartellaFixture() {
    return QStringLiteral(VELMORA_SOURCE_DIR "/tests/fixtures/exchange");
}

inline QByteArray leggiFile(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString senzaEscape(QString s) {
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return s;
}

inline QVariant valore(const QString& testo, int tipo) {
    switch (tipo) {
    case dao::dbBoolean:
        return testo == QLatin1String("True");
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
        return testo.toInt();
    case dao::dbDouble:
        return testo.toDouble();
    case dao::dbDate:
        return testo.size() > 10
                   ? QDateTime::fromString(testo, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   : QDateTime::fromString(testo, QStringLiteral("yyyy-MM-dd"));
    default:
        return senzaEscape(testo);
    }
}

// "key=value" lines; "#" starts a comment line.
inline QMap<QString, QString> chiavi(const QString& testo) {
    QMap<QString, QString> m;
    for (const QString& riga : testo.split(QLatin1Char('\n'))) {
        const qsizetype uguale = riga.indexOf(QLatin1Char('='));
        if (!riga.startsWith(QLatin1Char('#')) && uguale > 0)
            m.insert(riga.left(uguale), riga.mid(uguale + 1));
    }
    return m;
}

// Dates and numbers written as under an Italian system, whatever the machine's locale.
struct LocaleItaliano {
    LocaleItaliano() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    ~LocaleItaliano() { QLocale::setDefault(QLocale::system()); }
    LocaleItaliano(const LocaleItaliano&) = delete;
    LocaleItaliano& operator=(const LocaleItaliano&) = delete;
};

class Archivio {
public:
    explicit Archivio(int indice) : m_indice(indice) {
        static int numero = 0;
        m_db = dao::DBEngine::CreateDatabase(
            testenv::root() + QStringLiteral("/prova%1.dat").arg(++numero), {});
        CreaTabellaCollezione(m_db, indice, NomeCollezione(indice));
    }

    void riempi(const QString& fileDati) {
        auto rs = tabella();
        const auto colonne = SchemaCollezione(m_indice);
        const QStringList blocchi =
            QString::fromUtf8(leggiFile(cartellaFixture() + "/dati/" + fileDati))
                .split(QStringLiteral("[record]\n"));
        for (qsizetype b = 1; b < blocchi.size(); ++b) {
            rs->AddNew();
            const auto valori = chiavi(blocchi[b]);
            for (auto it = valori.begin(); it != valori.end(); ++it)
                for (const dao::FieldDef& c : colonne)
                    if (c.Name == it.key())
                        rs->Fields(c.Name) = valore(it.value(), c.Type);
            rs->Update();
        }
    }

    // The table's updatable record set (a collection) or a query over it (a search).
    std::unique_ptr<dao::Recordset> tabella() {
        return m_db.OpenRecordset(NomeCollezione(m_indice));
    }
    std::unique_ptr<dao::Recordset> ricerca() {
        return m_db.OpenRecordset("SELECT * FROM " + dao::QuoteName(NomeCollezione(m_indice)));
    }
    dao::Database& db() { return m_db; }

private:
    int m_indice;
    dao::Database m_db;
};

} // namespace esportazioni
