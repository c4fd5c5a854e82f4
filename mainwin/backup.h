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
// settings section to "<file>.reg" (a user without settings gets no ".reg", and an older
// one there is removed, so the two files always belong together). The folder ends with "/".
RisultatoBackup BackupUtente(dao::Database& db, const QString& cartella, const QString& fileUtente,
                             const QString& password);
QString MessaggioBackup(const RisultatoBackup& risultato);

enum class EsitoRipristino {
    NuovoProfilo,    // restored as a profile that did not exist
    UtenteCorrente,  // the logged-in user's profile replaced and reopened
    NonValido,       // the name does not end in ".dat.bak"
    AltroUtente,     // another user's profile is in the way: nothing done
    PasswordDiversa, // the backup does not open with the login password: nothing done
    Danneggiato,     // the backup is no readable database, or not a profile: nothing done
    // A new profile's backup under a key other than the login password's, or noise: the
    // two cannot be told apart. Nothing done.
    ChiaveSconosciuta,
    ErroreCopia,      // the backup could not be copied in: nothing changed
    ErroreRiapertura, // the restored file would not open: the previous one was put back
    // The backup or its settings file is a FIFO, a device or a folder (or a link to one):
    // refused before anything waited on it or read it. Nothing done.
    NonRegolare
};

struct RisultatoRipristino {
    EsitoRipristino Esito;
    QString NomeUtente; // as the backup names it
    bool ImpostazioniRipristinate = false;
    // A catalogue the start-up kept ("mario.dat.bak.1"): it has no settings file of its own,
    // so none was imported.
    bool CatalogoConservato = false;
    QString File = {}; // the file refused as NonRegolare, or the kept catalogue restored
};

// What closing the profile's windows and database takes before its file is replaced.
using ChiusuraProfilo = std::function<void()>;

// Restores the chosen backup into the program folder (ending with "/"). Its copy must open
// with the login password and pass the engine's check of every page before it replaces
// anything; a protected profile never takes a file without a key. The restored file is
// renamed over the profile in one step and made its owner's alone (0600). Its settings
// file must sit beside it, and only the backed-up user's own section is imported from it;
// a catalogue the start-up kept has none, and a settings file beside it is someone else's.
// Only regular files are read, each no further than it reached when opened.
RisultatoRipristino RipristinaBackup(const QString& scelto, const QString& cartellaProgramma,
                                     const QString& fileUtenteCorrente, const QString& password,
                                     dao::Database& db, const ChiusuraProfilo& chiudi);
// The message of a restore that did not go through, or of one that left the settings as
// they were because the catalogue restored has none ("" otherwise).
QString MessaggioRipristino(const RisultatoRipristino& risultato);
