/*
 * Converts between sectioned key=value text and the collections of the database. FileModello keeps
 * its text as blocks of raw lines, with an index from each block's keys to line positions, so
 * Valore finds a line without parsing again and Testo gives back the lines nobody set.
 * EsportaModello loads the target file, changes its keys in memory and saves once.
 * CreaCollezioneDaModello goes the other way: it reads the same numbered keys and adds the
 * collection and its field rows inside one transaction. LeggiValoreIni and ScriviValoreIni open
 * the file anew at each call, so nothing is cached between them.
 */
#include "plus/modelli.h"

#include "core/letturalimitata.h"
#include "core/statologin.h"
#include "core/valore.h"
#include "platform/ini.h"
#include "platform/testo.h"
#include "plus/ambiente.h"
#include "plus/campi.h"
#include "plus/fileesterno.h"
#include "plus/importazioni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>

namespace {

const QString Tabella = QStringLiteral("tabella");
const QString Campi = QStringLiteral("campi");
// Base names of a field's keys; the field's number, counted from 1, is appended, so the width of
// the third field is "width3". EsportaModello pairs this list by position with its array of
// values: a name added, removed or moved here needs the same change there.
const char* const ChiaviCampo[] = {"nome",    "default", "required", "tipo",  "etichetta",
                                   "formula", "left",    "top",      "width", "height",
                                   "special", "tooltip", "tabindex"};
// A template is a few kilobytes; anything this big is no template.
constexpr qint64 MassimoFileModello = qint64(16) * 1024 * 1024;

// The key a "key=value" line names (null when the line has no "=").
QString chiaveDi(const QString& riga) {
    // Only the first "=" separates, so "a=b=c" names the key "a" and Valore returns "b=c".
    const qsizetype uguale = riga.indexOf('=');
    return uguale < 0 ? QString() : riga.left(uguale).trimmed();
}

void scriviOEccezione(const FileModello& modello, const QString& file) {
    if (!modello.Salva(file))
        throw std::runtime_error(
            QStringLiteral("Impossibile scrivere il file %1").arg(file).toStdString());
}

} // namespace

// Appends one line and keeps the indexes in step; DaTesto builds the whole model through it and
// Imposta uses it to add a section.
void FileModello::aggiungiRiga(const QString& riga) {
    const QString s = ini::SezioneDi(riga);
    if (!s.isNull()) {
        // A header always opens a new block, even when its name was seen before. m_perNome then
        // lists several positions for that name, in file order. Positions are stored rather than
        // pointers because m_blocchi may move its elements as it grows.
        m_blocchi.push_back({s.toLower(), {riga}, {}});
        m_perNome[s.toLower()].push_back(m_blocchi.size() - 1);
        return;
    }
    // Lines before the first header go into a block with a null name that m_perNome does not list:
    // Testo writes them back, but Valore cannot reach them.
    if (m_blocchi.empty())
        m_blocchi.push_back({QString(), {}, {}});
    Blocco& b = m_blocchi.back();
    const QString k = chiaveDi(riga);
    // The size before the append is the position this line is about to take: with only the header
    // present, the first key gets 1. A repeated key keeps its first position, and the later line
    // stays in the text without being indexed.
    if (!b.nome.isNull() && !k.isNull() && !b.chiavi.contains(k.toLower()))
        b.chiavi.insert(k.toLower(), b.righe.size());
    b.righe << riga;
}

FileModello FileModello::DaTesto(const QByteArray& dati) {
    FileModello m;
    QString t = testo::Decodifica(dati);
    // Byte-order marks at the start are no part of the first line.
    qsizetype marchi = 0;
    while (marchi < t.size() && t[marchi] == QChar(0xFEFF))
        ++marchi;
    t.remove(0, marchi);
    // CR LF is replaced before the lone CR; the other way round each CR LF would become two line
    // breaks and add a blank line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    QStringList righe = t.split('\n');
    // A text that ends with a line break splits into one empty piece too many: "a\nb\n" gives "a",
    // "b" and "". Testo ends every line with a break, so keeping that piece would add a blank line
    // at each load and save.
    if (!righe.isEmpty() && righe.last().isEmpty())
        righe.removeLast();
    for (const QString& r : righe)
        m.aggiungiRiga(r);
    return m;
}

FileModello FileModello::Apri(const QString& file, QString* errore) {
    // A missing file is not an error: errore stays untouched and the empty model can be filled and
    // saved, which is how an export creates a new file.
    if (!QFileInfo::exists(file))
        return {};
    FileEsterno f = ApriFileEsterno(file);
    if (!f.file) {
        if (errore)
            *errore = f.errore;
        return {};
    }
    if (f.file->size() > MassimoFileModello) {
        if (errore)
            *errore = QStringLiteral("Il file %1 è troppo grande per essere un modello.").arg(file);
        return {};
    }
    // The length is bounded here too, so a file that grows after the size check cannot make the
    // read unlimited.
    return DaTesto(f.file->read(MassimoFileModello + 1));
}

