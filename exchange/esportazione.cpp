/*
 * Runs an export from a recordset to a file or to memory and words its outcome. Esporta picks the
 * template, EsportaSuFile passes a text buffer to the format's writer, and the writer reads
 * columns and values through the helpers here. TestoEsportato collects UTF-8, either growing in
 * memory or emptying itself into the file when full. Walking the records moves the recordset, so
 * PosizioneSalvata puts it back even when a writer throws. A file export is complete only once
 * Concludi has succeeded.
 */
#include "exchange/esportazione.h"

#include "core/collezioni.h"
#include "core/utilita.h"
#include "entry/conversioni.h"
#include "exchange/esportatori.h"
#include "exchange/sitohtml.h"
#include "platform/scrivifile.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>

std::vector<ColonnaEsportata> ColonneEsportate(dao::Recordset& rs) {
    std::vector<ColonnaEsportata> colonne;
    // Skips the first and the last field: with six fields, ordinals 1 to 4 are exported. The last
    // one is read separately by TestoDataInserimento.
    for (int k = 1; k < rs.FieldCount() - 1; ++k) {
        ColonnaEsportata c;
        c.Ordinale = k;
        c.Nome = rs.Fields(k).Name();
        c.Vero = rs.Fields(k).Type() == dao::dbBoolean;
        // Roles are recognised by column name, whatever its case, so renaming such a column in the
        // database changes how it is exported.
        const QString minuscolo = c.Nome.toLower();
        if (minuscolo == QLatin1String("genere"))
            c.Ruolo = ColonnaEsportata::Tipo::Genere;
        else if (minuscolo == QLatin1String("immagine"))
            c.Ruolo = ColonnaEsportata::Tipo::Immagine;
        colonne.push_back(std::move(c));
    }
    return colonne;
}

namespace {

QString testoDi(const QVariant& v, const ColonnaEsportata& colonna, int indice) {
    if (colonna.Ruolo != ColonnaEsportata::Tipo::Genere)
        return TestoCampo(v);
    // Tested before the conversion, since toInt would turn Null into 0 and look up a genre for it.
    if (v.isNull())
        return {};
    return NomeGenere(static_cast<qint16>(v.toInt()), indice);
}

} // namespace

QString TestoValore(dao::Recordset& rs, const ColonnaEsportata& colonna, int indice) {
    return testoDi(rs.Fields(colonna.Ordinale).Value(), colonna, indice);
}

// Tries the cheapest route first: the stored UTF-8 bytes, then whole numbers, then a QString made
// from the field's value. A genre column refuses the first two because its number must become a
// word.
void ScriviValore(TestoEsportato& t, dao::Recordset& rs, const ColonnaEsportata& colonna,
                  int indice, bool html) {
    QByteArrayView utf8;
    if (TestoDiretto(rs, colonna, utf8)) {
        if (html)
            ConEntitaHtml(t, utf8, false);
        else
            t += utf8;
        return;
    }
    // Whole numbers and truth values go straight in: no markup to escape, no text to make.
    if (qint64 numero = 0; colonna.Ruolo != ColonnaEsportata::Tipo::Genere &&
                           rs.StoredInteger(colonna.Ordinale, numero)) {
        // Any nonzero number counts as true, so a stored -1 gives "True" just as 1 does.
        if (colonna.Vero) {
            t += QByteArrayView(numero != 0 ? "True" : "False");
        } else {
            // Room enough for any qint64: the longest, -9223372036854775808, takes 20 characters.
            std::array<char, 24> cifre{};
            const char* fine = std::to_chars(cifre.begin(), cifre.end(), numero).ptr;
            t += QByteArrayView(cifre.data(), fine - cifre.data());
        }
        return;
    }
    const QString testo = testoDi(rs.Fields(colonna.Ordinale).Value(), colonna, indice);
    if (html)
        ConEntitaHtml(t, testo, false);
    else
        t += testo;
}

