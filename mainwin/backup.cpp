#include "mainwin/backup.h"

#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/letturalimitata.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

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
        // The own backup of a user without a password has no key: one that asks for a key
        // is not that backup, whatever it is.
        if (e.Number() == dao::err::NotValidPassword && !(profiloCorrente && password.isEmpty()))
            return profiloCorrente ? EsitoRipristino::PasswordDiversa
                                   : EsitoRipristino::ChiaveSconosciuta;
        return EsitoRipristino::Danneggiato;
    }
}

// Copies what is left of `sorgente` into `copia`, no further than `sorgente` reached when
// opened: false when it could not be copied, or changed meanwhile (a file caught while it is
// written is no backup to put in place).
bool copiaLimitata(QFile& sorgente, QFileDevice& copia) {
    LetturaLimitata lettura;
    lettura.Inizia(sorgente);
    return lettura.CopiaIn(copia) && sorgente.error() == QFileDevice::NoError && copia.flush() &&
           !lettura.Cresciuto() && !lettura.Accorciato();
}

// Copies the opened backup beside its final place, readable and writable by its owner alone
// as a new profile is (a backup from a read-only medium must not make a read-only profile);
// "" when it could not be copied.
QString copiaAccanto(QFile& backup, const QString& destinazione) {
    QString temporaneo = FileCopiaRipristino(destinazione);
    QFile::remove(temporaneo);
    QFile copia(temporaneo);
    if (!copia.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {};
    const bool ok = copiaLimitata(backup, copia);
    copia.close();
    if (!ok) {
        copia.remove();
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

// The settings file beside the backup, read now into a private copy, so that what is
// imported later is what lay beside the backup when it was chosen. Only Aperto leaves a copy
// to import; a missing or unreadable file restores the backup without settings, as before.
AperturaFileRegolare copiaImpostazioni(const QString& fileReg, QTemporaryFile& copia) {
    QFile sorgente;
    const AperturaFileRegolare apertura = ApriFileRegolare(fileReg, sorgente);
    if (apertura != AperturaFileRegolare::Aperto)
        return apertura;
    const bool ok = copia.open() && copiaLimitata(sorgente, copia);
    copia.close();
    return ok ? AperturaFileRegolare::Aperto : AperturaFileRegolare::NonLeggibile;
}

bool importaImpostazioni(const QString& copia, const QString& nomeUtente) {
    return !copia.isEmpty() &&
           registry::ImportFile(copia, registry::Hive::CurrentUser, chiaveUtente(nomeUtente));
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
    // A FIFO would hold the open up for ever, a device would be copied without end: both
    // files are opened as regular files before anything is read or written.
    QFile backup;
    switch (ApriFileRegolare(scelto, backup)) {
    case AperturaFileRegolare::Aperto:
        break;
    case AperturaFileRegolare::NonRegolare:
        r.Esito = EsitoRipristino::NonRegolare;
        r.File = scelto;
        return r;
    case AperturaFileRegolare::NonTrovato:
    case AperturaFileRegolare::NonLeggibile:
        r.Esito = EsitoRipristino::ErroreCopia;
        return r;
    }
    // A kept catalogue is a profile's file alone: a settings file beside it belongs to
    // another backup.
    QTemporaryFile impostazioni;
    QString copiaImpostazioniUtente;
    if (numeroCopia > 0) {
        r.CatalogoConservato = true;
        r.File = scelto;
    } else {
        const AperturaFileRegolare apertura = copiaImpostazioni(fileReg, impostazioni);
        if (apertura == AperturaFileRegolare::NonRegolare) {
            r.Esito = EsitoRipristino::NonRegolare;
            r.File = fileReg;
            return r;
        }
        if (apertura == AperturaFileRegolare::Aperto)
            copiaImpostazioniUtente = impostazioni.fileName();
    }
    // What is checked is the copy that will be put in place, not the chosen file, which
    // could change in between.
    const QString copia = copiaAccanto(backup, profilo);
    backup.close();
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
        r.ImpostazioniRipristinate = importaImpostazioni(copiaImpostazioniUtente, nomeUtente);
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
            r.ImpostazioniRipristinate = importaImpostazioni(copiaImpostazioniUtente, nomeUtente);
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
        if (!r.CatalogoConservato)
            return {};
        return QStringLiteral("Il catalogo %1 è stato ripristinato senza impostazioni: è un "
                              "catalogo conservato all'avvio di Velmora e non ha un file di "
                              "impostazioni proprio (un file .reg accanto a esso appartiene a un "
                              "altro backup). Le impostazioni di %2 non sono state cambiate.")
            .arg(QFileInfo(r.File).fileName(), r.NomeUtente);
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
    case EsitoRipristino::NonRegolare:
        return QStringLiteral("%1 non è un file regolare (è una cartella, una FIFO o un "
                              "dispositivo): non può essere letto. Ripristino annullato.")
            .arg(QDir::toNativeSeparators(r.File));
    }
    return {};
}
