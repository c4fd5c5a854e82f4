/*
 * Finds picture files by pattern and hands them out one at a time as records. The patterns from
 * ModelliImmagini feed CercaImmagini, whose list of paths goes to LettoreImmagini. The reader only
 * moves forward through that list, and works on the path text without opening the files.
 */
#include "exchange/importaimmagini.h"

#include "core/utilita.h"

#include <QFileInfo>

QStringList ModelliImmagini(int tipo) {
    static const QStringList tutti = {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"),
                                      QStringLiteral("*.gif"), QStringLiteral("*.wmf")};
    // The choices start at 2, so 3 takes index 1, "*.jpg".
    if (tipo >= 2 && tipo <= 5)
        return {tutti[tipo - 2]};
    return tutti;
}

QStringList CercaImmagini(const QString& cartella, const QStringList& modelli, bool sottocartelle) {
    QStringList trovate;
    for (const QString& modello : modelli) {
        // Each pattern starts from its own copy of the folder and its own counts; only the list of
        // files carries over.
        QString c = cartella;
        qint64 file = 0, cartelle = 0;
        CercaFileInCartella(c, modello, file, cartelle, sottocartelle, trovate);
    }
    return trovate;
}

QString TitoloImmagine(const QString& percorso) {
    const QString nome = QFileInfo(percorso).fileName();
    // "foto.jpg" gives "foto", and "foto.jpeg" gives "foto."; a name of four characters or fewer
    // gives an empty title.
    return nome.size() > 4 ? nome.chopped(4) : QString();
}

RecordImport RecordImmagine(const QString& percorso, const QDateTime& oggi) {
    return {
        {QStringLiteral("immagine"), percorso},
        {QStringLiteral("titolo"), TitoloImmagine(percorso)},
        {QStringLiteral("data"), oggi},
        {QStringLiteral("descrizione"), QString()},
        {QStringLiteral("luogo"), QString()},
        {QStringLiteral("data_inserimento"), oggi},
    };
}

LettoreImmagini::LettoreImmagini(QStringList percorsi, int lunghezzaPercorso, const QDateTime& oggi)
    : m_percorsi(std::move(percorsi)), m_lunghezza(lunghezzaPercorso), m_oggi(oggi) {}

bool LettoreImmagini::Prossimo(RecordImport& record) {
    while (m_pos < m_percorsi.size()) {
        // The position moves on before the length test, so a path passed over is not met again and
        // its note carries its place counted from 1.
        const QString& percorso = m_percorsi[m_pos++];
        // Characters as the column counts them: a pair of surrogates is one.
        if (percorso.toUcs4().size() > m_lunghezza) {
            m_scarti.Annota({Scarto::Saltato, m_pos, QStringLiteral("immagine"),
                             QStringLiteral("Non inserito: ") + percorso +
                                 QStringLiteral(" (percorso troppo lungo)")});
            continue;
        }
        record = RecordImmagine(percorso, m_oggi);
        return true;
    }
    return false;
}
