#include "platform/scrivifile.h"

#include <QSaveFile>

bool ScriviFileIntero(const QString& percorso, const QByteArray& dati) {
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(dati) != dati.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