// When this returns false, `testo` may already have been set, so callers must use it only after
// true. The view refers to bytes it does not own.
bool TestoDiretto(dao::Recordset& rs, const ColonnaEsportata& colonna, QByteArrayView& testo) {
    if (colonna.Ruolo == ColonnaEsportata::Tipo::Genere || !rs.TextBytes(colonna.Ordinale, testo))
        return false;
    // ASCII, and the two-byte sequences that hold the accented letters: these decode and
    // encode back to the same bytes. Anything else takes the checked way through a QString.
    const auto* p = reinterpret_cast<const unsigned char*>(testo.data());
    const auto* const fine = p + testo.size();
    while (p < fine) {
        quint64 otto = 0;
        // The length is tested before the copy, so it never reads beyond the end. A byte of 0x80
        // or more has its top bit set, and the mask finds it in any of the eight positions.
        if (fine - p >= 8 && (std::memcpy(&otto, p, 8), (otto & 0x8080808080808080ULL) == 0)) {
            p += 8; // eight ASCII bytes at once
        } else if (*p < 0x80) {
            // Also steps through the ASCII bytes ahead of an accented letter, and the last few
            // when fewer than eight remain.
            ++p;
        } else if (*p >= 0xC2 && *p <= 0xDF && fine - p >= 2 && (p[1] & 0xC0) == 0x80) {
            // "è", stored as C3 A8, passes here; "€", stored as E2 82 AC, ends in the refusal
            // below. Lead bytes C0 and C1 are left out because they occur only in overlong,
            // invalid sequences.
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

QString TestoDataInserimento(dao::Recordset& rs, const QString& modello) {
    // The date field is read only for a template that uses it; the test is case-sensitive.
    if (!modello.contains(QLatin1String("%D")))
        return {};
    return TestoCampo(rs.Fields(rs.FieldCount() - 1).Value());
}

// A bookmark exists only on a current record, so off either end just the side is remembered. An
// empty set is at both ends and counts as past the end.
PosizioneSalvata::PosizioneSalvata(dao::Recordset& rs) : m_rs(rs) {
    if (rs.EOF() || rs.BOF())
        m_oltreFine = rs.EOF();
    else
        m_segnalibro = rs.Bookmark();
}

PosizioneSalvata::~PosizioneSalvata() {
    // The destructor can run while a writer's exception is unwinding, where a second one escaping
    // would end the program.
    try {
        if (m_segnalibro) {
            m_rs.setBookmark(*m_segnalibro);
        } else if (m_rs.RecordCount() > 0) {
            if (m_oltreFine) {
                // There is no direct way to stand past the end: going to the last record and one
                // step further gets there. The other branch mirrors this at the start.
                m_rs.MoveLast();
                m_rs.MoveNext();
            } else {
                m_rs.MoveFirst();
                m_rs.MovePrevious();
            }
        }
    } catch (...) {
        // A record deleted meanwhile or a closed set: there is no position to go back to.
    }
}

TestoEsportato& TestoEsportato::operator+=(QStringView testo) {
    // A UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two units.
    // "perché" reserves 18 bytes and uses 7; only those used are added to m_usati.
    char* p = spazio(testo.size() * 3);
    char* const inizio = p;
    // Most values are plain ASCII, copied a byte a character; the rest from the first other
    // character on goes through the encoder.
    qsizetype i = 0;
    for (; i < testo.size() && testo[i].unicode() < 0x80; ++i)
        *p++ = static_cast<char>(testo[i].unicode());
    if (i < testo.size())
        p = m_utf8.appendToBuffer(p, testo.sliced(i));
    m_usati += p - inizio;
    return *this;
}

namespace {

// What a file export holds at most before writing it out.
constexpr qsizetype PezzoFile = qsizetype{1} << 20;

} // namespace

// Keeps a pointer to the file, which must therefore outlive this object. The buffer starts at its
// full size, so it normally need not grow.
TestoEsportato::TestoEsportato(FileInPezzi& file) : m_file(&file) {
    m_dati.resize(PezzoFile);
}

// Makes room for n more bytes. With a file, what has been collected is written out and the buffer
// reused, growing only for a single piece larger than itself; in memory, the buffer grows and
// keeps its content.
void TestoEsportato::faiSpazio(qsizetype n) {
    if (m_file && m_usati > 0) {
        m_file->Scrivi(QByteArrayView(m_dati.constData(), m_usati));
        m_usati = 0;
        if (n <= m_dati.size())
            return;
    }
    cresci(m_usati + n);
}

// At least doubling keeps the number of reallocations low over many small additions. The size of
// m_dati is capacity; m_usati tells how much of it is text.
void TestoEsportato::cresci(qsizetype almeno) {
    m_dati.resize(std::max({almeno, m_dati.size() * 2, qsizetype{4096}}));
}

// Sizes an in-memory export once, from its first record, with an eighth to spare: 200 bytes used
// and 1000 records ask for 200 * 1125 + 4096 = 229096 bytes. Too low an estimate costs only
// further growth.
void TestoEsportato::riserva(qint32 numero, qint32 totale) {
    if (!m_file && numero == 1 && totale > 1)
        cresci(m_usati * (qint64(totale) + totale / 8) + 4096);
}

// Only for a text built on a file, since m_file is used without a test. The remainder must be
// written before the file is concluded.
bool TestoEsportato::Concludi() {
    if (m_usati > 0)
        m_file->Scrivi(QByteArrayView(m_dati.constData(), m_usati));
    m_usati = 0;
    return m_file->Concludi();
}

void RichiediRecordCorrente(dao::Recordset& rs) {
    if (rs.RecordCount() == 0 || rs.EOF() || rs.BOF())
        throw dao::DaoError(dao::err::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
}

void PercorriRecord(dao::Recordset& rs,
                    const std::function<void(qint32 numero, qint32 totale)>& f) {
    if (rs.RecordCount() == 0)
        throw dao::DaoError(dao::err::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    // Declared before the first move, so that its destructor restores the position on return as
    // well as when f throws.
    PosizioneSalvata posizione(rs);
    // A DAO recordset may count only the records visited so far; going to the last one first makes
    // the total complete.
    rs.MoveLast();
    rs.MoveFirst();
    const qint32 totale = rs.RecordCount();
    for (qint32 numero = 1; !rs.EOF(); ++numero) {
        // f must leave the recordset on the record it was given, because the step to the next one
        // starts from there.
        f(numero, totale);
        rs.MoveNext();
    }
}

// The writers and settings keys by format. Text and RTF share one separator key, while XLS has
// none and so gets an empty template. The table is static, so references to its entries stay
// valid.
const std::array<FormatoFile, 4>& FormatiEsportazione() {
    static const std::array<FormatoFile, 4> formati{{
        {FormatoEsportazione::Html,
         QStringLiteral("File HTML"),
         QStringLiteral("*.html;*.htm"),
         {QStringLiteral("html"), QStringLiteral("htm")},
         &ChiaveEsportaHtmlSeparatore,
         ScriviHtml},
        {FormatoEsportazione::Testo,
         QStringLiteral("File di Testo"),
         QStringLiteral("*.txt"),
         {QStringLiteral("txt")},
         &ChiaveEsportaTxtSeparatore,
         ScriviTesto},
        {FormatoEsportazione::Rtf,
         QStringLiteral("File RTF"),
         QStringLiteral("*.rtf"),
         {QStringLiteral("rtf")},
         &ChiaveEsportaTxtSeparatore,
         ScriviRtf},
        {FormatoEsportazione::Xls,
         QStringLiteral("File EXCEL compatibile [*.xls]"),
         QStringLiteral("*.xls"),
         {QStringLiteral("xls")},
         nullptr,
         ScriviXls},
    }};
    return formati;
}

const FormatoFile& DescrizioneFormato(FormatoEsportazione formato) {
    for (const FormatoFile& f : FormatiEsportazione())
        if (f.Formato == formato)
            return f;
    // A format missing from the table falls back to the first entry, HTML.
    return FormatiEsportazione().front();
}

QByteArray FormatoFile::Contenuto(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                                  const QString& modello) const {
    TestoEsportato t;
    Scrivi(t, ambito, rs, indice, modello);
    return std::move(t).dati();
}

EsitoEsportazione EsportaSuFile(FormatoEsportazione formato, AmbitoEsportazione ambito,
                                dao::Recordset& rs, int indice, const QString& modello,
                                const QString& file, QStringList* immaginiOmesse) {
    // Declared before the text that points to it, and so destroyed after it.
    FileInPezzi f(file);
    TestoEsportato t(f);
    try {
        DescrizioneFormato(formato).Scrivi(t, ambito, rs, indice, modello);
    } catch (const dao::DaoError& e) {
        // Dropped unfinished: an existing file stays as it was.
        return e.Number() == dao::err::NoCurrentRecord ? EsitoEsportazione::NessunRecord
                                                       : EsitoEsportazione::ErroreLettura;
    }
    const bool scritto = t.Concludi();
    // The caller's list is replaced only when the file was written; after a failure it keeps what
    // it held.
    if (immaginiOmesse && scritto)
        *immaginiOmesse = t.ImmaginiOmesse();
    return scritto ? EsitoEsportazione::Ok : EsitoEsportazione::ErroreScrittura;
}

EsitoEsportazione Esporta(FormatoEsportazione formato, AmbitoEsportazione ambito,
                          dao::Recordset& rs, int indice, const QString& file,
                          QStringList* immaginiOmesse) {
    const FormatoFile& f = DescrizioneFormato(formato);
    // A single record has nothing to separate, so its template stays empty and the setting is not
    // read.
    const QString modello = ambito != AmbitoEsportazione::Record && f.Separatore
                                ? LeggiImpostazione(*f.Separatore)
                                : QString();
    return EsportaSuFile(formato, ambito, rs, indice, modello, file, immaginiOmesse);
}

QString MessaggioEsportazione(EsitoEsportazione esito, const QString& file) {
    switch (esito) {
    case EsitoEsportazione::Ok:
        return {};
    case EsitoEsportazione::NessunRecord:
        return QStringLiteral("Nessun record da esportare: il file %1 non è stato scritto.")
            .arg(file);
    case EsitoEsportazione::ErroreLettura:
        return QStringLiteral("Impossibile leggere i record da esportare: il file %1 non è "
                              "stato scritto.")
            .arg(file);
    case EsitoEsportazione::ErroreScrittura:
        return QStringLiteral("Impossibile scrivere il file %1: esportazione non riuscita.")
            .arg(file);
    case EsitoEsportazione::ErroreScritturaElencoSito:
        // The failing file is the site's list, not `file` itself: its path is built in the same
        // folder and the ordinary write message is reused.
        return MessaggioEsportazione(EsitoEsportazione::ErroreScrittura,
                                     QFileInfo(file).absoluteDir().filePath(NomeElencoSito));
    case EsitoEsportazione::NomeIndiceOccupato:
        return QStringLiteral("Il nome %1 è quello di una pagina del sito (1.htm, 2.htm, ...): "
                              "scegliere un altro nome per l'indice.")
            .arg(QFileInfo(file).fileName());
    }
    // Reached only by a value outside the cases above.
    return {};
}

QString MessaggioImmaginiOmesse(const QStringList& omesse) {
    // Empty means nothing to report, as with a successful outcome in MessaggioEsportazione.
    if (omesse.isEmpty())
        return {};
    return ElencoOmessi(
        omesse.size() == 1
            ? QStringLiteral("Esportazione eseguita senza 1 immagine non leggibile:")
            : QStringLiteral("Esportazione eseguita senza %1 immagini non leggibili:")
                  .arg(omesse.size()),
        omesse);
}
