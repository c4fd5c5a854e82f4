/*
 * Helps the windows with text, numbers, files and folders. The largest part is the folder search:
 * a recursive worker sorts a folder's entries, counts its subfolders, lists the matching files and
 * then descends, with one set of visited folders shared by the whole walk. The file check and the
 * text reader trim outer spaces with the same helper, so they agree on which file a path means.
 */
#include "core/utilita.h"

#include "core/valore.h"
#include "platform/testo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Wildcards as the folder search understands them: "*" any run, "?" one character,
// everything else literal; the caller folds the case of both texts.
bool CorrispondeGlob(QStringView nome, QStringView modello) {
    // stellaM remembers the last "*" and stellaN where its run ends for now. On a mismatch the run
    // grows by one character and matching resumes after the star: "abcb" against "a*b" first gives
    // the star nothing, fails at "c", then stretches it to "bc" and matches the last "b".
    qsizetype n = 0, m = 0, stellaM = -1, stellaN = 0;
    while (n < nome.size()) {
        if (m < modello.size() && (modello[m] == '?' || modello[m] == nome[n])) {
            ++n;
            ++m;
        } else if (m < modello.size() && modello[m] == '*') {
            stellaM = m++;
            stellaN = n;
        } else if (stellaM >= 0) {
            m = stellaM + 1;
            n = ++stellaN;
        } else {
            return false;
        }
    }
    // With the name used up, leftover stars can stand for nothing; any other leftover character
    // means no match.
    while (m < modello.size() && modello[m] == '*')
        ++m;
    return m == modello.size();
}

// A trailing ".*" also matches a name without extension, so "*.*" takes every file.
bool NomeCorrisponde(const QString& nome, const QString& modello) {
    const QString n = nome.toCaseFolded();
    const QString m = modello.toCaseFolded();
    if (CorrispondeGlob(n, m))
        return true;
    // "README" has no point, so "r*.*" is tried again as "r*" and matches.
    return m.endsWith(QStringLiteral(".*")) && !n.contains('.') && CorrispondeGlob(n, m.chopped(2));
}

// Blanks (spaces only, as typed paths carry them) removed at both ends.
QString SenzaSpazi(const QString& s) {
    qsizetype inizio = 0, fine = s.size();
    while (inizio < fine && s[inizio] == ' ')
        ++inizio;
    while (fine > inizio && s[fine - 1] == ' ')
        --fine;
    return s.mid(inizio, fine - inizio);
}

bool PrimaPerNome(const QFileInfo& a, const QFileInfo& b) {
    const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
    // Names equal but for case, such as "A.mp3" and "a.mp3", are ordered by an exact comparison,
    // so the result does not depend on the order the file system gives.
    return c != 0 ? c < 0 : a.fileName() < b.fileName();
}

qint64 CercaInCartella(QString& cartella, const QString& modello, qint64& contaFile,
                       qint64& contaCartelle, bool ricorsiva, QStringList& lista,
                       QSet<QString>& visitate) {
    if (!cartella.endsWith('/'))
        cartella += '/';
    // The canonical path resolves links, so a link back to a parent folder is recognised and the
    // recursion ends. It is empty for a folder that does not exist.
    const QString reale = QFileInfo(cartella).canonicalFilePath();
    if (reale.isEmpty() || visitate.contains(reale))
        return 0;
    visitate.insert(reale);

    QFileInfoList voci = QDir(cartella).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(voci.begin(), voci.end(), PrimaPerNome);

    QStringList sottocartelle;
    for (const QFileInfo& voce : voci) {
        // Subfolders are counted even when the search does not enter them, whether because it is
        // not recursive or because a link leads to a folder already visited.
        if (voce.isDir()) {
            QString nome = voce.fileName();
            sottocartelle << TroncaAlNullRif(nome);
            ++contaCartelle;
        }
    }

    qint64 totale = 0;
    for (const QFileInfo& voce : voci) {
        QString nome = voce.fileName();
        TroncaAlNullRif(nome);
        if (voce.isDir() || !NomeCorrisponde(nome, modello))
            continue;
        ++contaFile;
        lista << cartella + nome;
        totale += voce.size();
    }

    if (ricorsiva) {
        for (const QString& sotto : sottocartelle) {
            // The worker takes its folder by reference and may change it, so it gets a local text.
            QString percorso = cartella + sotto + '/';
            totale += CercaInCartella(percorso, modello, contaFile, contaCartelle, ricorsiva, lista,
                                      visitate);
        }
    }
    return totale;
}

} // namespace

qint32 MaggioreTra(qint32 a, qint32 b) {
    return b > a ? b : a;
}

QString TroncaAlNull(const QString& s) {
    const qsizetype i = s.indexOf(QChar(0));
    return i < 0 ? s : s.left(i);
}

