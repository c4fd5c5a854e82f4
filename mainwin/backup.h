#pragma once
// Backup and restore of a profile: the user's database and the user's settings section,
// saved side by side as "<user>.dat.bak" and "<user>.dat.reg" and brought back from them.

#include "platform/dao.h"

#include <QString>

#include <functional>

struct RisultatoBackup {
    bool Ok = true;
    QString Dettaglio; // why it failed
};

// Copies the open database through the engine's online backup with the same password to
// a temporary file, renamed to "<file>.bak" only once complete, and exports the user's
// settings section to "<file>.reg". The folder ends with "/".
RisultatoBackup BackupUtente(dao::Database& db, const QString& cartella, const QString& fileUtente,
                             const QString& password);
QString MessaggioBackup(const RisultatoBackup& risultato);

enum class EsitoRipristino {
    NuovoProfilo,    // restored as a profile that did not exist
    UtenteCorrente,  // the logged-in user's profile replaced and reopened
    NonValido,       // the name does not end in ".dat.bak"
    AltroUtente,     // another user's profile is in the way: nothing done
    PasswordDiversa, // the backup does not open with the login password: nothing done
    Danneggiato,     // the backup is no readable database: nothing done
    ErroreCopia,     // the backup could not be copied in: nothing changed
    ErroreRiapertura // the restored file would not open: the previous one was put back
};

struct RisultatoRipristino {
    EsitoRipristino Esito;
    QString NomeUtente; // as the backup names it
    bool ImpostazioniRipristinate = false;
};

// What closing the profile's windows and database takes before its file is replaced.
using ChiusuraProfilo = std::function<void()>;

// Restores the chosen backup into the program folder (ending with "/"). A backup of the
// logged-in user is first opened with the login password; its settings file must sit
// beside it, and only the backed-up user's own settings section is imported from it.
RisultatoRipristino RipristinaBackup(const QString& scelto, const QString& cartellaProgramma,
                                     const QString& fileUtenteCorrente, const QString& password,
                                     dao::Database& db, const ChiusuraProfilo& chiudi);
// The message of a restore that did not go through ("" otherwise).
QString MessaggioRipristino(const RisultatoRipristino& risultato);
