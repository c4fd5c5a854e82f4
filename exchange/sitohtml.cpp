#include "exchange/sitohtml.h"

#include "core/letturalimitata.h"
#include "exchange/esportatori.h"
#include "exchange/importarighe.h"
#include "platform/scrivifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <algorithm>

namespace {

// Pages and index are UTF-8; the declaration lets a browser opening them from disk know.
constexpr QByteArrayView Charset = "<meta charset=\"utf-8\">";

QString nomeImmagine(const QString& percorso) {
    const qsizetype barra =
        std::max(percorso.lastIndexOf(QLatin1Char('/')), percorso.lastIndexOf(QLatin1Char('\\')));
    return percorso.mid(barra + 1);
}

// The first line of a site's list of files: a list of another kind, or of another format,
// lists nothing. The lines that follow are size, checksum and name, split by tabs.
constexpr QByteArrayView IntestazioneElenco = "Velmora: file del sito esportato (2)";
constexpr qint64 BloccoCopia = qint64{1} << 20;

// A name a site's list may hold: a plain, visible file directly in the folder. A line break
// or a tab in a name would make it another line or field of the list, and so name another
// file.
bool nomeDelSito(const QString& nome) {
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('.')) || nome.contains(QLatin1Char('/')))
        return false;
    return std::none_of(nome.begin(), nome.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

VoceElencoSito voceDi(const QString& nome, const QByteArray& dati) {
    return {nome, dati.size(), QCryptographicHash::hash(dati, QCryptographicHash::Sha256)};
}

// Whether the file of the folder is still the one an export listed.
bool comeElencato(const QString& percorso, const VoceElencoSito& voce) {
    if (voce.Impronta.isEmpty())
        return false;
    const std::optional<VoceElencoSito> ora = ImprontaFile(percorso);
    return ora && ora->Dimensione == voce.Dimensione && ora->Impronta == voce.Impronta;
}

enum class Copia { Fatta, NonFatta, Cambiata };

// Copies a picture into the folder through a file written beside it that takes the name only
// when whole: a failed or cut copy leaves what was there, and a link of that name is
// replaced, never written through. Only what the picture held when opened is copied; a file
// that grew meanwhile leaves that copy, a file cut meanwhile none, and either is Cambiata.
Copia copiaFile(const SitoHtml& sito, const QString& sorgente, const QString& destinazione,
                VoceElencoSito& voce) {
    QFile da;
    if (ApriFileRegolare(sorgente, da) != AperturaFileRegolare::Aperto)
        return Copia::NonFatta;
    if (QFileInfo(destinazione).isSymLink() && !QFile::remove(destinazione))
        return Copia::NonFatta;
    QSaveFile a(destinazione);
    if (!a.open(QIODevice::WriteOnly))
        return Copia::NonFatta;
    LetturaLimitata lettura;
    lettura.Inizia(da);
    QCryptographicHash impronta(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray blocco = lettura.Leggi(BloccoCopia);
        if (blocco.isEmpty())
            break;
        impronta.addData(blocco);
        if (a.write(blocco) != blocco.size()) {
            a.cancelWriting();
            return Copia::NonFatta;
        }
        if (sito.CopiaInCorso)
            sito.CopiaInCorso(destinazione, lettura.Letti(), lettura.Dimensione());
    }
    if (lettura.Accorciato()) {
        a.cancelWriting();
        return Copia::Cambiata;
    }
    if (da.error() != QFileDevice::NoError || !a.commit())
        return Copia::NonFatta;
    voce = {QFileInfo(destinazione).fileName(), lettura.Letti(), impronta.result()};
    return lettura.Cresciuto() ? Copia::Cambiata : Copia::Fatta;
}

// Copies a record's picture beside the pages, asking before replacing one already there.
// Fatta when the file of that name in the folder is now the site's picture: copied, the
// record's own file, or kept at the user's answer while still what an export of this site
// wrote (`voci`); `voce` then describes it. A file of the user's that only shares the name,
// or one changed since the export listed it, is kept and stays out of the site (NonFatta).
Copia copiaImmagine(const SitoHtml& sito, const QString& sorgente, const QString& destinazione,
                    const QMap<QString, VoceElencoSito>& voci, VoceElencoSito& voce) {
    const QFileInfo da(sorgente), a(destinazione);
    if (a.exists() && !a.isHidden()) {
        if (da.exists() && da.canonicalFilePath() == a.canonicalFilePath()) {
            // The picture already lives in the site's folder.
            const std::optional<VoceElencoSito> qui = ImprontaFile(destinazione);
            if (!qui)
                return Copia::NonFatta;
            voce = *qui;
            voce.Nome = a.fileName();
            return Copia::Fatta;
        }
        const auto nostra = [&] {
            const auto v = voci.constFind(a.fileName());
            if (v == voci.constEnd() || !comeElencato(destinazione, *v))
                return Copia::NonFatta;
            voce = *v;
            return Copia::Fatta;
        };
        if (!sito.SovrascriviImmagine || !sito.SovrascriviImmagine(destinazione))
            return nostra();
        const Copia fatta = copiaFile(sito, sorgente, destinazione, voce);
        return fatta == Copia::NonFatta ? nostra() : fatta;
    }
    // A hidden file, or a link of that name that leads nowhere, is the user's: never replaced.
    if (a.exists() || a.isSymLink())
        return Copia::NonFatta;
    return copiaFile(sito, sorgente, destinazione, voce);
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
                                  QStringList* immaginiNonDelSito, QStringList* immaginiCambiate) {
    if (IndiceComePagina(sito.FileIndice, rs.RecordCount()))
        return EsitoEsportazione::NomeIndiceOccupato;
    const QDir cartella = QFileInfo(sito.FileIndice).absoluteDir();
    const bool ricerca = sito.Ambito == AmbitoEsportazione::Ricerca;
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    const std::vector<QByteArray> inizi = InizioRigheHtml(colonne);

    // What the site is made of, for its list. A picture that an earlier export of the site
    // put here is still the site's when the user keeps it, as long as it is what was written.
    QMap<QString, VoceElencoSito> voci;
    for (const VoceElencoSito& v :
         VociElencoSito(cartella.absolutePath()).value_or(QList<VoceElencoSito>()))
        voci.insert(v.Nome, v);
    QMap<QString, VoceElencoSito> scritti;
    const auto delSitoOra = [&](const VoceElencoSito& voce) {
        scritti.insert(voce.Nome, voce);
        voci.insert(voce.Nome, voce);
    };
    const auto aggiungiUnaVolta = [](QStringList* elenco, const QString& nome) {
        if (elenco && !elenco->contains(nome))
            elenco->append(nome);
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
                    VoceElencoSito voce;
                    switch (copiaImmagine(sito, valore, cartella.filePath(nome), voci, voce)) {
                    case Copia::Fatta:
                        delSitoOra(voce);
                        break;
                    case Copia::Cambiata:
                        scritti.remove(nome);
                        voci.remove(nome);
                        aggiungiUnaVolta(immaginiCambiate, nome);
                        break;
                    case Copia::NonFatta:
                        if (QFileInfo::exists(cartella.filePath(nome)))
                            aggiungiUnaVolta(immaginiNonDelSito, nome);
                        break;
                    }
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
            const QByteArray dati = std::move(p).dati();
            if (ScriviFileIntero(pagina, dati))
                delSitoOra(voceDi(nomePagina, dati));
            else
                scritto = false;
        });
    } catch (const dao::DaoError& e) {
        return e.Number() == dao::err::NoCurrentRecord ? EsitoEsportazione::NessunRecord
                                                       : EsitoEsportazione::ErroreLettura;
    }
    indice += QByteArrayView("</td></tr></table></center><br>\r\n");
    inizia();
    const QByteArray datiIndice = std::move(indice).dati();
    if (!ScriviFileIntero(sito.FileIndice, datiIndice) || !scritto)
        return EsitoEsportazione::ErroreScrittura;
    delSitoOra(voceDi(QFileInfo(sito.FileIndice).fileName(), datiIndice));
    if (!ScriviVociElencoSito(cartella.absolutePath(), scritti.values()))
        return EsitoEsportazione::ErroreScritturaElencoSito;
    return EsitoEsportazione::Ok;
}

