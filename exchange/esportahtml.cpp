#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

#include <algorithm>

namespace {

// Text between tags: "&", "<" and ">" become entities, so a value cannot add markup.
void testoHtml(QString& t, const QString& s) {
    const auto speciale = [](QChar c) { return c == u'&' || c == u'<' || c == u'>'; };
    if (std::none_of(s.begin(), s.end(), speciale)) {
        t += s;
        return;
    }
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            t += QStringView(u"&amp;");
            break;
        case u'<':
            t += QStringView(u"&lt;");
            break;
        case u'>':
            t += QStringView(u"&gt;");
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
            t += QStringView(u"&amp;");
        else if (c == u'"')
            t += QStringView(u"&quot;");
        else
            t += c;
    }
}

// Paths stored on this system begin with "/" and already make a file URL with "file://";
// others (such as "D:\img\a.jpg") follow "file:///" as stored.
void immagine(QString& t, const QString& percorso) {
    t += QStringView(u"<img src=\"");
    attributoHtml(t, percorso.startsWith(QLatin1Char('/')) ? QStringLiteral("file://") + percorso
                                                           : QStringLiteral("file:///") + percorso);
    t += QStringView(u"\" alt=\"");
    attributoHtml(t, percorso);
    t += QStringView(u"\">");
}

// Each column's name cell and the start of its value cell, the same in every record.
std::vector<QString> inizioRighe(const std::vector<ColonnaEsportata>& colonne) {
    std::vector<QString> inizi;
    for (const ColonnaEsportata& c : colonne) {
        QString r = QStringLiteral("<tr><td width=\"150\" bgcolor=\"#C0C0C0\">");
        testoHtml(r, c.Nome);
        r += QStringView(u"</td>\r\n<td width=\"150\">");
        inizi.push_back(r);
    }
    return inizi;
}

// The rows of the current record; an empty picture path gives an image only in a record
// export, an empty cell in the others.
void righe(QString& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
           const std::vector<QString>& inizi, int indice, bool record) {
    for (std::size_t k = 0; k < colonne.size(); ++k) {
        const ColonnaEsportata& c = colonne[k];
        t += inizi[k];
        const QString valore = TestoValore(rs, c, indice);
        if (c.Ruolo == ColonnaEsportata::Tipo::Immagine && (record || !valore.isEmpty()))
            immagine(t, valore);
        else
            testoHtml(t, valore);
        t += QStringView(u"</td></tr>\r\n");
    }
}

} // namespace

QByteArray EsportazioneHtml(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                            const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    const std::vector<QString> inizi = inizioRighe(colonne);
    QString t;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        t += QStringView(u"<center><table border=\"0\">\r\n");
        righe(t, rs, colonne, inizi, indice, true);
        t += QStringView(u"</table></center>\r\n");
        return t.toUtf8();
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty()) {
            t += SostituisciSegnapostiHtml(modello, TestoDataInserimento(rs, modello), numero,
                                           totale);
            t += QStringView(u"\r\n\r\n");
        }
        t += QStringView(u"<center><table border=\"0\" width=\"350\" cellspacing=\"0\">\r\n");
        righe(t, rs, colonne, inizi, indice, false);
        t += QStringView(u"</table></center><br>\r\n");
        RiservaPerTotale(t, numero, totale);
    });
    return t.toUtf8();
}