QString FileModello::Valore(const QString& sezione, const QString& chiave) const {
    const auto blocchi = m_perNome.constFind(sezione.trimmed().toLower());
    if (blocchi == m_perNome.cend())
        return {};
    // Blocks of the same name are searched in file order, and the first one holding the key
    // answers; a key missing from the first block can still come from a later one.
    for (const size_t i : *blocchi) {
        const Blocco& b = m_blocchi[i];
        const auto riga = b.chiavi.constFind(chiave.trimmed().toLower());
        if (riga == b.chiavi.cend())
            continue;
        const QString& r = b.righe[*riga];
        QString v = r.mid(r.indexOf('=') + 1).trimmed();
        // Trimming comes before the quotes are removed, so blanks inside them survive: key=" A "
        // gives a value with both its blanks. The length check keeps a single quote character from
        // counting as both the opening and the closing one.
        if (v.size() >= 2 &&
            ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

void FileModello::Imposta(const QString& sezione, const QString& chiave, const QString& valore) {
    QString v = valore;
    // CR LF goes first so that it becomes one blank rather than two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
    const QString nuova = chiave + '=' + v;
    const QString s = sezione.toLower();
    const auto blocchi = m_perNome.constFind(s);
    if (blocchi == m_perNome.cend()) {
        aggiungiRiga('[' + sezione + ']');
        aggiungiRiga(nuova);
        return;
    }
    // With several blocks of this name the first is written, which is also the first that Valore
    // searches, so the new value wins over the same key in a later block.
    Blocco& b = m_blocchi[blocchi->front()];
    const QString k = chiave.trimmed().toLower();
    if (const auto riga = b.chiavi.constFind(k); riga != b.chiavi.cend()) {
        b.righe[*riga] = nuova;
        return;
    }
    // After the section's last line that is not blank.
    qsizetype ultima = 0;
    for (qsizetype i = b.righe.size() - 1; i > 0; --i)
        if (!b.righe[i].trimmed().isEmpty()) {
            ultima = i;
            break;
        }
    // Only blank lines move down, and the index holds none of them, so the stored positions of the
    // other keys remain right.
    b.righe.insert(ultima + 1, nuova);
    b.chiavi.insert(k, ultima + 1);
}

QByteArray FileModello::Testo() const {
    QByteArray out;
    for (const Blocco& b : m_blocchi)
        for (const QString& r : b.righe)
            out += r.toUtf8() + "\r\n";
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only at commit; after a short write
// the commit is skipped and the old file stays as it was.
bool FileModello::Salva(const QString& file) const {
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray t = Testo();
    return f.write(t) == t.size() && f.commit();
}

QString LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& file) {
    return FileModello::Apri(file).Valore(sezione, chiave);
}

void ScriviValoreIni(const QString& sezione, const QString& chiave, const QString& valore,
                     const QString& file) {
    FileModello m = FileModello::Apri(file);
    m.Imposta(sezione, chiave, valore);
    scriviOEccezione(m, file);
}

EsitoModello EsportaModello(qint32 idCollezione, const QString& file) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select nome, descrizione from collezioni where id=?"), {idCollezione});
    // Checked before the file is opened, so an unknown collection leaves the file untouched.
    if (rs->EOF())
        return EsitoModello::TabellaNonTrovata;
    FileModello modello = FileModello::Apri(file);
    modello.Imposta(Tabella, QStringLiteral("nome"), rs->Fields(0).Value().toString());
    modello.Imposta(Tabella, QStringLiteral("descrizione"), rs->Fields(1).Value().toString());
    const std::vector<DefinizioneCampo> campi = LeggiCampi(idCollezione);
    if (campi.empty()) {
        scriviOEccezione(modello, file);
        return EsitoModello::CampiNonTrovati;
    }
    int i = 0;
    for (const DefinizioneCampo& d : campi) {
        const QString n = QString::number(++i);
        // Same order as ChiaviCampo, position by position.
        const QString valori[] = {d.nome,
                                  d.predefinito,
                                  d.richiesto ? QStringLiteral("True") : QStringLiteral("False"),
                                  d.tipo,
                                  d.etichetta,
                                  d.formula,
                                  QString::number(d.left),
                                  QString::number(d.top),
                                  QString::number(d.width),
                                  QString::number(d.height),
                                  d.special,
                                  d.tooltip,
                                  QString::number(d.tabindex)};
        for (size_t k = 0; k < std::size(ChiaviCampo); ++k)
            modello.Imposta(Campi, QString::fromLatin1(ChiaviCampo[k]) + n, valori[k]);
    }
    // After the loop i is the number of fields. The import reads only numbers 1 to n, so
    // higher-numbered keys left from an earlier, longer template in the same file are ignored.
    modello.Imposta(Campi, QStringLiteral("n"), QString::number(i));
    scriviOEccezione(modello, file);
    return EsitoModello::Scritto;
}

Collezione CreaCollezioneDaModello(const QString& file) {
    return CreaCollezioneDaModello(file, {}).collezione;
}

CreazioneDaModello CreaCollezioneDaModello(const QString& file,
                                           const AvanzamentoModello& avanzamento) {
    CreazioneDaModello esito;
    // A template deleted since it was chosen makes nothing.
    if (!QFileInfo(file).exists())
        return esito;
    const FileModello modello = FileModello::Apri(file, &esito.errore);
    if (!esito.errore.isEmpty())
        return esito;
    // The leading number, however large it is written: a huge count is refused, never
    // read as some other number.
    const double dichiarati =
        std::trunc(ValoreNumerico(modello.Valore(Campi, QStringLiteral("n"))));
    // Written as a negation so that a NaN, for which every comparison is false, is refused as
    // well.
    if (!(dichiarati <= MassimoCampiModello)) {
        esito.errore = QStringLiteral("Il modello dichiara %1 campi, più dei %2 che una collezione "
                                      "può avere: nessuna collezione è stata creata.")
                           .arg(QLocale().toString(dichiarati, 'f', 0))
                           .arg(MassimoCampiModello);
        return esito;
    }
    // Zero and negative counts make a collection without fields; the upper limit was checked
    // above, so the conversion cannot overflow.
    const qint32 n = dichiarati < 1 ? 0 : qint32(dichiarati);
    const QString nome = NomeCollezioneLibero(modello.Valore(Tabella, QStringLiteral("nome")));
    const QString descrizione = modello.Valore(Tabella, QStringLiteral("descrizione"));
    // Opened before CreaCollezione so that the collection's row and its fields stand or fall
    // together; each return before Commit leaves nothing behind.
    dao::Transaction t(DatabaseCollezioni);
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id < 1)
        return esito;
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
    for (qint32 i = 1; i <= n; ++i) {
        // Called before each field with the number already made: for three fields it gets 0, 1 and
        // 2 of 3, never 3 of 3. An empty function skips the question, which is how the overload
        // without progress works.
        if (avanzamento && !avanzamento(i - 1, n)) {
            esito.annullata = true;
            return esito; // the transaction rolls back: no collection, no field
        }
        auto valore = [&](const char* chiave) {
            return modello.Valore(Campi, QString::fromLatin1(chiave) + QString::number(i));
        };
        rs->AddNew();
        rs->Fields(QStringLiteral("id_collezione")) = id;
        for (const char* testo :
             {"nome", "default", "tipo", "etichetta", "formula", "special", "tooltip"})
            rs->Fields(QString::fromLatin1(testo)) = valore(testo);
        for (const char* numero : {"left", "top", "width", "height", "tabindex"})
            rs->Fields(QString::fromLatin1(numero)) = NumeroIniziale(valore(numero));
        // Written as the word true or false: read back as that word.
        rs->Fields(QStringLiteral("required")) =
            valore("required").trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        rs->Update();
    }
    rs->Close();
    t.Commit();
    // Filled in only after the commit, so a caller that sees a valid id has a stored collection.
    esito.collezione = {id, nome};
    return esito;
}

QString CartellaModelli() {
    // No separator is added between the two, so PercorsoProgramma has to end with one.
    QString cartella = PercorsoProgramma + QStringLiteral("modelli");
    QDir().mkpath(cartella);
    return cartella;
}

QString CopiaModelloNellaCartella(const QString& file) {
    const QString cartella = CartellaModelli();
    const QString nome = QFileInfo(file).fileName();
    QString destinazione = cartella + '/' + nome;
    // Tries the plain name, then a number in front of it: with "a.wzd" and "1a.wzd" taken, the
    // copy becomes "2a.wzd". The search ends at 1000.
    for (int k = 1; QFileInfo::exists(destinazione) && k <= 1000; ++k)
        destinazione = cartella + '/' + QString::number(k) + nome;
    if (QFileInfo::exists(destinazione))
        QFile::remove(destinazione);
    // A file that a writer keeps growing is copied as it was when opened, not followed.
    bool cambiato = false;
    if (!CopiaFileLimitata(file, destinazione, &cambiato))
        return {};
    // A source that changed during the copy may have left a mixed text, so the copy is deleted and
    // the caller sees a failure.
    if (cambiato) {
        QFile::remove(destinazione);
        return {};
    }
    return destinazione;
}
