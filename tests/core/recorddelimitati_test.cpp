/*
 * Drives a reader of delimited records from an in-memory list of lines and compares everything it
 * yields with expected text. daRighe turns the list into the line source that RecordDelimitati
 * pulls from, and leggi drains the records into strings that carry line number, values and
 * failures, so one list comparison covers all three. The table runs quoting, line breaks within
 * quotes, bounds and read errors through this path. The last test calls Prossimo directly, over a
 * long input whose first quote is never closed.
 */
#include "core/recorddelimitati.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString Lunga = QStringLiteral("<lunga>");   // a line over the reader's bound
const QString Errore = QStringLiteral("<errore>"); // the reader fails there

// Lines as a reader gives them, the markers above standing for a line over the bound and a
// read error.
RecordDelimitati::Sorgente daRighe(const QStringList& righe) {
    // The closure owns its copy of the lines and its own position, so it stays usable after the
    // argument is gone. It is mutable because each call moves the position on.
    return [righe, i = qsizetype{0}](QString& r) mutable {
        if (i >= righe.size())
            return EsitoRiga::Fine;
        const QString& riga = righe[i++];
        // The position has already moved past a marker here, so the next call gives the line after
        // it; r is left as it was.
        if (riga == Lunga)
            return EsitoRiga::TroppoLunga;
        if (riga == Errore)
            return EsitoRiga::ErroreLettura;
        r = riga;
        return EsitoRiga::Letta;
    };
}

// Every record as "line: [value][value]", "line: troppo lunga" or "errore".
QStringList leggi(RecordDelimitati& record, qsizetype quanti) {
    QStringList out;
    QStringList valori;
    for (;;) {
        switch (record.Prossimo(valori, quanti)) {
        case RecordDelimitati::Esito::Record: {
            QString r = QString::number(record.Riga()) + u':';
            // A record without values prints as "1:", while one holding a single empty value would
            // print as "1: []", so the two cannot be confused. The values a and b join to "a][b"
            // and end up as "[a][b]".
            if (!valori.isEmpty())
                r += QStringLiteral(" [") + valori.join(QStringLiteral("][")) + u']';
            out << r;
            break;
        }
        // An overlong line does not end the loop: the records after it must still come out with
        // their right numbers.
        case RecordDelimitati::Esito::TroppoLungo:
            out << QString::number(record.Riga()) + QStringLiteral(": troppo lunga");
            break;
        // An error ends the list at once. With the lines a, "b and a read error, the half-read
        // second record is not given: only "1: [a]" and "errore" come out.
        case RecordDelimitati::Esito::ErroreLettura:
            out << QStringLiteral("errore");
            return out;
        case RecordDelimitati::Esito::Fine:
            return out;
        }
    }
}

// The largest qsizetype serves as no limit, both for the values asked of a record and, in the last
// test, for the reader's bound.
constexpr qsizetype Tutti = std::numeric_limits<qsizetype>::max();

