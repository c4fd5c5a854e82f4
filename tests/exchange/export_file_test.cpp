/*
 * Exports a small table to real files and checks the bytes written, the outcome returned and where
 * the record set stands afterwards. The fixture gives each test a new table of three records and
 * leaves its record set on the second one. Exports walk the caller's own record set, so a position
 * lost in one case would upset the cases after it. The tests go from normal output, through
 * outcomes that must spare an existing file, to an export of over three megabytes and an exception
 * thrown during the walk.
 */
#include "export_archivio.h"

#include "core/impostazioni.h"
#include "core/statologin.h"
#include "exchange/esportazione.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using esportazioni::Archivio;
using esportazioni::leggiFile;

// Members are built in the order they are declared and destroyed in reverse: the locale is set
// before the table exists, and the record set goes before the database it was opened on.
class EsportaSuFile : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("mario.dat");
        rs = archivio.tabella();
        for (const char* paese : {"Italia", "Francia", "Spagna"}) {
            rs->AddNew();
            rs->Fields("paese") = QString(paese);
            rs->Update();
        }
        // Stops on "Francia", the middle record. A walk that ended on the first or last record
        // without going back would then be noticed.
        rs->MoveFirst();
        rs->MoveNext();
    }
    // The current user file is global state, so it is emptied to keep "mario.dat" out of later
    // tests.
    void TearDown() override { FileUtenteCorrente.clear(); }

    esportazioni::LocaleItaliano locale;
    Archivio archivio{colMonete};
    std::unique_ptr<dao::Recordset> rs;
};

TEST_F(EsportaSuFile, ModelloDalleImpostazioniEFileSostituito) {
    // Esporta is given no template, so these two settings are where the text and HTML cases get
    // theirs. With three records, "%R/%T" becomes "1/3" before the first one.
    ScriviImpostazione(ChiaveEsportaTxtSeparatore, "%R/%T");
    ScriviImpostazione(ChiaveEsportaHtmlSeparatore, "<p>%R</p>");
    struct Caso {
        const char* nome;
        FormatoEsportazione formato;
        AmbitoEsportazione ambito;
        QByteArray inizio;
    };
    // Only the start of each file is compared. The single-record case must begin with
    // "paese:Francia" and no "2/3" or "1/1" line, although a text template is set.
    const Caso casi[] = {
        {"testo", FormatoEsportazione::Testo, AmbitoEsportazione::Collezione, "1/3\r\npaese:"},
        {"html", FormatoEsportazione::Html, AmbitoEsportazione::Ricerca,
         "<meta charset=\"utf-8\">\r\n<p>1</p>\r\n\r\n<center>"},
        {"rtf", FormatoEsportazione::Rtf, AmbitoEsportazione::Collezione, "{\\rtf1"},
        {"xls_senza_modello", FormatoEsportazione::Xls, AmbitoEsportazione::Collezione,
         "\r\n\tpaese"},
        {"record_senza_modello", FormatoEsportazione::Testo, AmbitoEsportazione::Record,
         "paese:Francia\r\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The old file is 100000 bytes of 'x', far longer than the export. Writing over it without
        // cutting it short would leave a tail of x's, which the "xxx" check below finds.
        const QString file = testenv::writeFile("uscita", QByteArray(100000, 'x'));
        EXPECT_EQ(Esporta(c.formato, c.ambito, *rs, colMonete, file), EsitoEsportazione::Ok);
        const QByteArray scritto = leggiFile(file);
        EXPECT_TRUE(scritto.startsWith(c.inizio)) << scritto.left(40).toStdString();
        EXPECT_FALSE(scritto.contains("xxx"));
        // The cases share this record set, and the last one exports the current record, so each
        // export must come back to "Francia".
        EXPECT_EQ(rs->Fields("paese").Value().toString(), "Francia");
    }
}

// Nothing to export and files that cannot be written leave no file, or the old one as it
// was, in every format.
TEST_F(EsportaSuFile, ErroriSenzaFileNeMezzoFile) {
    const QString esistente = testenv::writeFile("vecchio.txt", "vecchio");
    auto vuoto = archivio.db().OpenRecordset("SELECT * FROM Monete WHERE paese = ?", {"Atlantide"});
    // One step past the last record leaves no current record, though the set itself has rows. A
    // single-record export then has nothing to write.
    auto aFine = archivio.ricerca();
    aFine->MoveLast();
    aFine->MoveNext();
    auto chiuso = archivio.ricerca();
    chiuso->Close();
    struct Caso {
        const char* nome;
        // Held by reference, so the record sets above must outlive the table of cases.
        dao::Recordset& origine;
        AmbitoEsportazione ambito;
        QString file;
        EsitoEsportazione esito;
    };
    const Caso casi[] = {
        {"ricerca_senza_risultati", *vuoto, AmbitoEsportazione::Ricerca, esistente,
         EsitoEsportazione::NessunRecord},
        {"record_senza_corrente", *aFine, AmbitoEsportazione::Record, esistente,
         EsitoEsportazione::NessunRecord},
        {"origine_chiusa", *chiuso, AmbitoEsportazione::Collezione, esistente,
         EsitoEsportazione::ErroreLettura},
        {"cartella_mancante", *rs, AmbitoEsportazione::Collezione,
         testenv::root() + "/manca/uscita.txt", EsitoEsportazione::ErroreScrittura},
    };
    for (const FormatoFile& f : FormatiEsportazione())
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + " " + f.Descrizione.toStdString());
            EXPECT_EQ(Esporta(f.Formato, c.ambito, c.origine, colMonete, c.file), c.esito);
            EXPECT_EQ(leggiFile(esistente), "vecchio");
            // A missing destination folder is reported as a write error and must not be created
            // along the way.
            EXPECT_FALSE(QFile::exists(testenv::root() + "/manca"));
        }
}

