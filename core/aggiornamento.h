#pragma once
// The update information: one line of "|"-separated fields read from the maker's server
// (latest version, upgrade link and size, lowest version the upgrade applies to, full
// package link and size), and what it means for the installed version.

#include <QString>
#include <QStringList>

// Where the update information is read: this key of the shared section "Settings", else
// the built-in address.
inline const QString ChiaveUrlAggiornamento = QStringLiteral("urlAggiornamento");
inline const QString UrlAggiornamentoPredefinito =
    QStringLiteral("http://www.velmora.example.org/velmoraweb/velmora.diz");
QString IndirizzoInfoAggiornamento();

// Major, minor and revision written in decimal and run together, read as a 16-bit number
// (3.7.0 gives 370, 3.10.0 gives 3100); 0 when it does not fit.
int NumeroVersioneInstallata(int maggiore, int minore, int revisione);
// The latest version number of field 0: rounded half to even, 0 when it does not fit 16 bits.
int NumeroUltimaVersione(const QString& campo);

// A body is accepted when it is not empty, holds "|" and does not hold "error" (lower case).
bool InfoAccettata(const QString& testo);

struct EsitoAggiornamento {
    enum class Stato {
        NonDisponibile, // body refused: no server, an error page, a failed read
        Aggiornato,     // installed >= latest
        Offerto,        // a newer version exists
    };
    Stato stato = Stato::NonDisponibile;
    bool upgradeApplicabile = false; // field 3 <= installed
    // The packages' links, only when they are well-formed http or https addresses; a link
    // that is not counts as no package.
    QString linkUpgrade, dimensioneUpgrade;
    QString linkCompleto, dimensioneCompleto;
};

EsitoAggiornamento ValutaInfoAggiornamento(const QString& testo, int installato);
