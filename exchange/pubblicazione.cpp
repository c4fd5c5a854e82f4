#include "exchange/pubblicazione.h"

#include "core/impostazioni.h"
#include "core/letturalimitata.h"
#include "exchange/sitohtml.h"
#include "platform/inet_ftp.h"
#include "platform/secrets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>

namespace {

inet::Ftp* g_inCorso = nullptr;
// Set when the running publishing is stopped between two commands (while a file is checked).
bool g_annullata = false;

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

namespace {

enum class StatoFile { DaInviare, Privato, Mancante, Esterno, Cambiato, NonLeggibile };

// What a listed file of the folder is now, from its name, type, place and size; `reale`
// gets the file it leads to once every link is resolved. A file is the site's only when it
// lies in the site's folder (`radice`, resolved too): a link to a file elsewhere would
// publish that file.
StatoFile statoFile(const QDir& dir, const QString& radice, const VoceElencoSito& voce,
                    QString& reale) {
    const QFileInfo fi(dir.filePath(voce.Nome));
    if (!fi.exists())
        return StatoFile::Mancante;
    reale = fi.canonicalFilePath();
    const QFileInfo vero(reale);
    const QString dentro = radice.endsWith(QLatin1Char('/')) ? radice : radice + QLatin1Char('/');
    if (radice.isEmpty() || reale.isEmpty() || !reale.startsWith(dentro) || !vero.isFile())
        return StatoFile::Esterno;
    if (FilePrivato(fi.filePath()))
        return StatoFile::Privato;
    if (voce.Impronta.isEmpty() || vero.size() != voce.Dimensione)
        return StatoFile::Cambiato;
    return StatoFile::DaInviare;
}

void aggiungi(FileDelSito& f, StatoFile stato, const QString& nome) {
    switch (stato) {
    case StatoFile::DaInviare:
        f.DaInviare << nome;
        break;
    case StatoFile::Privato:
        f.Privati << nome;
        break;
    case StatoFile::Mancante:
        f.Mancanti << nome;
        break;
    case StatoFile::Esterno:
        f.Esterni << nome;
        break;
    case StatoFile::Cambiato:
        f.Cambiati << nome;
        break;
    case StatoFile::NonLeggibile:
        f.NonLeggibili << nome;
        break;
    }
}

// What the user is told of a file of the site that is not sent.
QString nonPubblicato(StatoFile stato, const QString& nome) {
    switch (stato) {
    case StatoFile::DaInviare:
        break;
    case StatoFile::Privato:
        return QStringLiteral("Non pubblicato (file privato): ") + nome;
    case StatoFile::Mancante:
        return QStringLiteral("Non pubblicato (file non trovato): ") + nome;
    case StatoFile::Esterno:
        return QStringLiteral("Non pubblicato (non è un file regolare della cartella del sito): ") +
               nome;
    case StatoFile::Cambiato:
        return QStringLiteral("Non pubblicato (modificato dopo l'esportazione del sito): ") + nome;
    case StatoFile::NonLeggibile:
        return QStringLiteral("Non pubblicato (file non leggibile): ") + nome;
    }
    return {};
}

// What a file that passed the check by its name and size is found to be on opening it.
StatoFile statoApertura(AperturaFileRegolare apertura) {
    switch (apertura) {
    case AperturaFileRegolare::Aperto:
        return StatoFile::DaInviare;
    case AperturaFileRegolare::NonTrovato:
        return StatoFile::Mancante;
    case AperturaFileRegolare::NonLeggibile:
        return StatoFile::NonLeggibile;
    case AperturaFileRegolare::NonRegolare:
        return StatoFile::Esterno;
    }
    return StatoFile::NonLeggibile;
}

} // namespace

std::optional<FileDelSito> FileDaPubblicareIn(const QString& cartella) {
    const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(cartella);
    if (!voci)
        return std::nullopt;
    const QDir dir(cartella);
    const QString radice = QFileInfo(cartella).canonicalFilePath();
    FileDelSito f;
    for (const VoceElencoSito& v : *voci) {
        QString reale;
        aggiungi(f, statoFile(dir, radice, v, reale), v.Nome);
    }
    return f;
}

QStringList FileDaPubblicare(const QString& cartella) {
    const std::optional<FileDelSito> f = FileDaPubblicareIn(cartella);
    return f ? f->DaInviare : QStringList();
}

EsitoPubblicazione Pubblica(const ImpostazioniFTP& impostazioni, const QString& cartella,
                            const std::function<void(const QString&)>& stato, FileDelSito* esito) {
    if (g_inCorso)
        return EsitoPubblicazione::GiaInCorso;
    const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(cartella);
    if (!voci) {
        if (stato)
            stato(TestoNessunSito);
        return EsitoPubblicazione::NessunSito;
    }
    const QDir dir(cartella);
    const QString radice = QFileInfo(cartella).canonicalFilePath();
    FileDelSito prima;
    for (const VoceElencoSito& v : *voci) {
        QString reale;
        aggiungi(prima, statoFile(dir, radice, v, reale), v.Nome);
    }
    // What became of each file, as it goes: the files still to send are not counted yet.
    const QSet<QString> daInviare(prima.DaInviare.begin(), prima.DaInviare.end());
    FileDelSito sito = prima;
    sito.DaInviare.clear();
    inet::Ftp ftp;
    g_inCorso = &ftp;
    g_annullata = false;
    struct Libera {
        ~Libera() { g_inCorso = nullptr; }
    } libera;
    const auto fine = [&](EsitoPubblicazione e, const QString& testo) {
        g_inCorso = nullptr;
        if (esito)
            *esito = sito;
        if (stato)
            stato(testo);
        return e;
    };
    ftp.setServer(impostazioni.server);
    ftp.setUserName(impostazioni.utente);
    ftp.setPassword(impostazioni.password);
    // Logging in (and changing folder) first tells a wrong account or folder before any
    // file is sent, also when the folder is empty.
    if (ftp.ChangeDir(impostazioni.cartellaRemota) != inet::FtpResult::Complete)
        return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
    if (stato) {
        for (const QString& nome : sito.Privati)
            stato(nonPubblicato(StatoFile::Privato, nome));
        for (const QString& nome : sito.Mancanti)
            stato(nonPubblicato(StatoFile::Mancante, nome));
        for (const QString& nome : sito.Esterni)
            stato(nonPubblicato(StatoFile::Esterno, nome));
        for (const QString& nome : sito.Cambiati)
            stato(nonPubblicato(StatoFile::Cambiato, nome));
    }
    for (const VoceElencoSito& v : *voci) {
        if (!daInviare.contains(v.Nome))
            continue;
        if (stato)
            stato(QStringLiteral("Uploadando file: ") + v.Nome);
        // Checked again as it is opened, and its bytes with the checksum of the export; the
        // file is then sent from that same opening, so what goes up is what was checked.
        // A file gone or unreadable by now is one more file not sent, told like the others:
        // the server has done nothing wrong, and the rest still go up.
        QString reale;
        StatoFile ora = statoFile(dir, radice, v, reale);
        QFile file;
        if (ora == StatoFile::DaInviare)
            ora = statoApertura(ApriFileRegolare(reale, file));
        if (ora == StatoFile::DaInviare) {
            const std::optional<VoceElencoSito> letta =
                ImprontaContenuto(file, [] { QCoreApplication::processEvents(); });
            if (!letta && file.error() != QFileDevice::NoError)
                ora = StatoFile::NonLeggibile;
            else if (!letta || letta->Dimensione != v.Dimensione || letta->Impronta != v.Impronta ||
                     !file.seek(0))
                ora = StatoFile::Cambiato;
        }
        // Stopped while the file was checked: nothing more is sent.
        if (g_annullata)
            return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
        if (ora != StatoFile::DaInviare) {
            aggiungi(sito, ora, v.Nome);
            if (stato)
                stato(nonPubblicato(ora, v.Nome));
            continue;
        }
        if (ftp.Put(file, v.Dimensione, v.Nome) != inet::FtpResult::Complete)
            return fine(EsitoPubblicazione::Errore, TestoErroreFTP);
        sito.DaInviare << v.Nome;
    }
    const qsizetype omessi = sito.Privati.size() + sito.Mancanti.size() + sito.Esterni.size() +
                             sito.Cambiati.size() + sito.NonLeggibili.size();
    if (omessi == 0)
        return fine(EsitoPubblicazione::Completata, TestoCompletato);
    QString testo = QStringLiteral("Upload Sito Web non completo: inviati %1 file su %2")
                        .arg(sito.DaInviare.size())
                        .arg(sito.DaInviare.size() + omessi);
    if (const qsizetype n = sito.Privati.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file privato non pubblicato")
                        : QStringLiteral(", %1 file privati non pubblicati").arg(n);
    if (const qsizetype n = sito.Mancanti.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file non trovato")
                        : QStringLiteral(", %1 file non trovati").arg(n);
    if (const qsizetype n = sito.Esterni.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file non regolare o esterno alla cartella")
                        : QStringLiteral(", %1 file non regolari o esterni alla cartella").arg(n);
    if (const qsizetype n = sito.Cambiati.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file modificato dopo l'esportazione")
                        : QStringLiteral(", %1 file modificati dopo l'esportazione").arg(n);
    if (const qsizetype n = sito.NonLeggibili.size(); n > 0)
        testo += n == 1 ? QStringLiteral(", 1 file non leggibile")
                        : QStringLiteral(", %1 file non leggibili").arg(n);
    return fine(EsitoPubblicazione::Incompleta, testo + QStringLiteral("."));
}

bool PubblicazioneInCorso() {
    return g_inCorso != nullptr;
}

void AnnullaPubblicazione() {
    if (g_inCorso) {
        g_annullata = true;
        g_inCorso->Cancel();
    }
}
