#pragma once
// The tag editor's verbs: "edit VelmoraTag ID3" on the file class of ".mp3" files and
// "Edit VelmoraTag ID3" on folders, both starting this program with the chosen path. They
// are kept in the emulated registry, and as desktop entries so that Linux file managers
// offer them too. The shared section "opzioni" records whether they are installed.

#include <QString>

inline const QString VerboTagMp3 = QStringLiteral("edit VelmoraTag ID3");
inline const QString VerboTagCartella = QStringLiteral("Edit VelmoraTag ID3");
inline const QString ChiaveVerboCartella =
    QStringLiteral("software\\classes\\folder\\shell\\Edit VelmoraTag ID3");
inline const QString ClasseMp3Predefinita = QStringLiteral("mp3file");

// The running executable's full path: what a verb must start, wherever the program folder
// with the profiles lies.
QString PercorsoEseguibile();
// A verb's command: the program path in double quotes, then " %1".
QString ComandoVerbo(const QString& percorsoProgramma);

// The class that ".mp3" names, or "mp3file" when it names none.
QString ClasseMp3Registrata();

// Registry writes of the MP3 verb (extension without the dot). The extension key gets the
// class and the verb its command; nothing else is written under the class. Failures are not
// reported; callers read back what they need.
void RegistraShellMp3Tag(const QString& estensione, const QString& classe,
                         const QString& percorsoProgramma);
// Removes the verb from the class, and an icon of this program that earlier versions put
// there; the extension key and the class's other keys stay.
void RimuoviShellMp3Tag(const QString& estensione, const QString& classe);

// The folder verb under HKEY_LOCAL_MACHINE.
void RegistraVerboCartella(const QString& percorsoProgramma);
void RimuoviVerboCartella();

// Desktop entries (MP3 files and folders) in $XDG_DATA_HOME/applications; false when a
// file could not be written or removed.
QString CartellaVociDesktop();
bool ScriviVociDesktop(const QString& percorsoProgramma);
bool RimuoviVociDesktop();

// What the options window's check box does: installs or removes both verbs and their
// desktop entries, and records the state in "opzioni" only when that succeeded. Returns
// whether the verbs are now as asked; when not, `motivo` (if given) says why.
bool ImpostaVerbiTag(bool installa, QString* motivo = nullptr);
