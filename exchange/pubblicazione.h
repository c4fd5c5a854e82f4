#pragma once
// Publishing a folder (normally an exported site) to the user's FTP server: the stored
// connection settings, the files that go up, and the upload itself.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace inet {
class Ftp;
}

struct ImpostazioniFTP {
    QString server;
    QString utente;
    QString password;
    QString cartellaLocale;
    QString cartellaRemota;
};

// The user's settings. The password comes from the secret store; a plain value left in the
// settings by an older version is still used until the next save.
ImpostazioniFTP LeggiImpostazioniFTP();
// Stores the settings; the password goes to the secret store only (where no store answers
// it is kept nowhere and asked again next time). Any plain value left earlier is cleared.
// False when the password could not be kept.
bool SalvaImpostazioniFTP(const ImpostazioniFTP& impostazioni);

// What a publishing of a folder does with the files that the folder's last site export
// wrote there (its list, VociElencoSito): nothing else of the folder is ever sent or listed,
// whatever else the user keeps there, and a listed file only as the export wrote it.
struct FileDelSito {
    QStringList DaInviare; // sent, in name order
    QStringList Privati;   // the site's files that are private all the same: never sent
    QStringList Mancanti;  // listed but no longer in the folder
    // Listed, but not a regular file lying in the folder once its links are resolved (a link
    // to a file elsewhere, a FIFO, a device, a folder): never sent.
    QStringList Esterni;
    // Listed, but no longer what the export wrote (another size, other bytes): never sent.
    // The checksum is compared as each file is sent, so a file found changed only then is
    // told by Pubblica.
    QStringList Cambiati;
    // Listed, but it could not be opened or read when it was to be sent (its permissions):
    // not sent. Told by Pubblica alone.
    QStringList NonLeggibili;
};
// Nothing when no site was exported into the folder. What it tells is found without reading
// the files whole (sizes, not checksums).
std::optional<FileDelSito> FileDaPubblicareIn(const QString& cartella);
// The files a publishing of the folder sends (none when it holds no site).
QStringList FileDaPubblicare(const QString& cartella);
// Whether the file is one the program keeps private: profiles and other databases (by name
// or by content), backups, settings files and exports of settings. A second guard: such a
// file is left out even when a site export put it in the folder (a record's picture field
// naming a profile).
bool FilePrivato(const QString& percorso);

enum class EsitoPubblicazione {
    Completata, // every file of the site went up
    Incompleta, // the rest went up; private or missing files of the site did not
    Errore,     // a command failed; the files after it were not sent
    GiaInCorso, // another publishing is running; nothing was done
    NessunSito, // no site was exported into the folder; nothing was done
};

inline const QString TestoErroreFTP = QStringLiteral("Errore di connessione al server FTP");
inline const QString TestoCompletato = QStringLiteral("Upload Sito Web Completato.");
inline const QString TestoNessunSito =
    QStringLiteral("Nessun sito esportato in questa cartella: niente da pubblicare.");

// Sends the files of the folder's site (FileDaPubblicareIn) into the remote folder,
// reporting progress through `stato` ("Uploadando file: ..." before each file, then the
// closing text or the connection error). Every command is checked: a refused login, a
// missing remote folder, a failed upload or a missing server address ends it with the
// error text. Each file of the site left out is reported ("Non pubblicato (file privato):
// ...", "Non pubblicato (file non trovato): ...", "Non pubblicato (non è un file regolare
// della cartella del sito): ...", "Non pubblicato (modificato dopo l'esportazione del
// sito): ...", "Non pubblicato (file non leggibile): ...") and counted in the closing text,
// which says "Completato" only when every file of the site went up; a file gone or
// unreadable when its turn comes is one of these, and the rest still go up. Each file is
// sent from the one opening whose bytes were found to be the ones the export listed.
// `esito`, when given, gets what became of each file.
EsitoPubblicazione Pubblica(const ImpostazioniFTP& impostazioni, const QString& cartella,
                            const std::function<void(const QString&)>& stato,
                            FileDelSito* esito = nullptr);
bool PubblicazioneInCorso();
// Stops the running publishing (the program is closing); it ends with the error text.
void AnnullaPubblicazione();
