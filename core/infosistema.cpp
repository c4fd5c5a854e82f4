/*
 * Turns single registry values into text and uses them to find and start a system-information
 * program. The search goes from the registry's entries to the desktop programs on PATH and stops
 * at the first answer. The start repeats that search, then uses the same desktop table to add the
 * argument the program found needs.
 */
#include "core/infosistema.h"

#include "core/utilita.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace {

constexpr qsizetype dimensioneBuffer = 1024;

// The desktops' own system-information programs, looked up on PATH in this order, with the
// arguments that open their system page.
struct ProgrammaDesktop {
    const char* nome;
    const char* argomento;
};
constexpr std::array<ProgrammaDesktop, 5> programmiDesktop = {
    {{"kinfocenter", nullptr},
     {"gnome-control-center", "info-overview"},
     {"xfce4-about", nullptr},
     {"hardinfo2", nullptr},
     {"hardinfo", nullptr}}};

} // namespace

bool GetKeyValue(registry::Hive radice, const QString& chiave, const QString& nomeValore,
                 QString& risultato) {
    const std::optional<registry::Value> valore =
        registry::KeyExists(radice, chiave) ? registry::GetValue(radice, chiave, nomeValore)
                                            : std::nullopt;
    // Exactly 1024 bytes still fit. Clearing the result keeps a caller from using text left by an
    // earlier read.
    if (!valore || registry::StoredSize(*valore) > dimensioneBuffer) {
        risultato.clear();
        return false;
    }
    // One closing NUL stored with the text is dropped, or it would become part of a path.
    if (valore->Type == registry::REG_SZ) {
        risultato = valore->Text;
        if (risultato.endsWith(QChar(0)))
            risultato.chop(1);
    } else if (valore->Type == registry::REG_DWORD) {
        // The number is shown as signed: 0xFFFFFFFF gives "-1".
        risultato = QString::number(qint32(valore->Number));
    }
    return true;
}

QString ProgrammaInfoSistema() {
    QString percorso;
    if (GetKeyValue(registry::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                    "PATH", percorso))
        return percorso;
    QString cartella;
    if (GetKeyValue(registry::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location",
                    "MSINFO", cartella)) {
        QString programma = cartella + "/MSINFO32.EXE";
        if (FileEsiste(programma))
            return programma;
    }
    for (const ProgrammaDesktop& p : programmiDesktop) {
        QString trovato = QStandardPaths::findExecutable(QString::fromLatin1(p.nome));
        if (!trovato.isEmpty())
            return trovato;
    }
    return {};
}

bool AvviaInfoSistema() {
    const QString programma = ProgrammaInfoSistema();
    if (programma.isEmpty())
        return false;
    QStringList argomenti;
    // Only the file name is compared, since the search returns a full path:
    // "/usr/bin/gnome-control-center" matches its table entry and gets "info-overview".
    const QString nome = QFileInfo(programma).fileName();
    for (const ProgrammaDesktop& p : programmiDesktop)
        if (nome == QLatin1String(p.nome) && p.argomento)
            argomenti << QString::fromLatin1(p.argomento);
    return QProcess::startDetached(programma, argomenti);
}
