#pragma once
// Audio playback addressed by command strings and device aliases, as the program's callers
// speak to it: "open "<file>" alias <name>", "play <name>", "close <name>" and
// "status <name> mode". A device stays open under its name until it is closed, also after
// its sound has ended; opening a name already in use fails and leaves that device alone.

#include <QString>

#include <functional>
#include <memory>

namespace audio {

// One opened audio file: what the commands drive. The program uses Qt Multimedia; tests
// install a recording stand-in.
class Dispositivo {
public:
    virtual ~Dispositivo() = default; // stops the sound and releases the file
    // Prepares the file for playing; false when it cannot be opened.
    virtual bool Apri(const QString& file) = 0;
    // Starts playing without waiting for the end.
    virtual bool Suona() = 0;
    // "not ready", "playing", "paused" or "stopped".
    virtual QString Modo() const = 0;
};

using Fabbrica = std::function<std::unique_ptr<Dispositivo>()>;

// The back end of the devices opened from now on; nullptr restores Qt Multimedia.
void ImpostaFabbrica(Fabbrica fabbrica);

// Sees every command string with its result (0 or an error number); nullptr removes it.
void ImpostaOsservatore(std::function<void(const QString& comando, int esito)> osservatore);

// Error numbers of the command interface.
enum : int {
    mciOk = 0,
    mciComandoSconosciuto = 261,
    mciDispositivoSconosciuto = 263, // no device open under that name
    mciParametroMancante = 273,
    mciFileNonApribile = 275,
    mciParolaSconosciuta = 278, // a keyword the command does not take
    mciAliasInUso = 289,
};

// Runs one command string; names compare without regard to case. A status command puts its
// answer in `risposta`. Returns 0 or an error number; nothing else reports a failure.
int mciSendString(const QString& comando, QString* risposta = nullptr);

// Closes every open device (the program's end).
void ChiudiTutto();

// Restores the Qt Multimedia back end and the observer for the scope of a test.
class FabbricaGuard {
public:
    explicit FabbricaGuard(Fabbrica fabbrica) { ImpostaFabbrica(std::move(fabbrica)); }
    ~FabbricaGuard() {
        ChiudiTutto();
        ImpostaFabbrica(nullptr);
        ImpostaOsservatore(nullptr);
    }
    FabbricaGuard(const FabbricaGuard&) = delete;
    FabbricaGuard& operator=(const FabbricaGuard&) = delete;
};

} // namespace audio

// Plays one audio file in the background under the alias "suono" (ferma false), or stops
// and closes it (ferma true; the file text is then only sent as a second close). A play
// while "suono" is still open keeps playing the open file: callers stop first. Errors are
// not reported.
void SuonaFile(const QString& file, bool ferma);
