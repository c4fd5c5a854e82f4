/*
 * Reads and writes the program's settings through the registry layer, and moves one user's section
 * out to a file and back. Calls that take a table key first resolve its section, then pass through
 * the overloads that take text, so the refusal of a plain FTP password covers both forms. The
 * per-user section is worked out from FileUtenteCorrente at each call, so the same key leads
 * elsewhere once another user logs in. An import is applied to the live settings first, and the
 * values directly under "Settings" are put back afterwards.
 */
#include "core/impostazioni.h"

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "platform/registry.h"

#include <QtDebug>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Letter by letter, so a name never changes length (no "ß" to "SS") and still matches the
// spelling of the profile file when names are compared without regard to case.
QString maiuscolo(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// Compares without regard to case because the store does: "FTPPASS" names the same value as
// "ftppass" and must be refused too.
bool eChiaveSegreta(const QString& chiave) {
    return chiave.compare(ChiaveFtpPass.Nome, Qt::CaseInsensitive) == 0;
}

} // namespace

QString SezioneUtente() {
    return "Settings\\" + maiuscolo(NomeUtenteDaFile(FileUtenteCorrente));
}

QString LeggiImpostazione(const QString& sezione, const QString& chiave,
                          const QString& predefinito) {
    return registry::GetSetting(Impostazioni, sezione, chiave, predefinito);
}

void ScriviImpostazione(const QString& sezione, const QString& chiave, const QString& valore) {
    // An empty value passes, so a plain password left in the store can still be blanked.
    if (eChiaveSegreta(chiave) && !valore.isEmpty()) {
        qWarning("Impostazioni: la password FTP non viene salvata in chiaro");
        return;
    }
    if (!registry::SaveSetting(Impostazioni, sezione, chiave, valore))
        qWarning() << "Impostazioni: impossibile salvare" << sezione << chiave;
}

QString SezioneDi(const ChiaveImpostazione& chiave) {
    switch (chiave.Sezione) {
    case SezioneImpostazione::Settings:
        return SezioneSettings;
    case SezioneImpostazione::Opzioni:
        return SezioneOpzioni;
    case SezioneImpostazione::Utente:
        break;
    }
    return SezioneUtente();
}

QString LeggiImpostazione(const ChiaveImpostazione& chiave) {
    return LeggiImpostazione(chiave, chiave.Predefinito.toString());
}

QString LeggiImpostazione(const ChiaveImpostazione& chiave, const QString& predefinito) {
    return LeggiImpostazione(SezioneDi(chiave), chiave.Nome.toString(), predefinito);
}

void ScriviImpostazione(const ChiaveImpostazione& chiave, const QString& valore) {
    ScriviImpostazione(SezioneDi(chiave), chiave.Nome.toString(), valore);
}

bool EsportaImpostazioniUtente(const QString& nomeUtente, const QString& percorsoFile) {
    if (nomeUtente.isEmpty())
        return false;
    return registry::ExportKey(registry::Hive::CurrentUser,
                               registry::SettingsKey(Impostazioni, "Settings\\" + nomeUtente),
                               percorsoFile, {ChiaveFtpPass.Nome.toString()});
}

bool ImportaImpostazioni(const QString& percorsoFile) {
    // Only the users' sections come back: the values of "Settings" itself (the update
    // address, the installation) and the other sections keep what they hold.
    using registry::Hive;
    const QString settings = registry::SettingsKey(Impostazioni, SezioneSettings);
    std::vector<std::pair<QString, std::optional<registry::Value>>> prima;
    // Taken before the import, which may overwrite these values. An entry that cannot be read
    // stays empty and is not written back below.
    for (const QString& nome : registry::ValueNames(Hive::CurrentUser, settings))
        prima.emplace_back(nome, registry::GetValue(Hive::CurrentUser, settings, nome));
    const bool ok = registry::ImportFile(percorsoFile, Hive::CurrentUser, settings);
    // Removes the values the file added. A name differing only in case counts as already there, so
    // it is restored below rather than deleted.
    for (const QString& nome : registry::ValueNames(Hive::CurrentUser, settings))
        if (std::none_of(prima.begin(), prima.end(), [&](const auto& p) {
                return p.first.compare(nome, Qt::CaseInsensitive) == 0;
            }))
            registry::DeleteValue(Hive::CurrentUser, settings, nome);
    // Runs even when the import failed, since part of the file may already have been applied; only
    // values that changed are rewritten.
    for (const auto& [nome, valore] : prima)
        if (valore && registry::GetValue(Hive::CurrentUser, settings, nome) != valore)
            registry::SetValue(Hive::CurrentUser, settings, nome, *valore);
    return ok;
}
