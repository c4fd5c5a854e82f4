#include "core/databaseutente.h"

#include "core/collezioni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

QString StringaConnessione(const QString& password) {
    return LocaleConnessione + QStringLiteral(";pwd=") + password;
}

bool CreaDatabaseUtente(const QString& path, const QString& password) {
    try {
        const QString locale =
            password.isEmpty() ? LocaleConnessione : StringaConnessione(password);
        dao::Database db = dao::DBEngine::CreateDatabase(path, locale);
        db.Close();
        return true;
    } catch (const dao::DaoError&) {
        return false;
    }
}

dao::Database ApriDatabaseUtente(const QString& path, const QString& password) {
    return dao::DBEngine::OpenDatabase(path, false, false, StringaConnessione(password));
}

QString NomeUtenteDaFile(const QString& fileName) {
    const qsizetype pos = fileName.indexOf(QStringLiteral(".dat"), 0, Qt::CaseInsensitive);
    return pos < 0 ? QString() : fileName.left(pos);
}

bool NomeFileValido(const QString& name) {
    static const QString vietati = QStringLiteral("\"*<>?:|\\/");
    for (const QChar c : vietati)
        if (name.contains(c))
            return false;
    return true;
}

bool FileSenzaChiave(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3", 16);
}

bool DatabaseIntegro(dao::Database& db) {
    try {
        const std::unique_ptr<dao::Recordset> rs =
            db.OpenRecordset(QStringLiteral("PRAGMA integrity_check"));
        if (rs->EOF() || rs->Fields(0).Value().toString() != QLatin1String("ok"))
            return false;
        rs->MoveNext();
        return rs->EOF();
    } catch (const dao::DaoError&) {
        return false;
    }
}

