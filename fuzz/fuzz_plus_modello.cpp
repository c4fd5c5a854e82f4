// The add-on's template reader: a sections-and-keys text as a downloaded template may hold.

#include "plus/modelli.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// What the reader gives back for a value written by the writer.
QString atteso(QString v) {
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
    v = v.trimmed();
    if (v.size() >= 2 &&
        ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray dati(reinterpret_cast<const char*>(data), qsizetype(size));
    FileModello m = FileModello::DaTesto(dati);

    // What a collection is made of: its name, its description, its fields.
    QStringList letti{m.Valore(QStringLiteral("tabella"), QStringLiteral("nome")),
                      m.Valore(QStringLiteral("tabella"), QStringLiteral("descrizione")),
                      m.Valore(QStringLiteral("campi"), QStringLiteral("n"))};
    for (int i = 1; i <= 3; ++i)
        for (const char* k : {"nome", "tipo", "special", "left", "tabindex"})
            letti << m.Valore(QStringLiteral("campi"), QString::fromLatin1(k) + QString::number(i));

    // Written out and read again, every value stays what it was.
    const QByteArray testo = m.Testo();
    const FileModello riletto = FileModello::DaTesto(testo);
    if (riletto.Testo() != testo)
        __builtin_trap();
    QStringList riletti{riletto.Valore(QStringLiteral("tabella"), QStringLiteral("nome")),
                        riletto.Valore(QStringLiteral("tabella"), QStringLiteral("descrizione")),
                        riletto.Valore(QStringLiteral("campi"), QStringLiteral("n"))};
    for (int i = 1; i <= 3; ++i)
        for (const char* k : {"nome", "tipo", "special", "left", "tabindex"})
            riletti << riletto.Valore(QStringLiteral("campi"),
                                      QString::fromLatin1(k) + QString::number(i));
    if (letti != riletti)
        __builtin_trap();

    // A value written (the input itself, as text) is read back whole, however long.
    const QString valore = QString::fromUtf8(dati);
    m.Imposta(QStringLiteral("campi"), QStringLiteral("descrizione7"), valore);
    if (m.Valore(QStringLiteral("campi"), QStringLiteral("descrizione7")) != atteso(valore))
        __builtin_trap();
    if (FileModello::DaTesto(m.Testo()).Valore(QStringLiteral("campi"),
                                               QStringLiteral("descrizione7")) != atteso(valore))
        __builtin_trap();
    return 0;
}