std::optional<QList<VoceElencoSito>> VociElencoSito(const QString& cartella) {
    if (cartella.isEmpty())
        return std::nullopt;
    RigheDaFile righe(QDir(cartella).filePath(NomeElencoSito), MassimaRigaElencoSito, BloccoCopia);
    QString riga;
    if (!righe.Aperto() || righe.Dimensione() > MassimoElencoSito || !righe.Prossima(riga) ||
        riga != QLatin1StringView(IntestazioneElenco))
        return std::nullopt;
    QList<VoceElencoSito> voci;
    while (righe.Prossima(riga)) {
        if (righe.Numero() > MassimoFileSito + 1)
            return std::nullopt;
        const qsizetype t1 = riga.indexOf(QLatin1Char('\t'));
        const qsizetype t2 = t1 < 0 ? -1 : riga.indexOf(QLatin1Char('\t'), t1 + 1);
        if (t2 < 0)
            continue;
        VoceElencoSito v;
        v.Nome = riga.sliced(t2 + 1);
        if (!nomeDelSito(v.Nome) || v.Nome.toUtf8().size() > MassimoNomeFileSito)
            continue;
        const QStringView dimensione = QStringView(riga).first(t1);
        const QStringView impronta = QStringView(riga).sliced(t1 + 1, t2 - t1 - 1);
        bool numero = false;
        const qint64 n = dimensione.toLongLong(&numero);
        const bool esadecimale =
            impronta.size() == 64 && std::all_of(impronta.begin(), impronta.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            });
        // An entry of a file missing when listed (or one no longer readable) names it all the
        // same, so that publishing tells of it; it is never sent.
        if (numero && n >= 0 && esadecimale) {
            v.Dimensione = n;
            v.Impronta = QByteArray::fromHex(impronta.toLatin1());
        }
        voci.append(std::move(v));
    }
    // Cut or grown while read: not the list an export wrote in one piece.
    if (righe.Cambiato())
        return std::nullopt;
    // Name order, each name once as its first line gives it. A list the export wrote is in
    // that order already, and is not copied to be sorted again.
    const auto perNome = [](const VoceElencoSito& a, const VoceElencoSito& b) {
        return a.Nome < b.Nome;
    };
    if (!std::is_sorted(voci.begin(), voci.end(), perNome))
        std::stable_sort(voci.begin(), voci.end(), perNome);
    voci.erase(std::unique(voci.begin(), voci.end(),
                           [](const VoceElencoSito& a, const VoceElencoSito& b) {
                               return a.Nome == b.Nome;
                           }),
               voci.end());
    return voci;
}

