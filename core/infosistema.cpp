#include "core/infosistema.h"

#include "core/utilita.h"

#include <QProcess>

namespace {

constexpr qsizetype dimensioneBuffer = 1024;

} // namespace

bool GetKeyValue(registry::Hive radice, const QString& chiave, const QString& nomeValore,
                 QString& risultato) {
    const std::optional<registry::Value> valore =
        registry::KeyExists(radice, chiave) ? registry::GetValue(radice, chiave, nomeValore)
                                            : std::nullopt;
    if (!valore || registry::StoredSize(*valore) > dimensioneBuffer) {
        risultato.clear();
        return false;
    }
    if (valore->Type == registry::REG_SZ) {
        risultato = valore->Text;
        if (risultato.endsWith(QChar(0)))
            risultato.chop(1);
    } else if (valore->Type == registry::REG_DWORD) {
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
    return {};
}

bool AvviaInfoSistema() {
    const QString programma = ProgrammaInfoSistema();
    return !programma.isEmpty() && QProcess::startDetached(programma, {});
}
