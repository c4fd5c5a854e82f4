#pragma once
// Collection templates: a collection's structure (name, description, fields, no records)
// in a sections-and-keys file ".wzd", and new collections made from one.

#include "plus/modello.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A template's text, read once: "[section]" headers and "key=value" lines, names compared
// without regard to case, the first key of a name the one that counts. Values come back
// whole, with the blanks around them and one pair of enclosing quotes removed. Writing a
// key changes only its own line (or adds one at the end of its section), so every other
// line of a file written over stays as it was.
class FileModello {
public:
    static FileModello DaTesto(const QByteArray& dati);
    // The file's text; a missing or unreadable file reads as one without keys (errore tells
    // why, when asked).
    static FileModello Apri(const QString& file, QString* errore = nullptr);

    QString Valore(const QString& sezione, const QString& chiave) const;
    // Line breaks in a value become blanks, so that it stays on its line.
    void Imposta(const QString& sezione, const QString& chiave, const QString& valore);
    // The text as written: lines ending in CR LF, UTF-8.
    QByteArray Testo() const;
    // Written whole or not at all.
    bool Salva(const QString& file) const;

private:
    struct Blocco {
        QString nome;                     // lower case; null for the lines before the first header
        QStringList righe;                // the header line first (none for the lines before it)
        QHash<QString, qsizetype> chiavi; // lower-case key -> its first line
    };
    void aggiungiRiga(const QString& riga);
    std::vector<Blocco> m_blocchi;
    QHash<QString, std::vector<size_t>> m_perNome;
};

QString LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& file);
void ScriviValoreIni(const QString& sezione, const QString& chiave, const QString& valore,
                     const QString& file);

enum class EsitoModello { Scritto, TabellaNonTrovata, CampiNonTrovati };
// Writes the collection's template into the file, all keys in one write.
EsitoModello EsportaModello(qint32 idCollezione, const QString& file);

// The most fields a collection may have: a template naming more is refused, and so is a
// delimited text with more columns. No form holds them, and making them would only fill
// the database.
constexpr qint32 MassimoCampiModello = 1000;
// How a collection was made from a template.
struct CreazioneDaModello {
    Collezione collezione; // id -1 when none was made
    QString errore;        // why nothing was made (a message for the user), if it is worth one
    bool annullata = false;
};
// Told the fields made so far and the total; returning false stops and undoes the creation.
using AvanzamentoModello = std::function<bool(qint32 fatti, qint32 totale)>;
// A new collection (name made unique) with the template's fields, in one transaction.
CreazioneDaModello CreaCollezioneDaModello(const QString& file,
                                           const AvanzamentoModello& avanzamento);
// The same without progress; id -1 when nothing was made.
Collezione CreaCollezioneDaModello(const QString& file);

// The program's "modelli" folder, made when missing.
QString CartellaModelli();
// Copies a template into the folder under a free name (the name, else 1name, 2name, ...);
// the copy's path, or empty when it failed.
QString CopiaModelloNellaCartella(const QString& file);
