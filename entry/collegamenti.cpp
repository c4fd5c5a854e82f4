/*
 * Turns a text into a link, or into an empty string as soon as one test fails. LinkWeb settles the
 * scheme first and then lets QUrl judge the result. LinkMail splits the text at its single @,
 * checks both halves against the allowed characters and percent-encodes them.
 */
#include "entry/collegamenti.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// An empty text passes, so callers test for emptiness themselves.
bool caratteriAmmessi(const QString& t, const QString& segni) {
    for (const QChar c : t)
        if (!c.isLetterOrNumber() && !segni.contains(c))
            return false;
    return true;
}

bool dominioValido(const QString& dominio) {
    if (dominio.isEmpty())
        return false;
    // The split keeps empty parts, so "a..b" or a trailing dot is refused as an empty label.
    for (const QString& etichetta : dominio.split(QLatin1Char('.'))) {
        if (etichetta.isEmpty() || etichetta.startsWith(QLatin1Char('-')) ||
            etichetta.endsWith(QLatin1Char('-')) ||
            !caratteriAmmessi(etichetta, QStringLiteral("-")))
            return false;
    }
    return true;
}

} // namespace

QString LinkWeb(const QString& testo) {
    QString t = testo.trimmed();
    if (t.isEmpty())
        return {};
    for (const QChar c : t)
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            return {};
    static const QRegularExpression schema(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.?)"));
    const QRegularExpressionMatch m = schema.match(t);
    const QString dopo = m.captured(2);
    // A digit after the colon means a port: "localhost:8080" matches with "localhost" as scheme
    // and "8" as the next character, so it gets the http prefix, while "ftp:x" is refused.
    if (m.hasMatch() && !(dopo.size() == 1 && dopo[0].isDigit())) {
        // A scheme of its own: only the web ones, written in full.
        const QString s = m.captured(1).toLower();
        if ((s != QLatin1String("http") && s != QLatin1String("https")) ||
            !t.mid(m.capturedLength(1) + 1).startsWith(QLatin1String("//")))
            return {};
    } else {
        // A bare address, also "host:port".
        t.prepend(QStringLiteral("http://"));
    }
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QString LinkMail(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.count(QLatin1Char('@')) != 1)
        return {};
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    const QString locale = t.left(at);
    const QString dominio = t.mid(at + 1);
    // The characters an address may hold; the ones a link cannot carry as they are get
    // percent-encoded below.
    if (locale.isEmpty() || !caratteriAmmessi(locale, QStringLiteral("!#$%&'*+-/=?^_`{|}~.")) ||
        !dominioValido(dominio))
        return {};
    // Characters such as "&", "?" and "%" are not in the set kept as is, so "a&b" becomes "a%26b"
    // and cannot start a header field.
    return QStringLiteral("mailto:") +
           QString::fromLatin1(QUrl::toPercentEncoding(locale, "!$'*+")) + QLatin1Char('@') +
           QString::fromLatin1(QUrl::toPercentEncoding(dominio));
}
