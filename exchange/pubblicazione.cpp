#include "exchange/pubblicazione.h"

#include "core/impostazioni.h"
#include "exchange/sitohtml.h"
#include "platform/inet_ftp.h"
#include "platform/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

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

namespace {

// Extensions of files that hold a catalogue or settings: profiles and the add-on's backups
// (.dat), backups (.bak), settings and their exports (.reg, .ini), database files.
const QStringList EstensioniPrivate = {
    QStringLiteral("dat"),    QStringLiteral("bak"),     QStringLiteral("reg"),
    QStringLiteral("ini"),    QStringLiteral("db"),      QStringLiteral("db3"),
    QStringLiteral("sqlite"), QStringLiteral("sqlite3"), QStringLiteral("lock"),
};

// Beginnings of the files a site holds (pictures, sounds, documents): such a file is never
// taken for a database by its bytes (other files that look like noise are left out).
bool firmaNota(QByteArrayView inizio) {
    struct Firma {
        const char* byte;
        qsizetype lunghezza;
    };
    // At least three fixed bytes each: a protected database begins with random ones, and
    // a shorter mark would let one in every few thousand through.
    static const Firma firme[] = {{"\xFF\xD8\xFF", 3}, {"\x89PNG", 4}, {"GIF8", 4}, {"RIFF", 4},
                                  {"ID3", 3},          {"%PDF", 4},    {"OggS", 4}, {"fLaC", 4},
                                  {"PK\x03\x04", 4},   {"II*\0", 4},   {"MM\0*", 4}};
    for (const Firma& f : firme)
        if (inizio.startsWith(QByteArrayView(f.byte, f.lunghezza)))
            return true;
    return false;
}

// A database by its bytes: the engine's plain header, or whole pages of cipher text (a
// protected profile or the add-on's database under any name).
bool contenutoDatabase(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pagina = f.read(1024);
    if (pagina.startsWith(QByteArray("SQLite format 3", 16)))
        return true;
    if (pagina.size() < 1024 || f.size() % 1024 != 0 || firmaNota(pagina))
        return false;
    std::array<bool, 256> visto{};
    int diversi = 0;
    for (const char c : pagina) {
        bool& v = visto[quint8(c)];
        diversi += v ? 0 : 1;
        v = true;
    }
    return diversi >= 128;
}

} // namespace

bool FilePrivato(const QString& percorso) {
    const QFileInfo fi(percorso);
    const QString nome = fi.fileName().toLower();
    if (EstensioniPrivate.contains(fi.suffix().toLower()) ||
        nome == QLatin1String("personalizza.pls") || nome.contains(QLatin1String(".dat.")) ||
        nome.contains(QLatin1String(".pls.")) || nome.endsWith(QLatin1String("-journal")) ||
        nome.endsWith(QLatin1String("-wal")) || nome.endsWith(QLatin1String("-shm")))
        return true;
    return contenutoDatabase(percorso);
}

std::optional<FileDelSito> FileDaPubblicareIn(const QString& cartella) {
    const std::optional<QStringList> elenco = ElencoSito(cartella);
    if (!elenco)
        return std::nullopt;
    const QDir dir(cartella);
    FileDelSito f;
    for (const QString& nome : *elenco) {
        const QString percorso = dir.filePath(nome);
        if (!QFileInfo(percorso).isFile())
            f.Mancanti << nome;
        else if (FilePrivato(percorso))
            f.Privati << nome;
        else
            f.DaInviare << nome;
    }
    return f;
}

QStringList FileDaPubblicare(const QString& cartella) {
    const std::optional<FileDelSito> f = FileDaPubblicareIn(cartella);
    return f ? f->DaInviare : QStringList();
}

EsitoPubblicazione Pubblica(const ImpostazioniFTP& impostazioni, const QString& cartella,
                            const std::function<void(const QString&)>& stato) {
    if (g_inCorso)
        return EsitoPubblicazione::GiaInCorso;
    const std::optional<FileDelSito> sito = FileDaPubblicareIn(cartella);
    if (!sito) {
        if (stato)
            stato(TestoNessunSito);
        return EsitoPubblicazione::NessunSito;
    }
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
    if (stato) {
        for (const QString& nome : sito->Privati)
            stato(QStringLiteral("Non pubblicato (file privato): ") + nome);
        for (const QString& nome : sito->Mancanti)
            stato(QStringLiteral("Non pubblicato (file non trovato): ") + nome);
    }
    const QDir dir(cartella);
    for (const QString& nome : sito->DaInviare) {
        if (stato)
            stato(QStringLiteral("Uploadando file: ") + nome);
        if (ftp.Put(dir.filePath(nome), nome) != inet::FtpResult::Complete)
            return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
    }
    if (sito->Privati.isEmpty() && sito->Mancanti.isEmpty())
        return fine(EsitoPubblicazione::Completata, TestoCompletato);
    const qsizetype tutti = sito->DaInviare.size() + sito->Privati.size() + sito->Mancanti.size();
    QString testo = QStringLiteral("Upload Sito Web non completo: inviati %1 file su %2")
                        .arg(sito->DaInviare.size())
                        .arg(tutti);
    if (const qsizetype n = sito->Privati.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file privato non pubblicato")
                        : QStringLiteral(", %1 file privati non pubblicati").arg(n);
    if (const qsizetype n = sito->Mancanti.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file non trovato")
                        : QStringLiteral(", %1 file non trovati").arg(n);
    return fine(EsitoPubblicazione::Incompleta, testo + QStringLiteral("."));
}

bool PubblicazioneInCorso() {
    return g_inCorso != nullptr;
}

void AnnullaPubblicazione() {
    if (g_inCorso)
        g_inCorso->Cancel();
}