QString TroncaAlNullRif(QString& s) {
    const qsizetype i = s.indexOf(QChar(0));
    if (i >= 0)
        s.truncate(i);
    return s;
}

qint16 ParolaBassa(qint32 valore) {
    // Going through unsigned types keeps the bit pattern: 40000 becomes 40000 - 65536 = -25536,
    // and 65541 becomes 5.
    return static_cast<qint16>(static_cast<quint16>(static_cast<quint32>(valore) & 0xFFFFu));
}

QString ElencoOmessi(const QString& intestazione, const QStringList& percorsi,
                     const QString& altri) {
    constexpr qsizetype Elencati = 5;
    QString testo = intestazione;
    for (qsizetype i = 0; i < std::min(percorsi.size(), Elencati); ++i)
        testo += QStringLiteral("\r") + percorsi[i];
    // Seven paths give five lines and a closing "... e altre 2."; exactly five give no closing
    // line.
    if (percorsi.size() > Elencati)
        testo += QStringLiteral("\r... e %1 %2.")
                     .arg(altri, QString::number(percorsi.size() - Elencati));
    return testo;
}

QString FormattaDurata(const QString& secondi) {
    if (secondi.isEmpty())
        return {};
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    double arrotondato = ArrotondaPari(ValoreNumerico(secondi));
    // Converting a double that is not finite or does not fit qint64 is undefined, so such values
    // count as 0; 9.0e18 lies just under the limit of about 9.22e18.
    if (!std::isfinite(arrotondato) || std::fabs(arrotondato) > 9.0e18)
        arrotondato = 0;
    // "204.5" was rounded to 204, so 204 / 60 = 3 and 204 % 60 = 24 give "3mim. 24sec.".
    const qint64 n = static_cast<qint64>(arrotondato);
    return QStringLiteral("%1mim. %2sec.").arg(n / 60).arg(n % 60);
}

QString DecodificaTestoFile(const QByteArray& dati) {
    return testo::Decodifica(dati);
}

QString LeggiFileTesto(const QString& percorso) {
    if (!FileEsiste(percorso))
        return {};
    QFile file(SenzaSpazi(percorso));
    if (!file.open(QIODevice::ReadOnly))
        throw ErroreFile(QStringLiteral("Impossibile aprire il file %1: %2")
                             .arg(percorso, file.errorString())
                             .toStdString());
    const QByteArray dati = file.readAll();
    // readAll returns what it got even when reading stops early, so the error state is what tells
    // a cut-off text from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw ErroreFile(QStringLiteral("Errore di lettura del file %1: %2")
                             .arg(percorso, file.errorString())
                             .toStdString());
    const QString testo = DecodificaTestoFile(dati);
    QString risultato;
    risultato.reserve(testo.size() + testo.size() / 16 + 2);
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo[i] != '\r' && testo[i] != '\n')
            continue;
        risultato += QStringView(testo).mid(inizio, i - inizio);
        risultato += QStringLiteral("\r\n");
        // CR LF is one line end; without this skip its LF would add an empty line.
        if (testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')
            ++i;
        inizio = i + 1;
    }
    // A last line without a line end gets one here, while a text that already ended with one gains
    // no extra empty line.
    if (inizio < testo.size()) {
        risultato += QStringView(testo).mid(inizio);
        risultato += QStringLiteral("\r\n");
    }
    return risultato;
}

qint32 ContaOccorrenze(const QString& riga, const QString& separatore) {
    // An empty separator would be found at every position, so it counts as not occurring.
    if (riga.isEmpty() || separatore.isEmpty())
        return 0;
    // Overlapping matches count separately: "aa" occurs twice in "aaa".
    return static_cast<qint32>(riga.count(separatore, Qt::CaseSensitive));
}

QString CartellaWindows() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    QString cartella = base + QStringLiteral("/velmora/windows");
    QDir().mkpath(cartella);
    if (!cartella.endsWith('/'))
        cartella += '/';
    return cartella;
}

bool FileEsiste(const QString& percorso) {
    const QString p = SenzaSpazi(percorso);
    return !p.isEmpty() && QFileInfo(p).isFile();
}

qint64 CercaFileInCartella(QString& cartella, const QString& modello, qint64& contaFile,
                           qint64& contaCartelle, bool ricorsiva, QStringList& lista) {
    // The set lasts for one search, so searching the same folder again lists its files again.
    QSet<QString> visitate;
    return CercaInCartella(cartella, modello, contaFile, contaCartelle, ricorsiva, lista, visitate);
}

QString TestoSiNo(bool si) {
    return si ? QStringLiteral("Sì") : QStringLiteral("No");
}
