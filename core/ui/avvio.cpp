/*
 * Picks one of two callbacks by whether the joined command line is empty; one left unset is
 * skipped.
 */
#include "core/ui/avvio.h"

QString RigaComando(const QStringList& argomenti) {
    return argomenti.mid(1).join(' ');
}

void Main(const QString& rigaComando, const Avvio& avvio) {
    if (rigaComando.isEmpty()) {
        if (avvio.mostraLogin)
            avvio.mostraLogin();
        return;
    }
    if (avvio.editorTag)
        avvio.editorTag(rigaComando);
}
