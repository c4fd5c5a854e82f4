#include "exchange/sitohtml.h"

#include "core/letturalimitata.h"
#include "exchange/esportatori.h"
#include "platform/scrivifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Pages and index are UTF-8; the declaration lets a browser opening them from disk know.
constexpr QByteArrayView Charset = "<meta charset=\"utf-8\">";

QString nomeImmagine(const QString& percorso) {
    const qsizetype barra =
        std::max(percorso.lastIndexOf(QLatin1Char('/')), percorso.lastIndexOf(QLatin1Char('\\')));
    return percorso.mid(barra + 1);
}

// The first line of a site's list of files: a list of another kind, or of a later format,
// lists nothing.
constexpr QByteArrayView IntestazioneElenco = "Velmora: file del sito esportato (1)";

// A name a site's list may hold: a plain, visible file directly in the folder. A line break
// in a name would make two lines of the list, and so name another file.
bool nomeDelSito(const QString& nome) {
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('.')) || nome.contains(QLatin1Char('/')))
        return false;
    return std::none_of(nome.begin(), nome.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Copies a record's picture beside the pages, asking before replacing one already there.
// True when the file of that name in the folder is now the site's picture: copied, the
// record's own file, or kept at the user's answer when an export of this site wrote it. A
// file of the user's that only shares the name is kept and stays out of the site.
bool copiaImmagine(const SitoHtml& sito, const QString& sorgente, const QString& destinazione,
                   const QSet<QString>& delSito) {
    const QFileInfo da(sorgente), a(destinazione);
    if (a.exists() && !a.isHidden()) {
        if (da.exists() && da.canonicalFilePath() == a.canonicalFilePath())
            return true; // the picture already lives in the site's folder
        const bool nostra = delSito.contains(a.fileName());
        if (!sito.SovrascriviImmagine || !sito.SovrascriviImmagine(destinazione))
            return nostra;
        QFile copia(sorgente);
        if (!copia.open(QIODevice::ReadOnly))
            return nostra; // a missing source leaves the picture there as it is
        return ScriviFileIntero(destinazione, copia.readAll()) || nostra;
    }
    // A picture that a writer keeps growing is copied as it was when opened, not followed.
    return CopiaFileLimitata(sorgente, destinazione);
}

} // namespace

QString ScriviPulsantiHtml(qint32 alto, qint32 basso, qint32 corrente, bool testa) {
    const QString a = QString::number(alto), b = QString::number(basso);
    QString t = QStringLiteral("\r\n");
    if (testa) {
        t +=
            QStringLiteral(
                "<head>\r\n<script>\r\n<!--\r\nfunction ControllaeVai(expression)\r\n{\r\n"
                "var t;\r\nminimo=") +
            b + QStringLiteral("\r\nmassimo=") + a +
            QStringLiteral("\r\nt=parseInt(expression,10);\r\nif(t>=") + b +
            QStringLiteral(" && t<=") + a +
            QStringLiteral(" && t!=NaN)document.location=t +'.htm';\r\n"
                           "else alert('Record non esistente!\\nAmmessi Record compresi tra ' + ") +
            b + QStringLiteral(" + ' e ' + ") + a +
            QStringLiteral(");return;\r\n}\r\n// -->\r\n</script>\r\n</head>\r\n");
        return t;
    }
    t += QStringLiteral("<form name=\"modulo\">\r\n<p align=\"center\">");
    if (corrente > basso)
        t += QStringLiteral("<input type=\"button\" value=\" Precedente\" name=\"B1\" "
                            "ONCLICK=\"document.location='") +
             QString::number(corrente - 1) + QStringLiteral(".htm'\">");
    t += QStringLiteral("<input type=\"button\" value=\"Vai al Record n°\" name=\"B3\" "
                        "ONCLICK=\"ControllaeVai(T1.value)\"><input type=\"text\" name=\"T1\" "
                        "size=\"5\">\r\n");
    if (corrente < alto)
        t += QStringLiteral("<input type=\"button\" value=\"Successivo\" name=\"B2\" "
                            "ONCLICK=\"document.location='") +
             QString::number(corrente + 1) + QStringLiteral(".htm'\"></p>");
    t += QStringLiteral("</form>\r\n");
    return t;
}

