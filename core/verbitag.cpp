/*
 * Adds the tag editor's verbs for MP3 files and folders to the file managers, and takes them away
 * again. Each verb is kept twice, as registry keys and as a desktop entry in the user's
 * applications folder. ImpostaVerbiTag drives both directions: it changes the registry, reads it
 * back to learn whether the change took hold, and updates the settings only when registry and
 * desktop entries are both done.
 */
#include "core/verbitag.h"

#include "core/impostazioni.h"
#include "core/registro.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QString chiaveVerboMp3(const QString& classe) {
    return classe + "\\shell\\" + VerboTagMp3;
}

QString iconaProgramma(const QString& percorsoProgramma) {
    return percorsoProgramma + ",0";
}

// The default value of a key as text; empty when the key or its value is missing.
QString testoRegistro(const ChiaveRegistro& radice, const QString& chiave) {
    return LeggiValoreChiave(radice, chiave, QString()).toString();
}

const char* const nomeVoceMp3 = "velmora-tag-mp3.desktop";
const char* const nomeVoceCartella = "velmora-tag-cartella.desktop";

// The Exec value of a desktop entry: the program quoted by the entry format's rules, then
// the single path the file manager passes.
QString execVoce(const QString& percorsoProgramma) {
    // Inside the quotes of an Exec value, these four characters need a backslash. A path part
    // "a$b" becomes "a\$b" here and "a\\$b" after the last replacement.
    QString quotato;
    for (const QChar c : percorsoProgramma) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quotato += '\\';
        quotato += c;
    }
    // A single percent sign would be read as the start of a field code such as %f; doubled, it
    // stands for itself.
    quotato.replace('%', "%%");
    // The key file format escapes backslashes once more.
    quotato.replace('\\', "\\\\");
    // The field code stays outside the quotes, because the entry format does not allow one inside
    // a quoted argument.
    return '"' + quotato + "\" %f";
}

bool scriviVoce(const QString& nome, const QString& titolo, const QString& tipi,
                const QString& percorsoProgramma) {
    if (!QDir().mkpath(CartellaVociDesktop()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier entry intact. commit also reports errors of the write, whose own result is
    // not looked at.
    QSaveFile f(CartellaVociDesktop() + '/' + nome);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QStringList righe = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        "Name=" + titolo,
        "Exec=" + execVoce(percorsoProgramma),
        "MimeType=" + tipi,
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("Terminal=false"),
    };
    const QString testo = righe.join('\n') + '\n';
    f.write(testo.toUtf8());
    return f.commit();
}

bool rimuoviVoce(const QString& nome) {
    const QString percorso = CartellaVociDesktop() + '/' + nome;
    // An entry that is already absent counts as removed, so a removal can be repeated after a
    // partial failure.
    return !QFile::exists(percorso) || QFile::remove(percorso);
}

// Reads back the values the two registration procedures write, since those return nothing. All
// four must match, so a verb that points to a program at another path counts as not registered.
bool verbiRegistrati(const QString& classe, const QString& percorsoProgramma) {
    const QString comando = ComandoVerbo(percorsoProgramma);
    return testoRegistro(HKEY_CLASSES_ROOT, ".mp3") == classe &&
           testoRegistro(HKEY_CLASSES_ROOT, chiaveVerboMp3(classe) + "\\command") == comando &&
           testoRegistro(HKEY_LOCAL_MACHINE, ChiaveVerboCartella) == VerboTagCartella &&
           testoRegistro(HKEY_LOCAL_MACHINE, ChiaveVerboCartella + "\\command") == comando;
}

bool verbiRimossi(const QString& classe) {
    return !registry::KeyExists(registry::Hive::ClassesRoot, chiaveVerboMp3(classe)) &&
           !registry::KeyExists(registry::Hive::LocalMachine, ChiaveVerboCartella);
}

} // namespace

QString PercorsoEseguibile() {
    return QCoreApplication::applicationFilePath();
}

QString ComandoVerbo(const QString& percorsoProgramma) {
    return '"' + percorsoProgramma + "\" %1";
}

QString ClasseMp3Registrata() {
    // The class .mp3 already has is kept and the verb is added under it, so an existing
    // association stays as it is; the default class serves when there is none.
    const QString classe = testoRegistro(HKEY_CLASSES_ROOT, ".mp3");
    return classe.isEmpty() ? ClasseMp3Predefinita : classe;
}

void RegistraShellMp3Tag(const QString& estensione, const QString& classe,
                         const QString& percorsoProgramma) {
    const QString chiaveEstensione = '.' + estensione;
    CreaChiaveRegistro(chiaveEstensione, HKEY_CLASSES_ROOT);
    ImpostaValoreChiave(HKEY_CLASSES_ROOT, chiaveEstensione, QString(), classe, 1);
    const QString chiaveComando = chiaveVerboMp3(classe) + "\\command";
    CreaChiaveRegistro(chiaveComando, HKEY_CLASSES_ROOT);
    ImpostaValoreChiave(HKEY_CLASSES_ROOT, chiaveComando, QString(),
                        ComandoVerbo(percorsoProgramma), 1);
}

