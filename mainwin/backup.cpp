#include "mainwin/backup.h"

#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace {

const QString EstensioneBackup = QStringLiteral(".dat.bak");

bool rinomina(const QString& da, const QString& a) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(da).toStdString(), QFile::encodeName(a).toStdString(),
                            ec);
    return !ec;
}

QString chiaveUtente(const QString& nomeUtente) {
    return registry::SettingsKey(Impostazioni, QStringLiteral("Settings\\") + nomeUtente);
}

// Reads every table's row count: a file that opens but is damaged fails here.
void verifica(dao::Database& db) {
    for (const dao::TableDef& t : db.TableDefs())
        db.CountRows(t.Name);
}

// Opens the backup with the password: PasswordDiversa, Danneggiato or nothing.
std::optional<EsitoRipristino> controllaBackup(const QString& file, const QString& password,
                                               bool passwordRichiesta) {
    try {
        dao::Database db =
            dao::DBEngine::OpenDatabase(file, false, true, StringaConnessione(password));
        verifica(db);
        db.Close();
        return std::nullopt;
    } catch (const dao::DaoError& e) {
        if (e.Number() == dao::err::NotValidPassword)
            return passwordRichiesta ? std::optional(EsitoRipristino::PasswordDiversa)
                                     : std::nullopt;
        return EsitoRipristino::Danneggiato;
    }
}

// Copies the backup beside its final place; "" when it could not be copied.
QString copiaAccanto(const QString& scelto, const QString& destinazione) {
    const QFileInfo fi(destinazione);
    QString temporaneo =
        fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".ripristino");
    QFile::remove(temporaneo);
    if (!QFile::copy(scelto, temporaneo)) {
        QFile::remove(temporaneo);
        return {};
    }
    return temporaneo;
}

// Profiles compare without regard to case, as the login lists them.
bool profiloEsiste(const QString& cartella, const QString& nome) {
    if (QFileInfo::exists(cartella + nome))
        return true;
    for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool importaImpostazioni(const QString& fileReg, const QString& nomeUtente) {
    return QFileInfo::exists(fileReg) &&
           registry::ImportFile(fileReg, registry::Hive::CurrentUser, chiaveUtente(nomeUtente));
}

} // namespace

RisultatoBackup BackupUtente(dao::Database& db, const QString& cartella, const QString& fileUtente,
                             const QString& password) {
    try {
        db.Backup(cartella + fileUtente + QStringLiteral(".bak"), StringaConnessione(password));
    } catch (const dao::DaoError& e) {
        return {false, e.Description()};
    }
    const QString nome = NomeUtenteDaFile(fileUtente);
    if (registry::KeyExists(registry::Hive::CurrentUser, chiaveUtente(nome)) &&
        !EsportaImpostazioniUtente(nome, cartella + fileUtente + QStringLiteral(".reg")))
        return {false, cartella + fileUtente + QStringLiteral(".reg")};
    return {};
}

QString MessaggioBackup(const RisultatoBackup& r) {
    if (r.Ok)
        return {};
    return QStringLiteral("Backup non riuscito.\r") + r.Dettaglio;
}