bool IndiceComePagina(const QString& fileIndice, qint64 pagine) {
    const QString nome = QFileInfo(fileIndice).fileName().toLower();
    if (!nome.endsWith(QLatin1String(".htm")))
        return false;
    bool numero = false;
    const qint64 k = nome.chopped(4).toLongLong(&numero);
    return numero && k >= 1 && k <= pagine && QString::number(k) + QLatin1String(".htm") == nome;
}

EsitoEsportazione EsportaSitoHtml(const SitoHtml& sito, dao::Recordset& rs,
                                  QStringList* immaginiNonDelSito) {
    if (IndiceComePagina(sito.FileIndice, rs.RecordCount()))
        return EsitoEsportazione::NomeIndiceOccupato;
    const QDir cartella = QFileInfo(sito.FileIndice).absoluteDir();
    const bool ricerca = sito.Ambito == AmbitoEsportazione::Ricerca;
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    const std::vector<QByteArray> inizi = InizioRigheHtml(colonne);

    // What the site is made of, for its list. A picture that an earlier export of the site
    // put here is still the site's when the user keeps it.
    const QStringList primo = ElencoSito(cartella.absolutePath()).value_or(QStringList());
    QSet<QString> delSito(primo.begin(), primo.end());
    QStringList scritti;
    QSet<QString> giaScritti;
    const auto delSitoOra = [&](const QString& nome) {
        if (!giaScritti.contains(nome)) {
            giaScritti.insert(nome);
            scritti << nome;
        }
        delSito.insert(nome);
    };
    // The earlier list goes with the first change to the folder: a site left half-written
    // by a failure has no list, so nothing of it is published.
    bool iniziato = false;
    const auto inizia = [&] {
        if (!iniziato)
            QFile::remove(cartella.filePath(NomeElencoSito));
        iniziato = true;
    };

    TestoEsportato indice;
    if (ricerca) {
        indice += Charset;
        indice += QByteArrayView("<center><h1>Ricerca Esportata da Velmora</h1></center>\r\n"
                                 "<center><table border=\"0\" width=\"350\" cellspacing=\"0\">\r\n"
                                 "<tr><td width=\"150\" bgcolor=\"#C0C0C0\">\r\n");
    } else {
        indice += QByteArrayView("<head>");
        indice += Charset;
        indice +=
            QByteArrayView("<title>La mia collezione...</title>\r\n<style>\r\n<!--\r\n"
                           "A {text-decoration: none; color: blue}\r\nA:hover {color: red}\r\n"
                           "-->\r\n</style></head>\r\n<center><h1>La mia Collezione di ");
        ConEntitaHtml(indice, sito.NomeCollezione, false);
        indice +=
            QByteArrayView("</h1></center>\r\n"
                           "<center><table border=\"0\" width=\"350\" cellspacing=\"2\">\r\n");
    }

    bool scritto = true;
    try {
        PercorriRecord(rs, [&](qint32 k, qint32 n) {
            const QString nomePagina = QString::number(k) + QStringLiteral(".htm");
            const QString pagina = cartella.filePath(nomePagina);
            if (QFileInfo::exists(pagina)) {
                if (!sito.SovrascriviPagina || !sito.SovrascriviPagina(pagina))
                    return; // the record is skipped; its number stays unused
                inizia();
                if (!QFile::remove(pagina))
                    return;
            }
            inizia();
            if (ricerca) {
                indice += QByteArrayView("<a href=\"");
                indice += nomePagina;
                indice += QByteArrayView("\">");
                indice += QString::number(k);
                indice += QByteArrayView("</a>\r\n\r\n");
            } else {
                indice += QByteArrayView("<tr><td bgcolor=\"#C0C0C0\">#");
                indice += QString::number(k);
                indice += QByteArrayView("</td>\r\n<td><a href=\"");
                indice += nomePagina;
                indice += QByteArrayView("\">");
                if (!colonne.empty())
                    ConEntitaHtml(indice, TestoValore(rs, colonne.front(), sito.Indice), false);
                indice += QByteArrayView("</a></td></tr>\r\n");
            }

            TestoEsportato p;
            p += QByteArrayView("<head>");
            p += Charset;
            p += QByteArrayView("\r\n\r\n");
            if (sito.Pulsanti) {
                p += ScriviPulsantiHtml(n, 1, k, true);
                p += QByteArrayView("\r\n");
            }
            p += QByteArrayView(
                "<body><br><center><table border=\"0\" width=\"350\" cellspacing=\"0\">\r\n");
            for (std::size_t c = 0; c < colonne.size(); ++c) {
                p += inizi[c];
                const QString valore = TestoValore(rs, colonne[c], sito.Indice);
                if (colonne[c].Ruolo == ColonnaEsportata::Tipo::Immagine && !valore.isEmpty()) {
                    const QString nome = nomeImmagine(valore);
                    if (copiaImmagine(sito, valore, cartella.filePath(nome), delSito))
                        delSitoOra(nome);
                    else if (immaginiNonDelSito && QFileInfo::exists(cartella.filePath(nome)) &&
                             !immaginiNonDelSito->contains(nome))
                        immaginiNonDelSito->append(nome);
                    p += QByteArrayView("<img src=\"");
                    PercorsoComeIndirizzo(p, nome.toUtf8());
                    p += QByteArrayView("\" alt=\"");
                    ConEntitaHtml(p, nome, true);
                    p += QByteArrayView("\">");
                } else {
                    ConEntitaHtml(p, valore, false);
                }
                p += QByteArrayView("</td></tr>\r\n");
            }
            p += QByteArrayView("</table>\r\n");
            if (sito.Pulsanti) {
                p += ScriviPulsantiHtml(n, 1, k, false);
                p += QByteArrayView("\r\n");
            }
            p += QByteArrayView("</body>\r\n");
            if (ScriviFileIntero(pagina, std::move(p).dati()))
                delSitoOra(nomePagina);
            else
                scritto = false;
        });
    } catch (const dao::DaoError& e) {
        return e.Number() == dao::err::NoCurrentRecord ? EsitoEsportazione::NessunRecord
                                                       : EsitoEsportazione::ErroreLettura;
    }
    indice += QByteArrayView("</td></tr></table></center><br>\r\n");
    inizia();
    if (!ScriviFileIntero(sito.FileIndice, std::move(indice).dati()) || !scritto)
        return EsitoEsportazione::ErroreScrittura;
    delSitoOra(QFileInfo(sito.FileIndice).fileName());
    if (!ScriviElencoSito(cartella.absolutePath(), scritti))
        return EsitoEsportazione::ErroreScrittura;
    return EsitoEsportazione::Ok;
}

std::optional<QStringList> ElencoSito(const QString& cartella) {
    QFile f(QDir(cartella).filePath(NomeElencoSito));
    if (cartella.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> righe = f.readAll().split('\n');
    if (righe.isEmpty() || righe.front() != IntestazioneElenco)
        return std::nullopt;
    QSet<QString> nomi;
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QString nome = QString::fromUtf8(righe[i]);
        if (nomeDelSito(nome))
            nomi.insert(nome);
    }
    QStringList ordinati(nomi.begin(), nomi.end());
    std::sort(ordinati.begin(), ordinati.end());
    return ordinati;
}

bool ScriviElencoSito(const QString& cartella, const QStringList& nomi) {
    QByteArray testo(IntestazioneElenco.data(), IntestazioneElenco.size());
    for (const QString& nome : nomi)
        if (nomeDelSito(nome))
            testo += '\n' + nome.toUtf8();
    testo += '\n';
    return ScriviFileIntero(QDir(cartella).filePath(NomeElencoSito), testo);
}
