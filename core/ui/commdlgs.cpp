/*
 * Puts the platform's folder and file dialogs behind two calls that return a path, or an empty
 * string on cancel. DialogoFile builds one request and loops on it: when the user declines to
 * overwrite a file, the dialog opens again on that name and folder.
 */
#include "core/ui/commdlgs.h"

#include "core/utilita.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Pairs of a NUL-separated filter text, up to the first empty part. "*.*" stands for every
// file there, so it becomes "*" (which also shows names without a dot).
QList<dialogs::FileFilter> FiltriDaTesto(const QString& filtro) {
    QList<dialogs::FileFilter> filtri;
    const QStringList parti = filtro.split(QChar(0));
    // A part without a partner is ignored: "A\0*.a\0" splits into "A", "*.a" and "", and the last
    // is not read.
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2) {
        if (parti[i].isEmpty() || parti[i + 1].isEmpty())
            break;
        // "*.mp3; *.*" becomes "*.mp3;*".
        QStringList modelli = parti[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& m : modelli) {
            m = m.trimmed();
            if (m == QStringLiteral("*.*"))
                m = QStringLiteral("*");
        }
        filtri.append({parti[i], modelli.join(';')});
    }
    return filtri;
}

} // namespace

QString SfogliaCartella(QWidget* finestraProprietaria, const QString& titolo) {
    const QString scelta = TroncaAlNull(dialogs::FolderDialog(titolo, finestraProprietaria));
    return scelta.isEmpty() ? QString() : QDir::cleanPath(scelta);
}

QString DialogoFile(QWidget* finestraProprietaria, qint16 modo, const QString& titolo,
                    const QString& nomeFile, const QString& filtro, const QString& cartellaIniziale,
                    const QString& estensionePredefinita) {
    dialogs::FileRequest richiesta;
    richiesta.Owner = finestraProprietaria;
    richiesta.Save = modo != 1;
    richiesta.Title = titolo;
    richiesta.FileName = TroncaAlNull(nomeFile);
    richiesta.Filters = FiltriDaTesto(filtro);
    richiesta.InitialFolder = cartellaIniziale;
    richiesta.DefaultExtension = estensionePredefinita;
    // ".pls" and "pls" are both accepted; the dot is put back when the name is built.
    while (richiesta.DefaultExtension.startsWith('.'))
        richiesta.DefaultExtension.remove(0, 1);

    for (;;) {
        QString scelta = TroncaAlNull(dialogs::FileDialog(richiesta));
        if (scelta.isEmpty())
            return {};
        // The Qt dialog appends the extension and confirms the overwrite itself; a dialog
        // that does not (a desktop portal) gets the same treatment here.
        if (richiesta.DefaultExtension.isEmpty() || QFileInfo(scelta).fileName().contains('.'))
            return scelta;
        // Here the name has no dot: "lista" with "pls" becomes "lista.pls".
        QString conEstensione = scelta + '.' + richiesta.DefaultExtension;
        // When opening, the extended name is used only if that file exists and the one typed does
        // not.
        if (!richiesta.Save)
            return QFileInfo(scelta).isFile() || !QFileInfo(conEstensione).isFile() ? scelta
                                                                                    : conEstensione;
        // The dialog could only ask about the name it returned, so the extended one is checked
        // here.
        if (!QFileInfo::exists(conEstensione))
            return conEstensione;
        // The second button, No, is the default, so a hasty Enter keeps the file.
        const int risposta = dialogs::MsgBox(
            conEstensione + QStringLiteral(" esiste già.\nSostituire il file esistente?"),
            dialogs::vbYesNo | dialogs::vbExclamation | dialogs::vbDefaultButton2, titolo);
        if (risposta == dialogs::vbYes)
            return conEstensione;
        richiesta.FileName = QFileInfo(conEstensione).fileName();
        richiesta.InitialFolder = QFileInfo(conEstensione).absolutePath();
    }
}