RisultatoRipristino RipristinaBackup(const QString& scelto, const QString& cartella,
                                     const QString& fileCorrente, const QString& password,
                                     dao::Database& db, const ChiusuraProfilo& chiudi) {
    const QString nomeFile = QFileInfo(scelto).fileName();
    const QString nomeDatabase = nomeFile.chopped(std::min<qsizetype>(4, nomeFile.size()));
    RisultatoRipristino r{EsitoRipristino::NonValido,
                          nomeDatabase.chopped(std::min<qsizetype>(4, nomeDatabase.size()))};
    if (!nomeFile.endsWith(EstensioneBackup, Qt::CaseInsensitive) ||
        nomeFile.size() == EstensioneBackup.size())
        return r;
    const QString fileReg = scelto.chopped(3) + QStringLiteral("reg");
    const QString nomeUtente = NomeUtenteDaFile(nomeDatabase);
    const QString profilo = cartella + nomeDatabase;

    if (!profiloEsiste(cartella, nomeDatabase)) {
        // A new profile: its password is its owner's, so only a damaged file is refused.
        if (const auto esito = controllaBackup(scelto, password, false)) {
            r.Esito = *esito;
            return r;
        }
        const QString copia = copiaAccanto(scelto, profilo);
        if (copia.isEmpty() || !rinomina(copia, profilo)) {
            QFile::remove(copia);
            r.Esito = EsitoRipristino::ErroreCopia;
            return r;
        }
        r.Esito = EsitoRipristino::NuovoProfilo;
        r.ImpostazioniRipristinate = importaImpostazioni(fileReg, nomeUtente);
        return r;
    }
    if (nomeDatabase != fileCorrente) {
        r.Esito = EsitoRipristino::AltroUtente;
        return r;
    }
    if (const auto esito = controllaBackup(scelto, password, true)) {
        r.Esito = *esito;
        return r;
    }
    const QString copia = copiaAccanto(scelto, profilo);
    if (copia.isEmpty()) {
        r.Esito = EsitoRipristino::ErroreCopia;
        return r;
    }
    chiudi();
    db.Close();
    // The current file stays until the restored one has opened.
    const QString precedente =
        cartella + QStringLiteral(".") + nomeDatabase + QStringLiteral(".precedente");
    QFile::remove(precedente);
    const bool spostato = rinomina(profilo, precedente);
    if (spostato && rinomina(copia, profilo)) {
        try {
            db = ApriDatabaseUtente(profilo, password);
            verifica(db);
            QFile::remove(precedente);
            r.Esito = EsitoRipristino::UtenteCorrente;
            r.ImpostazioniRipristinate = importaImpostazioni(fileReg, nomeUtente);
            return r;
        } catch (const dao::DaoError&) {
            db.Close();
        }
    }
    QFile::remove(copia);
    if (spostato) {
        QFile::remove(profilo);
        rinomina(precedente, profilo);
    }
    try {
        db = ApriDatabaseUtente(profilo, password);
    } catch (const dao::DaoError&) {
    }
    r.Esito = spostato ? EsitoRipristino::ErroreRiapertura : EsitoRipristino::ErroreCopia;
    return r;
}

QString MessaggioRipristino(const RisultatoRipristino& r) {
    switch (r.Esito) {
    case EsitoRipristino::NuovoProfilo:
    case EsitoRipristino::UtenteCorrente:
        return {};
    case EsitoRipristino::NonValido:
        return QStringLiteral("Il file scelto non è un backup di Velmora: il suo nome deve "
                              "terminare con \".dat.bak\".");
    case EsitoRipristino::AltroUtente:
        return QStringLiteral("Utente ") + r.NomeUtente +
               QStringLiteral(" già esistente!\rImpossibile proseguire senza aver prima eliminato "
                              "il Database appartenente all'utente stesso.\rPer fare ciò è "
                              "necessario premere il pulsante ELIMINA nella finestra di LOGIN "
                              "che viene visualizzata all'avvio di Velmora.");
    case EsitoRipristino::PasswordDiversa:
        return QStringLiteral("Il backup di ") + r.NomeUtente +
               QStringLiteral(" non si apre con la password di accesso: ripristino annullato.");
    case EsitoRipristino::Danneggiato:
        return QStringLiteral("Il file di backup è danneggiato o non è un database di Velmora: "
                              "ripristino annullato.");
    case EsitoRipristino::ErroreCopia:
        return QStringLiteral("Impossibile copiare il file di backup: ripristino annullato.");
    case EsitoRipristino::ErroreRiapertura:
        return QStringLiteral("Impossibile aprire il database ripristinato: è stato rimesso il "
                              "database precedente.");
    }
    return {};
}