void RimuoviShellMp3Tag(const QString& estensione, const QString& classe) {
    Q_UNUSED(estensione); // the extension's key keeps its class
    // The command subkey goes first, so its parent no longer holds it when its own turn comes.
    EliminaChiaveRegistro(HKEY_CLASSES_ROOT, chiaveVerboMp3(classe) + "\\command");
    EliminaChiaveRegistro(HKEY_CLASSES_ROOT, chiaveVerboMp3(classe));
    const QString chiaveIcona = classe + "\\DefaultIcon";
    // The class may belong to another program, so its icon key is deleted only when it names this
    // executable.
    if (LeggiValoreChiave(HKEY_CLASSES_ROOT, chiaveIcona, QString()).toString() ==
        iconaProgramma(PercorsoEseguibile()))
        EliminaChiaveRegistro(HKEY_CLASSES_ROOT, chiaveIcona);
}

void RegistraVerboCartella(const QString& percorsoProgramma) {
    const QString chiaveComando = ChiaveVerboCartella + "\\command";
    CreaChiaveRegistro(ChiaveVerboCartella, HKEY_LOCAL_MACHINE);
    CreaChiaveRegistro(chiaveComando, HKEY_LOCAL_MACHINE);
    ImpostaValoreChiave(HKEY_LOCAL_MACHINE, ChiaveVerboCartella, QString(), VerboTagCartella, 1);
    ImpostaValoreChiave(HKEY_LOCAL_MACHINE, chiaveComando, QString(),
                        ComandoVerbo(percorsoProgramma), 1);
}

void RimuoviVerboCartella() {
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, ChiaveVerboCartella + "\\command");
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, ChiaveVerboCartella);
}

QString CartellaVociDesktop() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    return base + "/applications";
}

bool ScriviVociDesktop(const QString& percorsoProgramma) {
    // Each key of a desktop entry takes one line; a line break in the path would cut Exec short
    // and turn the rest into a line of its own.
    if (percorsoProgramma.contains('\n') || percorsoProgramma.contains('\r'))
        return false;
    // The second entry is tried only after the first succeeds; if the second fails, the first
    // stays on disk.
    return scriviVoce(nomeVoceMp3, VerboTagMp3, "audio/mpeg;audio/mp3;audio/x-mp3;",
                      percorsoProgramma) &&
           scriviVoce(nomeVoceCartella, VerboTagCartella, "inode/directory;", percorsoProgramma);
}

bool RimuoviVociDesktop() {
    // Both results are taken before they are combined, so a failure on the first entry does not
    // keep the second from being removed.
    const bool mp3 = rimuoviVoce(nomeVoceMp3);
    const bool cartella = rimuoviVoce(nomeVoceCartella);
    return mp3 && cartella;
}

bool ImpostaVerbiTag(bool installa, QString* motivo) {
    // The reason is optional: callers may pass a null pointer. It is written only on failure, so
    // its text means nothing after a success.
    const auto perche = [&](const QString& testo) {
        if (motivo)
            *motivo = testo;
    };
    const QString registro =
        QStringLiteral("il registro (%1) non può essere scritto.")
            .arg(QDir::toNativeSeparators(
                QFileInfo(registry::HiveFilePath(registry::Hive::LocalMachine)).absolutePath()));
    // Both values are filled in by one arg call, so a "%2" inside the folder's path is not taken
    // for a placeholder.
    const QString voci = QStringLiteral("le voci dei file manager in %1 non possono essere %2.")
                             .arg(QDir::toNativeSeparators(CartellaVociDesktop()),
                                  installa ? QStringLiteral("scritte") : QStringLiteral("rimosse"));
    if (installa) {
        const QString classe = ClasseMp3Registrata();
        const QString programma = PercorsoEseguibile();
        RegistraShellMp3Tag("mp3", classe, programma);
        RegistraVerboCartella(programma);
        const bool registrati = verbiRegistrati(classe, programma);
        if (!registrati)
            perche(registro);
        // The desktop entries are written only once the registry holds the verbs, so a failure is
        // explained by the first step that went wrong. What was already written is not undone.
        const bool ok = registrati && ScriviVociDesktop(programma);
        if (registrati && !ok)
            perche(voci);
        if (ok) {
            ScriviImpostazione(ChiaveShellMp3, QStringLiteral("true"));
            // The class is stored because removal needs the one used here, even if .mp3 is given
            // another class in the meantime.
            ScriviImpostazione(ChiaveShellMp3Class, classe);
        }
        return ok;
    }
    // The class comes from the settings, not from the current .mp3 key, which may have changed
    // since the verbs were added.
    QString classe = LeggiImpostazione(ChiaveShellMp3Class);
    if (classe.isEmpty())
        classe = ClasseMp3Predefinita;
    RimuoviShellMp3Tag("mp3", classe);
    RimuoviVerboCartella();
    // Registry keys and desktop entries are all tried before any result is judged, so one failure
    // does not leave the rest in place. When both kinds fail, the registry is the reason given.
    const bool vociRimosse = RimuoviVociDesktop();
    const bool rimossi = verbiRimossi(classe);
    if (!rimossi)
        perche(registro);
    else if (!vociRimosse)
        perche(voci);
    const bool ok = rimossi && vociRimosse;
    // The settings are emptied only when everything is gone; after a partial failure the stored
    // class remains for another attempt.
    if (ok) {
        ScriviImpostazione(ChiaveShellMp3, QString());
        ScriviImpostazione(ChiaveShellMp3Class, QString());
    }
    return ok;
}
