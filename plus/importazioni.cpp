#include "plus/importazioni.h"

#include "core/databaseutente.h"
#include "platform/testo.h"
#include "plus/ambiente.h"
#include "plus/modello.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

QString testoValore(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? QLocale().toString(d.date(), QLocale::ShortFormat)
                                       : QLocale().toString(d, QLocale::ShortFormat);
    }
    if (v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

void EsportaCollezioneTesto(qint32 idCollezione, const QString& percorso) {
    const qint32 n = ContaRecord(idCollezione);
    QByteArray out;
    for (qint32 k = 1; k <= n; ++k) {
        QStringList nomi, valori;
        auto rs = DatabaseCollezioni.OpenRecordset(
            QStringLiteral("select campi.nome, valori.valore from campi, valori where "
                           "valori.id_campo=campi.id and valori.numerorecord=? and "
                           "campi.id_collezione=? order by campi.nome"),
            {k, idCollezione});
        for (; !rs->EOF(); rs->MoveNext()) {
            nomi << rs->Fields(0).Value().toString();
            valori << rs->Fields(1).Value().toString();
        }
        if (k == 1)
            out += nomi.join('\t').toUtf8() + "\r\n";
        out += valori.join('\t').toUtf8() + "\r\n";
    }
    // Written whole or not at all: a failure never leaves half a file in place of the old.
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file %1: %2")
                                     .arg(percorso, f.errorString())
                                     .toStdString());
}

void DisposizioneCampi::Colloca(CampoImportato& campo) {
    if (m_y > 400 && m_x <= 30) {
        m_y = 0;
        m_x = 250;
    } else if (m_x != 250) {
        m_x = 30;
    }
    m_y += 40;
    campo.left = m_x;
    campo.top = m_y - 10;
    if (campo.tipo == QLatin1String("memo") || campo.tipo == QLatin1String("image"))
        m_y += 180;
    else if (campo.tipo == QLatin1String("list"))
        m_y += 130;
}

qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const std::vector<QStringList>& record,
                                 const MostraStatoFn& stato) {
    dao::Transaction t(DatabaseCollezioni);
    stato(QStringLiteral("Sto Creando la collezione..."));
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id < 1)
        return -1;
    std::vector<qint32> ids;
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
    for (const CampoImportato& c : campi) {
        stato(QStringLiteral("Sto creando il campo: ") + c.nome);
        rs->AddNew();
        rs->Fields(QStringLiteral("id_collezione")) = id;
        rs->Fields(QStringLiteral("nome")) = c.nome;
        rs->Fields(QStringLiteral("etichetta")) = c.nome;
        rs->Fields(QStringLiteral("tipo")) = c.tipo;
        rs->Fields(QStringLiteral("default")) = QString();
        rs->Fields(QStringLiteral("formula")) = QString();
        rs->Fields(QStringLiteral("tooltip")) = QString();
        rs->Fields(QStringLiteral("special")) = c.special;
        rs->Fields(QStringLiteral("required")) = c.richiesto;
        rs->Fields(QStringLiteral("tabindex")) = c.tabindex;
        rs->Fields(QStringLiteral("left")) = c.left;
        rs->Fields(QStringLiteral("top")) = c.top;
        rs->Fields(QStringLiteral("width")) = c.width;
        rs->Fields(QStringLiteral("height")) = c.height;
        rs->Update();
        rs->setBookmark(rs->LastModified());
        ids.push_back(rs->Fields(QStringLiteral("id")).Value().toInt());
    }
    rs->Close();
    const QDate oggi = QDate::currentDate();
    qint32 n = 0;
    for (const QStringList& r : record) {
        stato(QStringLiteral("Sto inserendo il record ") + QString::number(++n));
        for (size_t i = 0; i < ids.size(); ++i)
            DatabaseCollezioni.Execute(
                QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                               "numerorecord) values (?, ?, ?, ?, ?)"),
                {ids[i], qsizetype(i) < r.size() ? r[qsizetype(i)] : QString(), oggi, oggi, n});
    }
    t.Commit();
    stato(QStringLiteral("Inserimento Completato."));
    return id;
}

QStringList RigheFileTesto(const QByteArray& dati) {
    QString testo = testo::Decodifica(dati);
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    QStringList righe = testo.split('\n');
    if (!righe.isEmpty() && righe.last().isEmpty())
        righe.removeLast(); // the end of the last line, not a line of its own
    return righe;
}

