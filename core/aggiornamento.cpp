/*
 * Decides whether a newer program version is on offer and which download links go with it.
 * ValutaInfoAggiornamento drops text that InfoAccettata refuses, splits the rest into fields and
 * compares the latest version with the installed one. Links are copied only once inet::IsHttpUrl
 * accepts them, so a result can be Offerto with both links empty.
 */
#include "core/aggiornamento.h"

#include "core/impostazioni.h"
#include "core/valore.h"
#include "platform/inet.h"

#include <cmath>

QString IndirizzoInfoAggiornamento() {
    return LeggiImpostazione(SezioneSettings, ChiaveUrlAggiornamento, UrlAggiornamentoPredefinito);
}

namespace {

int intero16(double v) {
    const double r = std::nearbyint(v); // half to even, as an assignment to an integer rounds
    // NaN fails both comparisons and gives 0, as an infinity does; 370.5 gives 370 and 371.5 gives
    // 372.
    return r >= -32768 && r <= 32767 ? int(r) : 0;
}

} // namespace

int NumeroVersioneInstallata(int maggiore, int minore, int revisione) {
    const QString cifre =
        QString::number(maggiore) + QString::number(minore) + QString::number(revisione);
    bool ok = false;
    const long long v = cifre.toLongLong(&ok);
    return ok && v >= -32768 && v <= 32767 ? int(v) : 0;
}

int NumeroUltimaVersione(const QString& campo) {
    return intero16(ValoreNumerico(campo));
}

bool InfoAccettata(const QString& testo) {
    return !testo.isEmpty() && !testo.contains(QStringLiteral("error")) && testo.contains('|');
}

EsitoAggiornamento ValutaInfoAggiornamento(const QString& testo, int installato) {
    EsitoAggiornamento esito;
    if (!InfoAccettata(testo))
        return esito;
    // A file saved on the server usually ends with a line break; it belongs to no field.
    QString riga = testo;
    while (riga.endsWith('\n') || riga.endsWith('\r'))
        riga.chop(1);
    QStringList campi = riga.split('|');
    // InfoAccettata guarantees just one separator, so "380|" splits into two fields; padding to
    // six keeps campi[5] in range.
    while (campi.size() < 6)
        campi << QString();
    if (installato >= NumeroUltimaVersione(campi[0])) {
        esito.stato = EsitoAggiornamento::Stato::Aggiornato;
        return esito;
    }
    esito.stato = EsitoAggiornamento::Stato::Offerto;
    if (inet::IsHttpUrl(campi[4])) {
        esito.linkCompleto = campi[4];
        esito.dimensioneCompleto = campi[5];
    }
    // This limit is compared unrounded, so 370.4 excludes an installed 370.
    esito.upgradeApplicabile = ValoreNumerico(campi[3]) <= installato;
    if (esito.upgradeApplicabile && inet::IsHttpUrl(campi[1])) {
        esito.linkUpgrade = campi[1];
        esito.dimensioneUpgrade = campi[2];
    }
    return esito;
}
