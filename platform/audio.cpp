/*
 * Runs playback command strings against a table of open devices. mciSendString hands the text to
 * esegui, which splits it into words and acts on the first one; open adds a device to the table,
 * play and status look it up, and close takes it out. The table, the back end factory and the
 * observer live in the single object returned by stato(). SuonaFile goes through the same
 * commands, so it shares the table with other callers under its fixed alias.
 */
#include "platform/audio.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStringList>
#include <QUrl>

#include <map>

namespace audio {

namespace {

class DispositivoQt : public Dispositivo {
public:
    DispositivoQt() { m_player.setAudioOutput(&m_uscita); }
    ~DispositivoQt() override { m_player.stop(); }

    bool Apri(const QString& file) override {
        const QFileInfo info(file);
        // setSource returns nothing, so this check is what lets Apri report failure. A readable
        // file that is not audio still opens here.
        if (!info.isFile() || !info.isReadable())
            return false;
        m_player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        return true;
    }
    bool Suona() override {
        m_player.play();
        return true;
    }
    QString Modo() const override {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState:
            return QStringLiteral("playing");
        case QMediaPlayer::PausedState:
            return QStringLiteral("paused");
        default:
            break;
        }
        // Neither playing nor paused: the media status tells a file still loading, or none set,
        // from one that has stopped or not yet started.
        const auto s = m_player.mediaStatus();
        return s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::NoMedia
                   ? QStringLiteral("not ready")
                   : QStringLiteral("stopped");
    }

private:
    // Declared before the player so that it is destroyed after it; the player holds a pointer to
    // this output.
    QAudioOutput m_uscita;
    QMediaPlayer m_player;
};

struct Stato {
    Fabbrica fabbrica;
    std::function<void(const QString&, int)> osservatore;
    std::map<QString, std::unique_ptr<Dispositivo>> aperti; // by lower-case name
    bool pulizia = false;
};

Stato& stato() {
    static Stato s;
    return s;
}

std::unique_ptr<Dispositivo> nuovoDispositivo() {
    Stato& s = stato();
    if (s.fabbrica)
        return s.fabbrica();
    // Players must go before the application object does.
    if (!s.pulizia && QCoreApplication::instance()) {
        // Qt runs this routine while the application object is being destroyed. One registration
        // is enough, since ChiudiTutto closes whatever is open at that time.
        qAddPostRoutine(ChiudiTutto);
        s.pulizia = true;
    }
    return std::make_unique<DispositivoQt>();
}

// Splits a command into words; a word in double quotes keeps its blanks.
QStringList parole(const QString& comando) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = comando.size();
    while (i < n) {
        while (i < n && comando[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString parola;
        if (comando[i] == '"') {
            // A missing closing quote makes the rest of the command one word. For example, open "a
            // b.mp3" alias x gives four words: open, a b.mp3, alias, x. An empty pair of quotes
            // gives an empty word, which is refused as a file or device name.
            const qsizetype fine = comando.indexOf('"', i + 1);
            const qsizetype stop = fine < 0 ? n : fine;
            parola = comando.mid(i + 1, stop - i - 1);
            i = fine < 0 ? n : fine + 1;
        } else {
            // A quote counts only at the start of a word; inside one it is an ordinary character.
            while (i < n && !comando[i].isSpace())
                parola += comando[i++];
        }
        out << parola;
    }
    return out;
}

int open(const QStringList& p) {
    if (p.size() < 2 || p[1].isEmpty())
        return mciParametroMancante;
    const QString& file = p[1];
    QString nome = file;
    // Options come as keyword and value pairs after the file. Without an alias the file text
    // itself becomes the device name, a repeated alias replaces the earlier one, and the value of
    // type is accepted but not used.
    for (qsizetype i = 2; i < p.size(); i += 2) {
        const QString chiave = p[i].toLower();
        if (i + 1 >= p.size())
            return mciParametroMancante;
        if (chiave == QLatin1String("alias"))
            nome = p[i + 1];
        else if (chiave != QLatin1String("type"))
            return mciParolaSconosciuta;
    }
    Stato& s = stato();
    const QString chiave = nome.toLower();
    // Tested before a device is created, so a refused open neither touches the file nor disturbs
    // the device holding the name.
    if (s.aperti.count(chiave))
        return mciAliasInUso;
    std::unique_ptr<Dispositivo> d = nuovoDispositivo();
    if (!d || !d->Apri(file))
        return mciFileNonApribile;
    // The name is taken only once Apri has succeeded; after a failed open it stays free.
    s.aperti.emplace(chiave, std::move(d));
    return mciOk;
}

Dispositivo* trova(const QString& nome) {
    auto& aperti = stato().aperti;
    const auto it = aperti.find(nome.toLower());
    return it == aperti.end() ? nullptr : it->second.get();
}

int esegui(const QString& comando, QString* risposta) {
    const QStringList p = parole(comando);
    if (p.isEmpty())
        return mciComandoSconosciuto;
    const QString verbo = p[0].toLower();
    if (verbo == QLatin1String("open"))
        return open(p);
    if (p.size() < 2 || p[1].isEmpty())
        return mciParametroMancante;
    if (verbo == QLatin1String("close")) {
        if (p.size() > 2)
            return mciParolaSconosciuta;
        auto& aperti = stato().aperti;
        const auto it = aperti.find(p[1].toLower());
        if (it == aperti.end())
            return mciDispositivoSconosciuto;
        // Out of the table before it goes, so that nothing reaches a half-closed device.
        std::unique_ptr<Dispositivo> d = std::move(it->second);
        aperti.erase(it);
        return mciOk;
    }
    // A null result is not reported at once: each verb checks its word count first. So "play x y"
    // with no x open gives 278, not 263.
    Dispositivo* d = trova(p[1]);
    if (verbo == QLatin1String("play")) {
        if (p.size() > 2)
            return mciParolaSconosciuta;
        if (!d)
            return mciDispositivoSconosciuto;
        return d->Suona() ? mciOk : mciFileNonApribile;
    }
    if (verbo == QLatin1String("status")) {
        if (p.size() != 3)
            return p.size() < 3 ? mciParametroMancante : mciParolaSconosciuta;
        if (!d)
            return mciDispositivoSconosciuto;
        if (p[2].toLower() != QLatin1String("mode"))
            return mciParolaSconosciuta;
        if (risposta)
            *risposta = d->Modo();
        return mciOk;
    }
    return mciComandoSconosciuto;
}

} // namespace

void ImpostaFabbrica(Fabbrica fabbrica) {
    stato().fabbrica = std::move(fabbrica);
}

void ImpostaOsservatore(std::function<void(const QString&, int)> osservatore) {
    stato().osservatore = std::move(osservatore);
}

int mciSendString(const QString& comando, QString* risposta) {
    if (risposta)
        risposta->clear();
    // The answer was cleared beforehand, so after a failed command it is empty and holds no
    // earlier text. The observer is called after the command has taken effect.
    const int esito = esegui(comando, risposta);
    if (stato().osservatore)
        stato().osservatore(comando, esito);
    return esito;
}

void ChiudiTutto() {
    // The table is emptied before the devices are destroyed, so a lookup made during their
    // destruction finds none of them.
    auto aperti = std::move(stato().aperti);
    stato().aperti.clear();
    aperti.clear();
}

} // namespace audio

void SuonaFile(const QString& file, bool ferma) {
    if (ferma) {
        audio::mciSendString(QStringLiteral("close suono"));
        audio::mciSendString(QStringLiteral("close ") + file);
    } else {
        // The quotes keep a path with blanks as one word.
        audio::mciSendString(QStringLiteral("open \"") + file + QStringLiteral("\" alias suono"));
        audio::mciSendString(QStringLiteral("play suono"));
    }
}