namespace {

// What the program itself makes in a profile, as the engine keeps it: the text of each table
// and index, and the column rows of each collection's table.
struct SchemaProfilo {
    QHash<QString, QString> oggetti;          // "type name" -> its SQL ("" for the engine's own)
    QHash<QString, QStringList> righeColonne; // table -> its rows of the table of column kinds
};

QString chiaveOggetto(const QString& tipo, const QString& nome) {
    return tipo + QLatin1Char(' ') + nome;
}

// Every object of the file by type and name, with its SQL; false when one is neither a table
// nor an index (a view or trigger: code that would run on every save) or a name comes twice.
bool oggettiDi(dao::Database& db, QHash<QString, QString>& oggetti) {
    const std::unique_ptr<dao::Recordset> rs =
        db.OpenRecordset(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    for (; !rs->EOF(); rs->MoveNext()) {
        const QString tipo = rs->Fields(0).Value().toString();
        if (tipo != QLatin1String("table") && tipo != QLatin1String("index"))
            return false;
        const QString chiave = chiaveOggetto(tipo, rs->Fields(1).Value().toString());
        if (oggetti.contains(chiave))
            return false;
        oggetti.insert(chiave, rs->Fields(2).Value().toString());
    }
    return true;
}

// The file's rows of the table of column kinds, by table, each row as one text.
QHash<QString, QStringList> righeColonneDi(dao::Database& db) {
    QHash<QString, QStringList> righe;
    const std::unique_ptr<dao::Recordset> rs = db.OpenRecordset(
        QStringLiteral("SELECT TableName, Ordinal, Name, Type, Size, Attributes, AllowZeroLength "
                       "FROM MSysColumns ORDER BY TableName, Ordinal"));
    for (; !rs->EOF(); rs->MoveNext()) {
        QStringList campi;
        for (int i = 1; i < 7; ++i)
            campi << rs->Fields(i).Value().toString();
        righe[rs->Fields(0).Value().toString()] << campi.join(QLatin1Char('|'));
    }
    return righe;
}

// A new profile with every collection, made by the program's own code in a scratch folder.
std::optional<SchemaProfilo> costruisciSchemaProfilo() {
    const QTemporaryDir cartella;
    if (!cartella.isValid())
        return std::nullopt;
    const QString file = cartella.filePath(QStringLiteral("schema.dat"));
    if (!CreaDatabaseUtente(file, QString()))
        return std::nullopt;
    try {
        dao::Database db = ApriDatabaseUtente(file, QString());
        for (int i = 1; i <= NumeroCollezioni; ++i)
            CreaTabellaCollezione(db, i, NomeCollezione(i));
        SchemaProfilo schema;
        if (!oggettiDi(db, schema.oggetti))
            return std::nullopt;
        schema.righeColonne = righeColonneDi(db);
        db.Close();
        return schema;
    } catch (const dao::DaoError&) {
        return std::nullopt;
    }
}

// Made once per run: it never changes while the program runs.
const SchemaProfilo* schemaProfilo() {
    static std::mutex guardia;
    static std::optional<SchemaProfilo> schema;
    const std::lock_guard<std::mutex> chiusura(guardia);
    if (!schema)
        schema = costruisciSchemaProfilo();
    return schema ? &*schema : nullptr;
}

// A collection's table as the first versions made it: each column's checks called the
// engine's function (which it still offers for such files) instead of being plain SQL. Files
// made then are profiles like any other, and keep this text for good.
QString tabellaPrimeVersioni(const QString& nome) {
    QStringList colonne;
    for (const dao::FieldDef& f : SchemaCollezione(IndiceDaNome(nome))) {
        const QString q = dao::QuoteName(f.Name);
        if ((f.Attributes & dao::dbAutoIncrField) != 0) {
            colonne << q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        QString colonna = q;
        std::vector<int> errori{dao::err::TypeConversion};
        int dimensione = f.Size;
        switch (f.Type) {
        case dao::dbBoolean:
            colonna += QStringLiteral(" BIT");
            break;
        case dao::dbByte:
        case dao::dbInteger:
        case dao::dbLong:
            colonna += f.Type == dao::dbByte      ? QStringLiteral(" TINYINT")
                       : f.Type == dao::dbInteger ? QStringLiteral(" SMALLINT")
                                                  : QStringLiteral(" INTEGER");
            errori.push_back(dao::err::NumericOverflow);
            break;
        case dao::dbDouble:
            colonna += QStringLiteral(" DOUBLE");
            break;
        case dao::dbDate:
            colonna += QStringLiteral(" DATETIME TEXT");
            break;
        case dao::dbText:
            dimensione = f.Size > 0 ? f.Size : dao::dbDefaultTextSize;
            colonna += QStringLiteral(" VARCHAR(%1) COLLATE GENERAL_CI").arg(dimensione);
            errori.push_back(dao::err::FieldTooSmall);
            break;
        case dao::dbMemo:
            colonna += QStringLiteral(" LONGTEXT COLLATE GENERAL_CI");
            break;
        default:
            return {};
        }
        if ((f.Type == dao::dbText || f.Type == dao::dbMemo) && !f.AllowZeroLength)
            errori.push_back(dao::err::ZeroLengthNotAllowed);
        const QString chiamata = QStringLiteral("dao_check(%1, %2, %3, %4)")
                                     .arg(q)
                                     .arg(f.Type)
                                     .arg(dimensione)
                                     .arg(f.AllowZeroLength ? 1 : 0);
        for (const int e : errori)
            colonna +=
                QStringLiteral(" CONSTRAINT %1 CHECK (%2 <> %3)")
                    .arg(dao::QuoteName(QString::number(e) + QLatin1Char(' ') + f.Name), chiamata)
                    .arg(e);
        colonne << colonna;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(dao::QuoteName(nome), colonne.join(QStringLiteral(", ")));
}

} // namespace

bool StrutturaProfilo(dao::Database& db) {
    const SchemaProfilo* atteso = schemaProfilo();
    if (!atteso)
        return false;
    try {
        QHash<QString, QString> oggetti;
        if (!oggettiDi(db, oggetti))
            return false;
        const QString colonne =
            chiaveOggetto(QStringLiteral("table"), QStringLiteral("MSysColumns"));
        if (!oggetti.contains(colonne))
            return false;
        QStringList collezioni;
        for (auto o = oggetti.cbegin(); o != oggetti.cend(); ++o) {
            // Each table and index as the program makes it, its constraints included: the
            // text the engine keeps is what it enforces.
            const auto a = atteso->oggetti.constFind(o.key());
            if (a == atteso->oggetti.cend())
                return false;
            const QString nome = o.key().section(QLatin1Char(' '), 1);
            const bool collezione =
                o.key().startsWith(QLatin1String("table ")) && IndiceDaNome(nome) > 0;
            if (*o != *a && !(collezione && *o == tabellaPrimeVersioni(nome)))
                return false;
            if (collezione)
                collezioni << nome;
        }
        // The column kinds the layer enforces on every write: exactly those of the tables there.
        const QHash<QString, QStringList> righe = righeColonneDi(db);
        if (righe.size() != collezioni.size())
            return false;
        for (const QString& nome : std::as_const(collezioni))
            if (righe.value(nome) != atteso->righeColonne.value(nome))
                return false;
        return true;
    } catch (const dao::DaoError&) {
        return false;
    }
}

namespace {

const QString SuffissoCopia = QStringLiteral(".ripristino");
const QString SuffissoPrecedente = QStringLiteral(".precedente");

QString nascosto(const QString& profilo, const QString& suffisso) {
    const QFileInfo fi(profilo);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + suffisso;
}

// Whether the two names lead to the same bytes (one file under two names, or a copy).
bool stessoContenuto(const QString& a, const QString& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                    QFile::encodeName(b).toStdString(), ec) &&
        !ec)
        return true;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

} // namespace

QString FileCopiaRipristino(const QString& profilo) {
    return nascosto(profilo, SuffissoCopia);
}

QString FilePrecedenteRipristino(const QString& profilo) {
    return nascosto(profilo, SuffissoPrecedente);
}

bool ConservaPrecedente(const QString& file) {
    const QString precedente = FilePrecedenteRipristino(file);
    QFile::remove(precedente);
    std::error_code ec;
    std::filesystem::create_hard_link(QFile::encodeName(file).toStdString(),
                                      QFile::encodeName(precedente).toStdString(), ec);
    return !ec || QFile::copy(file, precedente);
}

bool RinominaSopra(const QString& da, const QString& a) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(da).toStdString(), QFile::encodeName(a).toStdString(),
                            ec);
    return !ec;
}

