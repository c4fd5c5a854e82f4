#include "mainwin/backup.h"

#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/letturalimitata.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString EstensioneBackup = QStringLiteral(".dat.bak");

QString chiaveUtente(const QString& nomeUtente) {
    return registry::SettingsKey(Impostazioni, QStringLiteral("Settings\\") + nomeUtente);
}

// Every table's rows counted: a file that opens but cannot be read fails here.
void contaRighe(dao::Database& db) {
    for (const dao::TableDef& t : db.TableDefs())
        db.CountRows(t.Name);
}

// Every page checked by the engine, the layout a profile's, then every table's rows counted.
bool verifica(dao::Database& db) {
    if (!DatabaseIntegro(db) || !StrutturaProfilo(db))
        return false;
    contaRighe(db);
    return true;
}

// Whether the copy of a backup may become the profile: it must open with the login
// password, be whole and be laid out as a profile. A protected profile is never replaced
// by a file without a key, and a new profile must open with the login password too (or,
// for a user without one, be a database without a key): a file under an unknown key cannot
// be told from noise, so the user is told it is one or the other.
std::optional<EsitoRipristino> controllaCopia(const QString& file, const QString& password,
                                              bool profiloCorrente) {
    if (profiloCorrente && !password.isEmpty() && FileSenzaChiave(file))
        return EsitoRipristino::PasswordDiversa;
    try {
        dao::Database db =
            dao::DBEngine::OpenDatabase(file, false, true, StringaConnessione(password));
        const bool integro = verifica(db);
        db.Close();
        if (!integro)
            return EsitoRipristino::Danneggiato;
        return std::nullopt;
    } catch (const dao::DaoError& e) {
        if (e.Number() == dao::err::NotValidPassword)
            return profiloCorrente ? EsitoRipristino::PasswordDiversa
                                   : EsitoRipristino::ChiaveSconosciuta;
        return EsitoRipristino::Danneggiato;
    }
}

// Copies the backup beside its final place, readable and writable by its owner alone as a
// new profile is (a backup from a read-only medium must not make a read-only profile);
// "" when it could not be copied.
QString copiaAccanto(const QString& scelto, const QString& destinazione) {
    QString temporaneo = FileCopiaRipristino(destinazione);
    QFile::remove(temporaneo);
    // The backup as it was when opened: one that a writer keeps growing is not followed, and
    // one that changed while it was copied is no backup to put in place.
    bool cambiato = false;
    if (!CopiaFileLimitata(scelto, temporaneo, &cambiato) || cambiato ||
        !QFile::setPermissions(temporaneo, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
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
    // The settings file always belongs to this database: one from an earlier backup goes
    // first, so that a user without settings, or a failed export, leaves none beside it.
    const QString fileReg = cartella + fileUtente + QStringLiteral(".reg");
    if (QFileInfo::exists(fileReg) && !QFile::remove(fileReg))
        return {false, fileReg};
    const QString nome = NomeUtenteDaFile(fileUtente);
    if (registry::KeyExists(registry::Hive::CurrentUser, chiaveUtente(nome)) &&
        !EsportaImpostazioniUtente(nome, fileReg))
        return {false, fileReg};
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
    // A catalogue that the start-up kept aside under a numbered name ("mario.dat.bak.1")
    // restores as "mario.dat.bak" would.
    static const QRegularExpression numerata(QStringLiteral("\\.bak\\.[0-9]+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch numero = numerata.match(QFileInfo(scelto).fileName());
    const qsizetype numeroCopia = numero.hasMatch() ? numero.capturedLength() - 4 : 0;
    const QString nomeFile = QFileInfo(scelto).fileName().chopped(numeroCopia);
    const QString nomeDatabase = nomeFile.chopped(std::min<qsizetype>(4, nomeFile.size()));
    RisultatoRipristino r{EsitoRipristino::NonValido,
                          nomeDatabase.chopped(std::min<qsizetype>(4, nomeDatabase.size()))};
    if (!nomeFile.endsWith(EstensioneBackup, Qt::CaseInsensitive) ||
        nomeFile.size() == EstensioneBackup.size())
        return r;
    const QString fileReg = scelto.chopped(numeroCopia + 3) + QStringLiteral("reg");
    const QString nomeUtente = NomeUtenteDaFile(nomeDatabase);
    const QString profilo = cartella + nomeDatabase;
    const bool nuovo = !profiloEsiste(cartella, nomeDatabase);
    if (!nuovo && nomeDatabase != fileCorrente) {
        r.Esito = EsitoRipristino::AltroUtente;
        return r;
    }
    // What is checked is the copy that will be put in place, not the chosen file, which
    // could change in between.
    const QString copia = copiaAccanto(scelto, profilo);
    if (copia.isEmpty()) {
        r.Esito = EsitoRipristino::ErroreCopia;
        return r;
    }
    if (const auto esito = controllaCopia(copia, password, !nuovo)) {
        QFile::remove(copia);
        r.Esito = *esito;
        return r;
    }
    if (nuovo) {
        if (!RinominaSopra(copia, profilo)) {
            QFile::remove(copia);
            r.Esito = EsitoRipristino::ErroreCopia;
            return r;
        }
        r.Esito = EsitoRipristino::NuovoProfilo;
        r.ImpostazioniRipristinate = importaImpostazioni(fileReg, nomeUtente);
        return r;
    }
    chiudi();
    db.Close();
    // One rename puts the restored file over the current one, so the profile is always
    // there, whole; the current one is kept under a second name until the restored one
    // has opened.
    const QString precedente = FilePrecedenteRipristino(profilo);
    bool sostituito = false;
    if (ConservaPrecedente(profilo) && RinominaSopra(copia, profilo)) {
        sostituito = true;
        try {
            // The copy's pages were checked before it took the profile's place.
            db = ApriDatabaseUtente(profilo, password);
            contaRighe(db);
            QFile::remove(precedente);
            r.Esito = EsitoRipristino::UtenteCorrente;
            r.ImpostazioniRipristinate = importaImpostazioni(fileReg, nomeUtente);
            return r;
        } catch (const dao::DaoError&) {
        }
        db.Close();
        RinominaSopra(precedente, profilo);
    }
    QFile::remove(copia);
    QFile::remove(precedente);
    try {
        db = ApriDatabaseUtente(profilo, password);
    } catch (const dao::DaoError&) {
    }
    r.Esito = sostituito ? EsitoRipristino::ErroreRiapertura : EsitoRipristino::ErroreCopia;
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
    case EsitoRipristino::ChiaveSconosciuta:
        return QStringLiteral("Il file di backup è danneggiato, oppure è stato fatto con una "
                              "password diversa da quella di accesso: ripristino annullato.\r"
                              "Se è il backup di %1 protetto dalla sua password, per "
                              "ripristinarlo riavvia Velmora, accedi come %1 con quella password "
                              "(se %1 non è nell'elenco, aggiungilo con NUOVO) e ripeti il "
                              "ripristino.")
            .arg(r.NomeUtente);
    case EsitoRipristino::ErroreCopia:
        return QStringLiteral("Impossibile copiare il file di backup: ripristino annullato.");
    case EsitoRipristino::ErroreRiapertura:
        return QStringLiteral("Impossibile aprire il database ripristinato: è stato rimesso il "
                              "database precedente.");
    }
    return {};
}
