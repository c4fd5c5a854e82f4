/*
 * Reads and writes single keys of a sectioned text file, loading the whole file again on each call
 * and keeping nothing in memory. Both directions split the text into lines and use the same header
 * and key parsing; a write changes the list of lines and saves all of it.
 */
#include "platform/ini.h"

#include "platform/testo.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace ini {

namespace {

// A file that cannot be opened gives no lines, so a read falls back to the default and a write
// starts a new file.
QStringList righe(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString t = testo::Decodifica(f.readAll());
    // Pairs go first; otherwise each CR LF would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    QStringList out = t.split('\n');
    // "a\nb\n" splits into "a", "b" and an empty text; keeping the last would add a blank line at
    // every write.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

bool stessoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key a "key=value" line names (null when the line has no "=").
QString chiaveDi(const QString& riga) {
    const qsizetype uguale = riga.indexOf('=');
    return uguale < 0 ? QString() : riga.left(uguale).trimmed();
}

} // namespace

QString GetPrivateProfileString(const QString& sezione, const QString& chiave,
                                const QString& predefinito, const QString& file, int massimo) {
    bool dentro = false;
    for (const QString& r : righe(file)) {
        const QString s = SezioneDi(r);
        if (!s.isNull()) {
            dentro = stessoNome(s, sezione);
            continue;
        }
        // The null test matters for an empty `chiave`, which would otherwise match a line without
        // "=".
        if (!dentro || !stessoNome(chiaveDi(r), chiave) || chiaveDi(r).isNull())
            continue;
        QString v = r.mid(r.indexOf('=') + 1).trimmed();
        // Blanks inside the quotes survive, as trimming came earlier; the size test keeps a lone
        // quote from counting as a pair.
        if (v.size() >= 2 &&
            ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
            v = v.mid(1, v.size() - 2);
        return v.left(massimo);
    }
    return predefinito.left(massimo);
}

bool WritePrivateProfileString(const QString& sezione, const QString& chiave, const QString& valore,
                               const QString& file) {
    QString v = valore;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
    const QString nuova = chiave + '=' + v;
    QStringList r = righe(file);
    qsizetype inizio = -1, fine = r.size();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QString s = SezioneDi(r[i]);
        if (s.isNull())
            continue;
        if (inizio >= 0) {
            fine = i;
            break;
        }
        if (stessoNome(s, sezione))
            inizio = i;
    }
    if (inizio < 0) {
        r << '[' + sezione + ']' << nuova;
    } else {
        // A new key goes after the section's last non-blank line: with "[A]", "x=1", "" and "[B]",
        // `ultima` is 1 and the key is inserted at 2, before the blank separator.
        qsizetype dove = -1, ultima = inizio;
        for (qsizetype i = inizio + 1; i < fine; ++i) {
            if (!r[i].trimmed().isEmpty())
                ultima = i;
            if (dove < 0 && !chiaveDi(r[i]).isNull() && stessoNome(chiaveDi(r[i]), chiave))
                dove = i;
        }
        if (dove >= 0)
            r[dove] = nuova;
        else
            r.insert(ultima + 1, nuova);
    }
    // QSaveFile replaces the old file only on commit, so a failed write leaves it as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((r.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return f.commit();
}

QString SezioneDi(const QString& riga) {
    const QString t = riga.trimmed();
    if (!t.startsWith('['))
        return {};
    // Text after "]" is ignored, and a header lacking it names the rest of the line: "[ Uno" gives
    // "Uno".
    const qsizetype fine = t.indexOf(']');
    return fine < 0 ? t.mid(1).trimmed() : t.mid(1, fine - 1).trimmed();
}

} // namespace ini