// An export larger than what is held at once reaches the file a piece at a time, with the
// same bytes as made in memory; a record that cannot be read half-way leaves the old file
// as it was and no piece behind.
TEST_F(EsportaSuFile, FileGrandeAPezziComeInMemoria) {
    // 2500 notes of over 1500 characters make at least 3750000 bytes, above the 3145728 (3 << 20)
    // checked below. The accented letter and the markup characters make encoding and escaping
    // count in the comparison too.
    const QString nota = QString(1500, QLatin1Char('n')) + QString::fromUtf8(" è <b>&");
    {
        dao::Transaction t(archivio.db());
        for (int i = 0; i < 2500; ++i)
            archivio.db().Execute("INSERT INTO Monete (paese, note, anno) VALUES (?, ?, ?)",
                                  {QStringLiteral("Paese %1").arg(i), nota, 1900 + i % 100});
        t.Commit();
    }
    // Opened after the commit, so it holds the 2500 new rows as well as the fixture's three.
    auto tutte = archivio.tabella();
    for (const FormatoEsportazione formato :
         {FormatoEsportazione::Html, FormatoEsportazione::Xls}) {
        SCOPED_TRACE(DescrizioneFormato(formato).Descrizione.toStdString());
        const QString file = testenv::root() + "/grande.out";
        // The leading :: is needed because inside the test the plain name means the fixture class.
        // This function takes the template as an argument instead of from the settings.
        ASSERT_EQ(::EsportaSuFile(formato, AmbitoEsportazione::Collezione, *tutte, colMonete,
                                  "%R di %T", file),
                  EsitoEsportazione::Ok);
        const QByteArray scritto = leggiFile(file);
        EXPECT_GT(scritto.size(), 3 << 20);
        EXPECT_EQ(scritto, DescrizioneFormato(formato).Contenuto(AmbitoEsportazione::Collezione,
                                                                 *tutte, colMonete, "%R di %T"));
    }
    const QString esistente = testenv::writeFile("vecchio.html", "vecchio");
    // The record set is already open when the row goes, so the export meets the gap only on
    // reaching it. About 2400 long notes come before that row, enough for output to have been
    // under way when the read fails.
    archivio.db().Execute("DELETE FROM Monete WHERE paese = 'Paese 2400'");
    EXPECT_EQ(::EsportaSuFile(FormatoEsportazione::Html, AmbitoEsportazione::Collezione, *tutte,
                              colMonete, {}, esistente),
              EsitoEsportazione::ErroreLettura);
    EXPECT_EQ(leggiFile(esistente), "vecchio");
    // The pattern needs a further suffix after "vecchio.html.", so it matches leftovers beside the
    // target but not the target itself.
    const QStringList resti = QDir(testenv::root()).entryList({"vecchio.html.*"}, QDir::Files);
    EXPECT_TRUE(resti.isEmpty()) << resti.join(' ').toStdString();
}

// A failure while the records are walked still puts the record set back where it was, so
// that the next deferred save writes into the record on display.
TEST_F(EsportaSuFile, PosizioneRipristinataDopoUnGuasto) {
    struct Caso {
        const char* nome;
        int spostamenti; // MoveNext from the first record
    };
    // The walk breaks off on record 2, so neither start is there: two moves lead to "Spagna",
    // three to the end. Starting on record 2 would pass even if nothing were put back.
    for (const Caso c : {Caso{"sul_terzo", 2}, Caso{"oltre_la_fine", 3}}) {
        SCOPED_TRACE(c.nome);
        rs->MoveFirst();
        for (int i = 0; i < c.spostamenti; ++i)
            rs->MoveNext();
        std::vector<qint32> visti;
        EXPECT_THROW(PercorriRecord(*rs,
                                    [&](qint32 numero, qint32 totale) {
                                        visti.push_back(numero);
                                        EXPECT_EQ(totale, 3);
                                        if (numero == 2)
                                            throw std::runtime_error("disco pieno");
                                    }),
                     std::runtime_error);
        // Numbers start at 1 wherever the record set stood, and nothing is visited after the
        // exception.
        EXPECT_EQ(visti, (std::vector<qint32>{1, 2}));
        EXPECT_EQ(rs->EOF(), c.spostamenti == 3);
        if (!rs->EOF()) {
            EXPECT_EQ(rs->Fields("paese").Value().toString(), "Spagna");
        }
    }
}

} // namespace
