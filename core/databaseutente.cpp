#include "core/databaseutente.h"

#include "core/collezioni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>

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

bool StrutturaProfilo(dao::Database& db) {
    try {
        bool colonne = false;
        const std::unique_ptr<dao::Recordset> oggetti =
            db.OpenRecordset(QStringLiteral("SELECT type, name FROM sqlite_master"));
        for (; !oggetti->EOF(); oggetti->MoveNext()) {
            const QString tipo = oggetti->Fields(0).Value().toString();
            // A profile never holds views or triggers: code that would run on every save.
            if (tipo != QLatin1String("table") && tipo != QLatin1String("index"))
                return false;
            if (tipo == QLatin1String("table") &&
                oggetti->Fields(1).Value().toString().compare(QLatin1String("MSysColumns"),
                                                              Qt::CaseInsensitive) == 0)
                colonne = true;
        }
        if (!colonne)
            return false;
        for (const dao::TableDef& t : db.TableDefs()) {
            const std::vector<dao::FieldDef>& attese = SchemaCollezione(IndiceDaNome(t.Name));
            if (attese.empty() || t.Fields.size() != attese.size())
                return false;
            for (std::size_t i = 0; i < attese.size(); ++i)
                if (t.Fields[i].Name.compare(attese[i].Name, Qt::CaseInsensitive) != 0 ||
                    t.Fields[i].Type != attese[i].Type)
                    return false;
        }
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

// Renames a catalogue to the first free backup name beside the profile ("<profile>.bak",
// "<profile>.bak.1", ...); a rename never replaces a file. "" when none could be taken.
QString conservaComeBackup(const QString& catalogo, const QString& profilo) {
    constexpr int Tentativi = 1000;
    for (int n = 0; n < Tentativi; ++n) {
        QString nome =
            profilo + (n == 0 ? QStringLiteral(".bak") : QStringLiteral(".bak.%1").arg(n));
        if (!QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink() &&
            QFile::rename(catalogo, nome))
            return nome;
    }
    return {};
}

// What a restore stopped half-way left beside the file, put right. A previous copy that
// differs from the file in its place is kept as a backup when `conserva` is set.
QString recupera(const QString& file, bool conserva) {
    const QString precedente = FilePrecedenteRipristino(file);
    const QString copia = FileCopiaRipristino(file);
    QString conservato;
    if (QFileInfo::exists(precedente)) {
        // The restored copy is renamed over the file in one step, so a file that is there
        // is whole, old or restored. An older version moved the file aside first: stopped
        // there, it left the file missing (it comes back from its previous copy), and a
        // login in between may have made a new, empty profile under the name.
        const bool presente = QFileInfo::exists(file);
        const bool diverso = presente && !stessoContenuto(file, precedente);
        if (!presente)
            QFile::rename(precedente, file);
        else if (diverso && conserva)
            conservato = conservaComeBackup(precedente, file);
        else if (diverso && QFileInfo::exists(copia) &&
                 !QFileInfo::exists(file + QStringLiteral(".bak")))
            QFile::rename(precedente, file + QStringLiteral(".bak"));
        else
            QFile::remove(precedente);
    }
    // The copy of the backup being restored: the backup itself is still where it was.
    QFile::remove(copia);
    QFile::remove(copia + QStringLiteral("-journal"));
    return conservato;
}

} // namespace

void RecuperaRipristinoInterrotto(const QString& file) {
    recupera(file, false);
}

QString RecuperaRipristinoProfilo(const QString& file) {
    // Whatever is in the profile's place, a catalogue that differs from it is never
    // deleted: it stays as a backup under a free name, and the user is told. Where that
    // fails it stays where it is, for the next start.
    return recupera(file, true);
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
            RecuperaRipristinoProfilo(dir.filePath(f.mid(1).chopped(suffisso.size())));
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
