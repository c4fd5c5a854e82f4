#include "exchange/pubblicazione.h"

#include "core/impostazioni.h"
#include "platform/inet_ftp.h"
#include "platform/secrets.h"

#include <QDir>

namespace {

inet::Ftp* g_inCorso = nullptr;

QString chiaveSegreta() {
    return SezioneUtente() + QStringLiteral("\\") + ChiaveFtpPass.Nome.toString();
}

} // namespace

ImpostazioniFTP LeggiImpostazioniFTP() {
    ImpostazioniFTP i;
    i.server = LeggiImpostazione(ChiaveFtpServer);
    i.utente = LeggiImpostazione(ChiaveFtpUser);
    i.cartellaLocale = LeggiImpostazione(ChiaveFtpDirLocal);
    i.cartellaRemota = LeggiImpostazione(ChiaveFtpDirRemote);
    const auto protetta = secrets::Read(Impostazioni, chiaveSegreta());
    i.password = protetta ? *protetta : LeggiImpostazione(ChiaveFtpPass);
    return i;
}

bool SalvaImpostazioniFTP(const ImpostazioniFTP& i) {
    ScriviImpostazione(ChiaveFtpServer, i.server);
    ScriviImpostazione(ChiaveFtpUser, i.utente);
    ScriviImpostazione(ChiaveFtpDirLocal, i.cartellaLocale);
    ScriviImpostazione(ChiaveFtpDirRemote, i.cartellaRemota);
    ScriviImpostazione(ChiaveFtpPass, QString()); // no plain value stays behind
    if (i.password.isEmpty())
        return secrets::Remove(Impostazioni, chiaveSegreta());
    return secrets::Store(Impostazioni, chiaveSegreta(), i.password);
}

QStringList FileDaPubblicare(const QString& cartella) {
    if (cartella.isEmpty())
        return {};
    return QDir(cartella).entryList(QDir::Files, QDir::Name);
}

EsitoPubblicazione Pubblica(const ImpostazioniFTP& impostazioni, const QString& cartella,
                            const std::function<void(const QString&)>& stato) {
    if (g_inCorso)
        return EsitoPubblicazione::GiaInCorso;
    inet::Ftp ftp;
    g_inCorso = &ftp;
    struct Libera {
        ~Libera() { g_inCorso = nullptr; }
    } libera;
    const auto fine = [&](EsitoPubblicazione esito, const QString& testo) {
        g_inCorso = nullptr;
        if (stato)
            stato(testo);
        return esito;
    };
    ftp.setServer(impostazioni.server);
    ftp.setUserName(impostazioni.utente);
    ftp.setPassword(impostazioni.password);
    // Logging in (and changing folder) first tells a wrong account or folder before any
    // file is sent, also when the folder is empty.
    if (ftp.ChangeDir(impostazioni.cartellaRemota) != inet::FtpResult::Complete)
        return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
    const QDir dir(cartella);
    for (const QString& nome : FileDaPubblicare(cartella)) {
        if (stato)
            stato(QStringLiteral("Uploadando file: ") + nome);
        if (ftp.Put(dir.filePath(nome), nome) != inet::FtpResult::Complete)
            return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
    }
    return fine(EsitoPubblicazione::Completata, QStringLiteral("Upload Sito Web Completato."));
}

bool PubblicazioneInCorso() {
    return g_inCorso != nullptr;
}

void AnnullaPubblicazione() {
    if (g_inCorso)
        g_inCorso->Cancel();
}