namespace {

std::filesystem::path percorsoFs(const QString& p) {
    return QFile::encodeName(p).toStdString();
}

} // namespace

bool NomeOccupato(const QString& percorso) {
    std::error_code ec;
    return std::filesystem::symlink_status(percorsoFs(percorso), ec).type() !=
           std::filesystem::file_type::not_found;
}

bool RinominaSenzaSostituire(const QString& da, const QString& a) {
    std::error_code ec;
    std::filesystem::create_hard_link(percorsoFs(da), percorsoFs(a), ec);
    if (!ec) {
        std::filesystem::remove(percorsoFs(da), ec);
        return true;
    }
    if (NomeOccupato(a))
        return false;
    std::filesystem::rename(percorsoFs(da), percorsoFs(a), ec);
    return !ec;
}

QString ConservaComeBackup(const QString& file, const QString& principale) {
    constexpr int Tentativi = 1000;
    for (int n = 0; n < Tentativi; ++n) {
        QString nome =
            principale + (n == 0 ? QStringLiteral(".bak") : QStringLiteral(".bak.%1").arg(n));
        if (!NomeOccupato(nome) && RinominaSenzaSostituire(file, nome))
            return nome;
    }
    return {};
}

QString RecuperaRipristinoInterrotto(const QString& file) {
    const QString precedente = FilePrecedenteRipristino(file);
    const QString copia = FileCopiaRipristino(file);
    QString conservato;
    if (QFileInfo::exists(precedente)) {
        // The restored copy is renamed over the file in one step, so a file that is there
        // is whole, old or restored. An older version moved the file aside first: stopped
        // there, it left the file missing (it comes back from its previous copy), and a
        // start in between may have made a new, empty file under the name. Whatever is in
        // the file's place, a previous copy that differs from it is never deleted: it stays
        // as a backup under a free name; where that fails it stays for the next start.
        if (!QFileInfo::exists(file))
            QFile::rename(precedente, file);
        else if (stessoContenuto(file, precedente))
            QFile::remove(precedente);
        else
            conservato = ConservaComeBackup(precedente, file);
    }
    // The copy of the backup being restored: the backup itself is still where it was.
    QFile::remove(copia);
    QFile::remove(copia + QStringLiteral("-journal"));
    return conservato;
}

QStringList RecuperaRipristiniInterrotti(const QString& cartella) {
    QDir dir(cartella);
    const QStringList lasciati = dir.entryList(
        {QStringLiteral(".*.dat") + SuffissoPrecedente, QStringLiteral(".*.dat") + SuffissoCopia},
        QDir::Files | QDir::Hidden | QDir::System);
    QStringList conservati;
    for (const QString& f : lasciati) {
        const QString suffisso = f.endsWith(SuffissoCopia) ? SuffissoCopia : SuffissoPrecedente;
        const QString conservato =
            RecuperaRipristinoInterrotto(dir.filePath(f.mid(1).chopped(suffisso.size())));
        if (!conservato.isEmpty())
            conservati << QFileInfo(conservato).fileName();
    }
    return conservati;
}

QString MessaggioCataloghiConservati(const QStringList& conservati, const QString& cartella) {
    if (conservati.isEmpty())
        return {};
    QString testo =
        QStringLiteral(
            "Un ripristino di backup era stato interrotto. Il catalogo che c'era prima del "
            "ripristino non è stato cancellato: è conservato come backup nella cartella del "
            "programma (%1):")
            .arg(QDir::toNativeSeparators(cartella));
    for (const QString& f : conservati)
        testo += QStringLiteral("\r%1: %2").arg(NomeUtenteDaFile(f), f);
    testo += QStringLiteral("\rPer riaverlo accedi come quell'utente, usa Restore e scegli quel "
                            "file: prenderà il posto del catalogo attuale.");
    return testo;
}