std::optional<QStringList> ElencoSito(const QString& cartella) {
    const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(cartella);
    if (!voci)
        return std::nullopt;
    QStringList nomi;
    nomi.reserve(voci->size());
    for (const VoceElencoSito& v : *voci)
        nomi << v.Nome;
    return nomi;
}

bool ScriviVociElencoSito(const QString& cartella, const QList<VoceElencoSito>& voci) {
    // A link in the list's place is replaced, never written through.
    const QString percorso = QDir(cartella).filePath(NomeElencoSito);
    if (QFileInfo(percorso).isSymLink())
        QFile::remove(percorso);
    FileInPezzi file(percorso);
    QByteArray pezzo(IntestazioneElenco.data(), IntestazioneElenco.size());
    pezzo += '\n';
    qint64 righe = 0;
    for (const VoceElencoSito& v : voci) {
        const QByteArray nome = v.Nome.toUtf8();
        if (!nomeDelSito(v.Nome) || nome.size() > MassimoNomeFileSito)
            continue;
        if (++righe > MassimoFileSito)
            return false;
        if (v.Dimensione >= 0 && v.Impronta.size() == 32) {
            pezzo += QByteArray::number(v.Dimensione);
            pezzo += '\t';
            pezzo += v.Impronta.toHex();
            pezzo += '\t';
        } else {
            pezzo += "-\t-\t";
        }
        pezzo += nome;
        pezzo += '\n';
        if (pezzo.size() >= BloccoCopia) {
            if (!file.Scrivi(pezzo))
                return false;
            pezzo.resize(0);
        }
    }
    return file.Scrivi(pezzo) && file.Concludi();
}

bool ScriviElencoSito(const QString& cartella, const QStringList& nomi) {
    QList<VoceElencoSito> voci;
    const QDir dir(cartella);
    for (const QString& nome : nomi) {
        if (!nomeDelSito(nome))
            continue;
        VoceElencoSito v = ImprontaFile(dir.filePath(nome)).value_or(VoceElencoSito{});
        v.Nome = nome;
        voci << v;
    }
    return ScriviVociElencoSito(cartella, voci);
}

std::optional<VoceElencoSito> ImprontaContenuto(QIODevice& sorgente,
                                                const std::function<void()>& traBlocchi) {
    LetturaLimitata lettura;
    lettura.Inizia(sorgente);
    QCryptographicHash impronta(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray blocco = lettura.Leggi(BloccoCopia);
        if (blocco.isEmpty())
            break;
        impronta.addData(blocco);
        if (traBlocchi)
            traBlocchi();
    }
    if (lettura.Dimensione() < 0 || lettura.Cresciuto() || lettura.Accorciato())
        return std::nullopt;
    return VoceElencoSito{QString(), lettura.Letti(), impronta.result()};
}

std::optional<VoceElencoSito> ImprontaFile(const QString& percorso) {
    QFile f;
    if (ApriFileRegolare(percorso, f) != AperturaFileRegolare::Aperto)
        return std::nullopt;
    return ImprontaContenuto(f);
}