TabellaTesto LeggiTabellaTesto(const QByteArray& dati, QChar separatore) {
    TabellaTesto t;
    const QStringList righe = RigheFileTesto(dati);
    if (righe.isEmpty())
        return t;
    const QStringList intestazione = righe.first().split(separatore);
    // One name is no table; an empty first line holds no field either.
    if (intestazione.size() < 2)
        return t;
    t.intestazione = intestazione;
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QStringList voci = righe[i].split(separatore);
        if (righe[i].isEmpty() || voci.size() < intestazione.size())
            continue;
        t.record.push_back(voci.mid(0, intestazione.size()));
    }
    return t;
}

QString GeneriDiTabella(const QString& tabella) {
    const QString t = tabella.toLower();
    if (t == QLatin1String("film"))
        // The main program's eleven film genres, so genres 8 to 10 keep a word.
        return QStringLiteral("Thriller|Commedia|Sentimentale|Drammatico|Storico|Avventura|Sexy|"
                              "Horror|Fantascienza|Guerra|Documentario");
    if (t == QLatin1String("canzoni"))
        return QStringLiteral("Pop|Rock|Dance|Classica|Blues|Rap|R&B|Altro");
    return QStringLiteral("Sparatutto|Simulazione|Arcade|Avventura|Strategico|Sport|Altro");
}

CampoImportato CampoDaColonna(const dao::FieldDef& colonna, const QString& tabella) {
    CampoImportato c;
    c.nome = colonna.Name;
    const bool immagine = colonna.Name == QLatin1String("immagine");
    const bool testuale =
        colonna.Type == dao::dbText || colonna.Type == dao::dbMemo || colonna.Type == dao::dbDate;
    const QString minuscolo = colonna.Name.toLower();
    if (!immagine && testuale) {
        if (minuscolo == QLatin1String("note") || minuscolo == QLatin1String("trama") ||
            minuscolo == QLatin1String("riassunto"))
            c.tipo = QStringLiteral("memo");
    } else if (colonna.Name == QLatin1String("giudizio")) {
        c.tipo = QStringLiteral("slider");
        c.special = QStringLiteral("1|10");
    } else if (immagine) {
        c.tipo = QStringLiteral("image");
        c.special = QStringLiteral("true");
    } else if (colonna.Type == dao::dbBoolean) {
        c.tipo = QStringLiteral("checkbox");
    } else if (colonna.Name == QLatin1String("genere")) {
        c.tipo = QStringLiteral("list");
        c.special = GeneriDiTabella(tabella);
    }
    if (c.tipo == QLatin1String("memo") || c.tipo == QLatin1String("image"))
        c.height = 200;
    else if (c.tipo == QLatin1String("list"))
        c.height = 150;
    return c;
}

QString NomeCollezioneLibero(const QString& nome) {
    QStringList esistenti;
    for (const Collezione& c : ElencoCollezioni())
        esistenti << c.nome;
    QString libero = nome;
    for (int i = 1; esistenti.contains(libero, Qt::CaseInsensitive); ++i)
        libero = nome + QString::number(i);
    return libero;
}

dao::Database ApriProfiloDaImportare(const QString& percorso, const QString& password) {
    return dao::DBEngine::OpenDatabase(percorso, false, true, StringaConnessione(password));
}

QStringList TabelleProfilo(dao::Database& db) {
    QStringList out;
    for (const dao::TableDef& t : db.TableDefs())
        if (!t.Name.startsWith(QLatin1String("msys"), Qt::CaseInsensitive))
            out << t.Name;
    return out;
}

Collezione ImportaTabellaVelmora(dao::Database& db, const QString& tabella,
                                 const MostraStatoFn& stato) {
    std::vector<dao::FieldDef> colonne;
    for (const dao::TableDef& t : db.TableDefs())
        if (t.Name.compare(tabella, Qt::CaseInsensitive) == 0)
            colonne = t.Fields;
    std::vector<CampoImportato> campi;
    DisposizioneCampi disposizione;
    for (size_t i = 1; i + 1 < colonne.size(); ++i) {
        CampoImportato c = CampoDaColonna(colonne[i], tabella);
        c.tabindex = qint32(i);
        disposizione.Colloca(c);
        campi.push_back(c);
    }
    std::vector<QStringList> record;
    auto rs = db.OpenRecordset(QStringLiteral("select * from ") + dao::QuoteName(tabella));
    for (; !rs->EOF(); rs->MoveNext()) {
        QStringList r;
        for (size_t i = 1; i + 1 < colonne.size(); ++i)
            r << testoValore(rs->Fields(colonne[i].Name).Value());
        record.push_back(r);
    }
    rs->Close();
    const QString nome = NomeCollezioneLibero(tabella);
    return {ScriviCollezioneImportata(nome, nome + QStringLiteral(" Importati da Velmora"), campi,
                                      record, stato),
            nome};
}
