/*
 * Works out a disc's CDDB id and turns a server's reply into artist, album and titles. A reply is
 * read in two passes: values are first gathered by key, so one split over several lines is whole,
 * and only then cleaned of control characters, divided and given default names. Nothing is kept
 * between calls.
 */
#include "music/cddb.h"

#include "platform/cdrom.h"

#include <QRegularExpression>
#include <QStringList>

QString IdDiscoCDDB(const std::vector<qint32>& inizi, qint32 secondiLeadOut) {
    if (inizi.empty())
        return {};
    quint32 somma = 0;
    // Adds the decimal digits of each start in whole seconds: at 75 frames a second, frame 11400
    // is second 152 and adds 1+5+2 = 8.
    for (qint32 inizio : inizi)
        for (qint32 s = inizio / cdrom::FrameSecondo; s > 0; s /= 10)
            somma += static_cast<quint32>(s % 10);
    // Both positions are cut to whole seconds before the subtraction; the mask keeps the length
    // out of the checksum byte.
    const quint32 durata =
        static_cast<quint32>(secondiLeadOut - inizi.front() / cdrom::FrameSecondo) & 0xFFFF;
    // Checksum 8, 600 seconds (0x0258) and 9 tracks give 08025809.
    const quint32 id =
        (somma % 0xFF) << 24 | durata << 8 | (static_cast<quint32>(inizi.size()) & 0xFF);
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

QString GetDiscId(const QString& drive) {
    cdrom::Toc toc;
    if (cdrom::LeggiToc(drive, toc) != cdrom::Result::Ok)
        return {};
    return IdDiscoCDDB(toc.Inizi, toc.LeadOut / cdrom::FrameSecondo);
}

bool CategoriaCDDBValida(const QString& categoria) {
    static const QRegularExpression parola(QStringLiteral("^[A-Za-z]+$"));
    return categoria.size() <= 64 && parola.match(categoria).hasMatch();
}

QString CategoriaDaRiga(const QString& riga, const QString& id) {
    if (id.isEmpty() || riga.size() < 5)
        return {};
    // In "200 rock 08025809 Title" the id is found at 9, so the category is the 9 - 5 = 4
    // characters from position 4. A missing id gives -1 and fails the next test too.
    const qsizetype posId = riga.indexOf(id, 4, Qt::CaseInsensitive);
    if (posId < 5)
        return {};
    const QString categoria = riga.mid(4, posId - 5);
    return riga.at(posId - 1) == ' ' && CategoriaCDDBValida(categoria) ? categoria : QString();
}

QString SenzaControllo(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    for (QChar c : testo)
        if (c.category() != QChar::Other_Control)
            out += c;
    return out;
}

VoceCDDB LeggiVoceCDDB(const QString& risposta, const QString& id) {
    static const QRegularExpression finiRiga(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression chiaveTraccia(QStringLiteral("^TTITLE(\\d{1,2})="));
    VoceCDDB voce;
    const QStringList righe = risposta.split(finiRiga);
    if (righe.isEmpty())
        return voce;
    voce.Categoria = CategoriaDaRiga(righe.front(), id);
    QString titoloDisco;
    std::map<int, QString> titoli;
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QString& riga = righe[i];
        if (riga.startsWith(QLatin1String("DTITLE="))) {
            voce.HaTitolo = true;
            titoloDisco += riga.mid(7);
        } else if (const auto m = chiaveTraccia.match(riga); m.hasMatch()) {
            // The map starts a missing title as empty text, so the first line and its
            // continuations are appended alike.
            titoli[m.captured(1).toInt()] += riga.mid(m.capturedEnd());
        }
    }
    titoloDisco = SenzaControllo(titoloDisco);
    // Only the first separator divides: "A / B / C" gives artist "A" and album "B / C".
    const qsizetype barra = titoloDisco.indexOf(QLatin1String(" / "));
    if (barra < 0) {
        voce.Artista = voce.Album = titoloDisco;
    } else {
        voce.Artista = titoloDisco.left(barra);
        voce.Album = titoloDisco.mid(barra + 3);
    }
    if (voce.Artista.isEmpty())
        voce.Artista = QStringLiteral("Nuovo Cantante");
    for (auto& [n, titolo] : titoli) {
        const QString pulito = SenzaControllo(titolo);
        voce.Titoli[n] = pulito.isEmpty() ? QStringLiteral("Nuovo Brano") : pulito;
    }
    return voce;
}
