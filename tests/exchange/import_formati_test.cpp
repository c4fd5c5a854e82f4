// Each fixture file of an import format is read through the file reader and the rows it
// gives are compared with the fixture's .expected text.

#include "core/collezioni.h"
#include "exchange/importacdplayer.h"
#include "exchange/importadelimitato.h"
#include "exchange/importarubrica.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The .in files and their .expected texts lie side by side below this folder, in one subfolder per
// format.
const QString Cartella = QStringLiteral(VELMORA_SOURCE_DIR "/tests/fixtures/exchange/import/");
// A fixed day stands in for today in all three readers, so default dates do not change from run to
// run.
const QDateTime Oggi(QDate(2001, 2, 3), QTime(0, 0));

// One fixture: formato is both its subfolder and the choice of reader, and nome is the file name
// without its ending.
struct Caso {
    QString formato;
    QString nome;
};

// Looks for fixtures on disk, so a new .in file with its .expected text becomes a test without
// touching this code. Sorting by name keeps the order stable.
std::vector<Caso> casi() {
    std::vector<Caso> tutti;
    for (const char* formato : {"delimitato", "rubrica", "cdplayer"}) {
        const QDir d(Cartella + QString::fromLatin1(formato));
        for (const QString& f : d.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name))
            tutti.push_back({QString::fromLatin1(formato), f.chopped(3)});
    }
    return tutti;
}

// Writes line breaks and tabs as visible escapes, so one record always takes one line of the
// compared text.
QString valore(const QVariant& v) {
    QString s = v.toString();
    s.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    return s.replace(u'\t', QLatin1String("\\t"));
}

// The entries [da, a) of a record, empty texts left out unless tutte.
QString riga(const RecordImport& r, size_t da, size_t a, bool tutte) {
    QStringList parti;
    // The end is cut to the record's size, so a caller may ask for more entries than there are.
    for (size_t i = da; i < std::min(a, r.size()); ++i)
        if (tutte || !r[i].second.toString().isEmpty())
            parti << r[i].first + '=' + valore(r[i].second);
    // A record with nothing to print still gets a line, so it cannot vanish from the comparison.
    return parti.isEmpty() ? QStringLiteral("(vuoto)") : parti.join(QLatin1String(" | "));
}

// A delimited file pairs each header name with the songs column of that name; its name's
// prefix gives the separator.
QString leggiDelimitato(RigheDaFile& righe, const QString& nome) {
    // For example, pv_x is read with semicolons, v_x with commas, and tab_ostili, having neither
    // prefix, with tabs.
    const QChar sep = nome.startsWith(QLatin1String("pv_"))  ? u';'
                      : nome.startsWith(QLatin1String("v_")) ? u','
                                                             : u'\t';
    RecordDelimitati record = RecordDaRighe(righe, sep);
    QStringList intestazione;
    // The heading has to be taken first: the reader below goes on from the same source and would
    // otherwise treat it as data.
    record.Prossimo(intestazione);
    const auto colonne = ColonneIntestazione(intestazione);
    if (!colonne)
        return QStringLiteral("# intestazione non valida\n");
    const auto& schema = SchemaCollezione(colCanzoni);
    std::vector<CoppiaImport> coppie;
    // The same name serves for both sides of the pair, and the position in the heading says which
    // value of the line to take.
    for (int i = 0; i < colonne->size(); ++i)
        coppie.push_back({colonne->at(i), colonne->at(i), static_cast<qint16>(i)});
    LettoreDelimitato lettore(record, coppie, schema, Oggi);
    QString out;
    RecordImport r;
    // Prints the number of the line first, then the entries from index schema.size() - 1 on, empty
    // ones included; those before it are left out.
    while (lettore.Prossimo(r))
        out += QStringLiteral("%1: ").arg(lettore.Riga()) +
               riga(r, schema.size() - 1, r.size(), true) + '\n';
    return out;
}

QString leggiRubrica(RigheDaFile& righe) {
    LettoreRubrica lettore(righe, Oggi);
    // The heading is read and judged before any record; a refused one gives a marker line that the
    // .expected text can hold.
    if (!lettore.Intestazione())
        return QStringLiteral("# intestazione non valida\n");
    QString out;
    RecordImport r;
    while (lettore.Prossimo(r))
        out += riga(r, 0, 12, false) + '\n';
    // Asked only after the last record, when the whole file has been read.
    if (lettore.Incompleto())
        out += QStringLiteral("# incompleto\n");
    return out;
}

QString leggiCDPlayer(RigheDaFile& righe) {
    LettoreCDPlayer lettore(righe, Oggi);
    QString out;
    RecordImport r;
    // Three entries per record, printed even when empty, so a missing value is visible in the
    // result.
    while (lettore.Prossimo(r))
        out += riga(r, 0, 3, true) + '\n';
    return out;
}

class FormatoImport : public testing::TestWithParam<Caso> {};

// Both texts are compared whole and byte for byte, as neither file is opened in text mode. The
// readers take the open file by reference, so it is kept here until they are done.
TEST_P(FormatoImport, DaLeRigheAttese) {
    const Caso& c = GetParam();
    const QString base = Cartella + c.formato + '/' + c.nome;
    RigheDaFile righe(base + QStringLiteral(".in"));
    ASSERT_TRUE(righe.Aperto());
    QString ottenuto;
    if (c.formato == QLatin1String("delimitato"))
        ottenuto = leggiDelimitato(righe, c.nome);
    else if (c.formato == QLatin1String("rubrica"))
        ottenuto = leggiRubrica(righe);
    else
        ottenuto = leggiCDPlayer(righe);
    QFile atteso(base + QStringLiteral(".expected"));
    ASSERT_TRUE(atteso.open(QIODevice::ReadOnly));
    EXPECT_EQ(ottenuto.toStdString(), atteso.readAll().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixture, FormatoImport, testing::ValuesIn(casi()),
                         [](const testing::TestParamInfo<Caso>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and no duplicates, so fixture files must be named
                             // accordingly. The format in front keeps equal names in different
                             // folders apart.
                             return (i.param.formato + '_' + i.param.nome).toStdString();
                         });

} // namespace