TEST(RecordDelimitati, ValoriTraVirgoletteComeLiScrivonoIFogliDiCalcolo) {
    const struct {
        const char* nome;
        QChar sep;
        QStringList righe;
        QStringList record;
        // The bound given to the reader. The three lines "abc, defgh and ijk";z join into one
        // record at 11 and fall apart into three at 10, which pins the exact edge. Once they fall
        // apart, the quotes are plain characters of the values.
        qsizetype massimo = 1000;
        qsizetype quanti = Tutti;
    } casi[] = {
        {"valori semplici", u';', {"a;b;c"}, {"1: [a][b][c]"}},
        {"n separatori danno n+1 valori", u';', {";a;;"}, {"1: [][a][][]"}},
        {"riga vuota: nessun valore", u';', {"", "a"}, {"1:", "2: [a]"}},
        {"nessuno spazio tolto", u'\t', {" a \t b "}, {"1: [ a ][ b ]"}},
        {"virgola tra virgolette",
         u',',
         {"\"Se una notte d'inverno un viaggiatore\",\"Calvino, Italo\",1979"},
         {"1: [Se una notte d'inverno un viaggiatore][Calvino, Italo][1979]"}},
        {"punto e virgola tra virgolette", u';', {"\"a;b\";c;\"d;\""}, {"1: [a;b][c][d;]"}},
        {"tab tra virgolette", u'\t', {"\"a\tb\"\tc"}, {"1: [a\tb][c]"}},
        {"virgolette raddoppiate",
         u';',
         {"\"disse \"\"ciao\"\"\";\"\"\"\""},
         {"1: [disse \"ciao\"][\"]"}},
        {"vuoti tra virgolette", u';', {"\"\";x;\"\""}, {"1: [][x][]"}},
        {"ogni testo tra virgolette",
         u';',
         {"\"titolo\";\"anno\"", "\"Dune\";1965"},
         {"1: [titolo][anno]", "2: [Dune][1965]"}},
        {"a capo tra virgolette",
         u';',
         {"\"riga 1", "riga 2\";x", "dopo"},
         {"1: [riga 1\r\nriga 2][x]", "3: [dopo]"}},
        {"righe vuote tra virgolette",
         u';',
         {"a;\"", "", "\"", "z"},
         {"1: [a][\r\n\r\n]", "4: [z]"}},
        {"virgolette dentro un valore", u';', {"O\"Brien;x\"y\""}, {"1: [O\"Brien][x\"y\"]"}},
        {"spazio prima delle virgolette", u';', {" \"a;b\""}, {"1: [ \"a][b\"]"}},
        {"testo dopo la chiusura", u';', {"\"ab\"c;d"}, {"1: [\"ab\"c][d]"}},
        {"testo dopo la chiusura, separatore dentro", u';', {"\"a;b\"c;d"}, {"1: [\"a][b\"c][d]"}},
        {"testo dopo una chiusura su un'altra riga",
         u';',
         {"\"a", "b\"c;d", "e"},
         {"1: [\"a]", "2: [b\"c][d]", "3: [e]"}},
        {"virgolette non chiuse alla fine del file",
         u';',
         {"x;\"aperta", "b;c"},
         {"1: [x][\"aperta]", "2: [b][c]"}},
        {"tre virgolette e la fine del file", u'\t', {"\"\"\""}, {"1: [\"\"\"]"}},
        {"a capo entro il limite",
         u';',
         {"\"abc", "defgh", "ijk\";z"},
         {"1: [abc\r\ndefgh\r\nijk][z]"},
         11},
        {"a capo oltre il limite",
         u';',
         {"\"abc", "defgh", "ijk\";z"},
         {"1: [\"abc]", "2: [defgh]", "3: [ijk\"][z]"},
         10},
        {"riga troppo lunga tra virgolette",
         u';',
         {"\"a", Lunga, "b\";c"},
         {"1: [\"a]", "2: troppo lunga", "3: [b\"][c]"}},
        {"riga troppo lunga da sola",
         u';',
         {"a", Lunga, "b"},
         {"1: [a]", "2: troppo lunga", "3: [b]"}},
        {"solo i primi valori", u';', {"a;b;c", "a"}, {"1: [a][b]", "2: [a]"}, 1000, 2},
        {"solo i primi, ma le virgolette dopo contano",
         u';',
         {"a;b;\"c;d", "e\";f", "g"},
         {"1: [a][b]", "3: [g]"},
         1000,
         2},
        {"errore di lettura tra virgolette", u';', {"a", "\"b", Errore}, {"1: [a]", "errore"}},
    };
    for (const auto& c : casi) {
        // Each case gets a new source and reader, so line numbers start again from 1.
        RecordDelimitati record(c.sep, c.massimo, daRighe(c.righe));
        EXPECT_EQ(leggi(record, c.quanti), c.record) << c.nome;
    }
}

// A quote opened and never closed ahead of many lines: every line after it is read again as
// a record of its own, with its own number, and what was held for it does not stay.
TEST(RecordDelimitati, UnaVirgolettaApertaNonPrendeIlRestoDelFile) {
    QStringList righe{QStringLiteral("\"aperta;1")};
    for (int i = 2; i <= 50000; ++i)
        righe << QStringLiteral("r%1;%1").arg(i);
    RecordDelimitati record(u';', Tutti, daRighe(righe));
    QStringList valori;
    // Without its closing quote the first line splits like any other: "aperta;1 gives "aperta,
    // quote included, and 1.
    ASSERT_EQ(record.Prossimo(valori), RecordDelimitati::Esito::Record);
    EXPECT_EQ(valori, QStringList({"\"aperta", "1"}));
    for (int i = 2; i <= 50000; ++i) {
        // The assertions in this loop are fatal, so a first mismatch stops the test instead of
        // being repeated for thousands of lines.
        ASSERT_EQ(record.Prossimo(valori), RecordDelimitati::Esito::Record) << i;
        ASSERT_EQ(record.Riga(), i);
        ASSERT_EQ(valori, QStringList({QStringLiteral("r%1").arg(i), QString::number(i)})) << i;
    }
    EXPECT_EQ(record.Prossimo(valori), RecordDelimitati::Esito::Fine);
}

} // namespace
