#pragma once
// Publishing a folder (normally an exported site) to the user's FTP server: the stored
// connection settings, the files that go up, and the upload itself.

#include <QString>
#include <QStringList>

#include <functional>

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

// The files of one folder that a publishing sends: plain files, no hidden ones, no
// subfolders, sorted by name, and none of the files the program keeps private.
QStringList FileDaPubblicare(const QString& cartella);
// The plain files of the folder that a publishing leaves out because they are private:
// profiles and other databases (by name or by content), backups, settings files and
// exports of settings, whatever folder they are in.
QStringList FileEsclusiDallaPubblicazione(const QString& cartella);
// Whether the file is one of those.
bool FilePrivato(const QString& percorso);

enum class EsitoPubblicazione {
    Completata, // every file went up
    Errore,     // a command failed; the files after it were not sent
    GiaInCorso, // another publishing is running; nothing was done
};

inline const QString TestoErroreFTP = QStringLiteral("Errore di connessione al server FTP");

// Sends every file of the folder into the remote folder, reporting progress through
// `stato` ("Uploadando file: ..." before each file, then "Upload Sito Web Completato." or
// the connection error). Every command is checked: a refused login, a missing remote
// folder, a failed upload or a missing server address ends it with the error text.
// Each private file left out is reported first ("Non pubblicato (file privato): ...") and
// counted in the closing text.
EsitoPubblicazione Pubblica(const ImpostazioniFTP& impostazioni, const QString& cartella,
                            const std::function<void(const QString&)>& stato);
bool PubblicazioneInCorso();
// Stops the running publishing (the program is closing); it ends with the error text.
void AnnullaPubblicazione();
