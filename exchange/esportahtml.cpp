#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

namespace {

const QString kFineRiga = QStringLiteral("\r\n");

// Text between tags: "&", "<" and ">" become entities, so a value cannot add markup.
void testoHtml(QString& t, const QString& s) {
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            t += QLatin1String("&amp;");
            break;
        case u'<':
            t += QLatin1String("&lt;");
            break;
        case u'>':
            t += QLatin1String("&gt;");
            break;
        default:
            t += c;
        }
    }
}

// A double-quoted attribute value: "&" and the quote become entities.
void attributoHtml(QString& t, const QString& s) {
    for (const QChar c : s) {
        if (c == u'&')
            t += QLatin1String("&amp;");
        else if (c == u'"')
            t += QLatin1String("&quot;");
        else
            t += c;
    }
}

// Paths stored on this system begin with "/" and already make a file URL with "file://";
// others (such as "D:\img\a.jpg") follow "file:///" as stored.
void immagine(QString& t, const QString& percorso) {
    t += QLatin1String("<td width=\"150\"><img src=\"");
    attributoHtml(t, percorso.startsWith(QLatin1Char('/')) ? QStringLiteral("file://") + percorso
                                                           : QStringLiteral("file:///") + percorso);
    t += QLatin1String("\" alt=\"");
    attributoHtml(t, percorso);
    t += QLatin1String("\"></td></tr>") + kFineRiga;
}

// The rows of the current record; an empty picture path gives an image only in a record
// export, an empty cell in the others.
void righe(QString& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne, int indice,
           bool record) {
    for (const ColonnaEsportata& c : colonne) {
        t += QLatin1String("<tr><td width=\"150\" bgcolor=\"#C0C0C0\">");
        testoHtml(t, c.Nome);
        t += QLatin1String("</td>") + kFineRiga;
        const QString valore = TestoValore(rs, c, indice);
        if (c.Ruolo == ColonnaEsportata::Tipo::Immagine && (record || !valore.isEmpty())) {
            immagine(t, valore);
            continue;
        }
        t += QLatin1String("<td width=\"150\">");
        testoHtml(t, valore);
        t += QLatin1String("</td></tr>") + kFineRiga;
    }
}

} // namespace

QByteArray EsportazioneHtml(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                            const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    QString t;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        t += QLatin1String("<center><table border=\"0\">") + kFineRiga;
        righe(t, rs, colonne, indice, true);
        t += QLatin1String("</table></center>") + kFineRiga;
        return t.toUtf8();
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty())
            t += SostituisciSegnapostiHtml(modello, TestoDataInserimento(rs), numero, totale) +
                 kFineRiga + kFineRiga;
        t += QLatin1String("<center><table border=\"0\" width=\"350\" cellspacing=\"0\">") +
             kFineRiga;
        righe(t, rs, colonne, indice, false);
        t += QLatin1String("</table></center><br>") + kFineRiga;
    });
    return t.toUtf8();
}
