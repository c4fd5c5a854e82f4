/*
 * Drives the delimited-file import from its three dialogs down to the stored rows, then exercises
 * the pairing dialog and the record writer AggiungiRecord on their own. A test queues one callback
 * per dialog in risposte, starts the import, and then reads back the table, the recordset, the
 * status text and the recorded message boxes. The queue, the dialog count and the message list are
 * shared state, so loops over several cases reset what they are about to check. A page shown for a
 * new collection adds a first record of its own, which is why many expected counts are one higher
 * than the lines in the file. The last tests change the source file during an import, or stop it
 * halfway, and check what remains.
 */
#include "import_profilo.h"

#include "core/utilita.h"
#include "entry/conversioni.h"
#include "exchange/importarecord.h"
#include "exchange/ui/importazioni.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace dialogs;

namespace {

// The macro has to expand to a string literal, because it is joined to the path at compile time.
const QString Fixture = QStringLiteral(VELMORA_SOURCE_DIR "/tests/fixtures/exchange/import/");

// Adds to the shared profile a script for the whole wizard. Tests that leave the wizard early fill
// risposte themselves instead of calling guida.
class ImportDelimitato : public ProfiloImport {
protected:
    // Scripts the three steps: the separator option, the collection, then each file column
    // paired with the collection column of the same name.
    // `offerte`, when given, receives the file columns the pairing step offered.
    void guida(int opzione, int collezione, const QString& file, QStringList* offerte = nullptr) {
        // Nothing happens here beyond queuing: the callbacks run later, when the import shows its
        // dialogs. They therefore capture their numbers by value, and a list passed as offerte
        // must outlive the import call.
        fileScelto = file;
        risposte.push_back([opzione](QDialog& d) {
            // The cast is to a reference, so a dialog that turns up out of order throws
            // std::bad_cast instead of being answered wrongly.
            auto& p = dynamic_cast<frmImporta1&>(d);
            // The option counts from 1 and must be 1, 2 or 3, since it indexes this array
            // unchecked. The tests here use 1 for semicolon files, 2 for comma files and 3 for a
            // tab file.
            QRadioButton* o[] = {p.Option1, p.Option2, p.Option3};
            o[opzione - 1]->setChecked(true);
            p.OKButton->click();
        });
        risposte.push_back([collezione](QDialog& d) {
            auto& p = dynamic_cast<frmImporta2&>(d);
            // Collection numbers start at 1 and combo positions at 0, so collection 1 is entry 0.
            p.Combo1->setCurrentIndex(collezione - 1);
            p.OKButton->click();
        });
        risposte.push_back([offerte](QDialog& d) {
            auto& p = dynamic_cast<frmImporta3&>(d);
            // With no list given, the null pointer ends the loop before its first pass. The names
            // are copied before any pairing, because each pairing takes its column out of List1.
            for (int i = 0; offerte && i < p.List1->count(); ++i)
                *offerte << p.List1->item(i)->text();
            // Runs from the last row to the first because adding a pair removes the row. With rows
            // 0, 1 and 2, taking out row 2 leaves 0 and 1 where they were, while going upwards
            // would skip a row after each pair. The pairs are thus made in reverse file order.
            for (int i = p.List1->count() - 1; i >= 0; --i) {
                // The combo also loses an entry with each pair, so the position is looked up
                // afresh every time. A file column with no namesake gives -1 and stays unpaired.
                const int campo = p.Combo1->findText(p.List1->item(i)->text());
                if (campo < 0)
                    continue;
                p.List1->setCurrentRow(i);
                p.Combo1->setCurrentIndex(campo);
                p.cmdAdd->click();
            }
            p.Command4->click();
        });
    }
};

// Follows three lines, each with a different kind of trouble, into a collection that has no page
// yet. A value that does not fit its column costs only that value: the record is still stored,
// with the column at its default.
TEST_F(ImportDelimitato, FillsAHiddenCollectionAfterItsDefaultRecord) {
    const QString lungo(300, u'x');
    // The header names six columns. The first line fills them all, the second stops after five and
    // the third after three, so missing values and unusable ones are met in the same file.
    const QString file =
        testenv::writeFile(QStringLiteral("canzoni.txt"),
                           (QStringLiteral("titolo;artista;anno;genere;data_inserimento;durata\r\n"
                                           "Genova;Gino;1965;rock;2001-02-03;3,5\r\n"
                                           "Lettere;X;abc;;non una data\r\n") +
                            lungo + QStringLiteral(";Lungo;70000\r\n"))
                               .toUtf8());
    guida(1, colCanzoni, file);
    EXPECT_EQ(ImportaArchivioDaFile(nullptr), colCanzoni);
    // Three dialogs, one for each callback queued by guida, so none was skipped or repeated.
    EXPECT_EQ(mostrate, 3);
    EXPECT_TRUE(f().TabVisible(colCanzoni));
    EXPECT_EQ(f().Tab(), colCanzoni);

    const std::vector<int> righe = ids(colCanzoni);
    ASSERT_EQ(righe.size(), 4u); // the page's first record, then the three lines
    ASSERT_NE(RecordsetCollezione(colCanzoni), nullptr);
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->RecordCount(), 4);
    // The position is zero-based: the page still stands on its own first record although three
    // more were added behind it.
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->AbsolutePosition(), 0); // not moved

    const QVariantMap a = riga(colCanzoni, righe[1]);
    EXPECT_EQ(a["titolo"], "Genova");
    EXPECT_EQ(a["artista"], "Gino");
    EXPECT_EQ(a["anno"], 1965);
    // Columns the file does not name are checked too: texts come out empty and numbers zero, not
    // null.
    EXPECT_EQ(a["album"], "");
    EXPECT_EQ(a["filemp3"], "");
    EXPECT_EQ(a["supporto"], "");
    EXPECT_EQ(a["genere"], 0); // a genre word does not fit the number column
    EXPECT_EQ(a["giudizio"], 0);
    EXPECT_EQ(a["durata"], 4); // the user's decimal comma, rounded to even
    EXPECT_EQ(a["data_inserimento"].toDateTime(), QDateTime(QDate(2001, 2, 3), QTime(0, 0)));

    const QVariantMap b = riga(colCanzoni, righe[2]);
    EXPECT_EQ(b["titolo"], "Lettere");
    EXPECT_EQ(b["anno"], 0);
    EXPECT_EQ(b["durata"], 0); // the line was too short
    // Text that is no date leaves the column at its default, which for the insertion date is today
    // and not an empty value.
    EXPECT_EQ(b["data_inserimento"].toDateTime(), Oggi());

    const QVariantMap c = riga(colCanzoni, righe[3]);
    EXPECT_EQ(c["titolo"], ""); // longer than the column: left at its default
    EXPECT_EQ(c["artista"], "Lungo");
    EXPECT_EQ(c["anno"], 0); // outside a 16-bit number
}

// Two films into a new collection: what the columns refused or the lines lacked is summed up
// with its lines and columns, "Vero" is a yes, and the page counts the new records.
TEST_F(ImportDelimitato, RefusedValuesAreToldAndThePageCountsTheNewRecords) {
    // The first line has all five values, but a 300-character title and a year with a letter in
    // it. The second has four values, so only its duration is missing. That gives the two refused
    // values and the one missing value in the summary below.
    const QString file = testenv::writeFile(
        QStringLiteral("film.txt"),
        (QStringLiteral("titolo;anno;riscrivibile;b/n;durata\r\n") + QString(300, u'x') +
         QStringLiteral(";19x5;Vero;Falso;90\r\nSecondo;2001;Sì;no\r\n"))
            .toUtf8());
    guida(1, colFilm, file);
    EXPECT_EQ(ImportaArchivioDaFile(nullptr), colFilm);
    const std::vector<int> righe = ids(colFilm);
    // The page's first record plus the two films, so the films are at positions 1 and 2.
    ASSERT_EQ(righe.size(), 3u);
    const QVariantMap a = riga(colFilm, righe[1]);
    EXPECT_EQ(a["titolo"], "");
    EXPECT_EQ(a["anno"], 0);
    EXPECT_EQ(a["riscrivibile"], true);
    EXPECT_EQ(a["b/n"], false);
    EXPECT_EQ(a["durata"], 90);
    const QVariantMap b = riga(colFilm, righe[2]);
    EXPECT_EQ(b["titolo"], "Secondo");
    EXPECT_EQ(b["riscrivibile"], true);

    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Importazione terminata");
    EXPECT_EQ(script->last("msgbox")->Style, vbExclamation);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Importati 2 record.\r\n"
              "Valori rifiutati (lasciati al valore predefinito): 2\r\n"
              "Valori mancanti nella riga (lasciati al valore predefinito): 1\r\n"
              "\r\n"
              "Riga 2, colonna anno: valore rifiutato\r\n"
              "Riga 2, colonna titolo: valore rifiutato\r\n"
              "Riga 3, colonna durata: valore mancante");
    EXPECT_EQ(f().Tab(), colFilm);
    EXPECT_EQ(stato[1], "Record 1 di 3");

    // A file all of whose values go in ends without a word.
    script->shown.clear();
    // The message list was emptied just before, so the count below concerns this import alone. The
    // collection already has its page and three records, hence four afterwards with no new default
    // one.
    guida(1, colFilm,
          testenv::writeFile(QStringLiteral("buoni.txt"), "titolo;anno\r\nTerzo;2002\r\n"));
    ImportaArchivioDaFile(nullptr);
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(stato[1], "Record 1 di 4");
}

// Files as spreadsheets and database programs write them: the pairing step offers the
// header's names without their quotes, each record stores its values without them, whole,
// with the separators, quotes and line breaks they hold (a break as CR LF, however the file
// wrote it), and the closing summary names a record by the line it begins on.
TEST_F(ImportDelimitato, QuotedValuesAreStoredWithoutTheirQuotes) {
    const struct {
        const char* nome;
        int opzione;
        QByteArray dati;
        QStringList colonne;
        std::vector<QVariantMap> libri;
        QString riepilogo; // the closing message, "" for none
    } casi[] = {
        {"the issue's example, comma",
         2,
         "titolo,autore,anno\r\n"
         "\"Se una notte d'inverno un viaggiatore\",\"Calvino, Italo\",1979\r\n",
         {"titolo", "autore", "anno"},
         {{{"titolo", "Se una notte d'inverno un viaggiatore"},
           {"autore", "Calvino, Italo"},
           {"anno", 1979}}},
         ""},
        {"every text quoted, semicolon",
         1,
         "\"titolo\";\"autore\";\"anno\";\"riassunto\"\r\n"
         "\"Il barone; rampante\";\"Calvino\";1957;\"Cosimo sale\r\nsugli alberi\"\r\n"
         "\"Detto \"\"Il Barone\"\"\";\"\";1960;\"uno\ndue\rtre\"\r\n",
         {"titolo", "autore", "anno", "riassunto"},
         {{{"titolo", "Il barone; rampante"},
           {"autore", "Calvino"},
           {"anno", 1957},
           {"riassunto", "Cosimo sale\r\nsugli alberi"}},
          {{"titolo", "Detto \"Il Barone\""},
           {"autore", ""},
           {"anno", 1960},
           {"riassunto", "uno\r\ndue\r\ntre"}}},
         ""},
        {"quotes that open no quoted value",
         1,
         "titolo;autore\r\nO\"Brien;\"ab\"c\r\n\"aperta;Z\r\nultimo;Y\r\n",
         {"titolo", "autore"},
         {{{"titolo", "O\"Brien"}, {"autore", "\"ab\"c"}},
          {{"titolo", "\"aperta"}, {"autore", "Z"}},
          {{"titolo", "ultimo"}, {"autore", "Y"}}},
         ""},
        {"a short record after one of two lines",
         1,
         "titolo;riassunto;anno\r\nA;\"uno\r\ndue\";2000\r\nB;solo\r\n",
         {"titolo", "riassunto", "anno"},
         {{{"titolo", "A"}, {"riassunto", "uno\r\ndue"}, {"anno", 2000}},
          {{"titolo", "B"}, {"riassunto", "solo"}, {"anno", 0}}},
         "Importati 2 record.\r\n"
         "Valori mancanti nella riga (lasciati al valore predefinito): 1\r\n"
         "\r\n"
         "Riga 4, colonna anno: valore mancante"},
    };
    // The cases share one collection that keeps growing, so each looks only at the rows behind
    // those already there.
    for (const auto& c : casi) {
        script->shown.clear();
        // With no table yet, conta gives -1 and the maximum turns it into 1, the first record the
        // page will add. The four cases then start from 1, 2, 4 and 7 rows.
        const int prima = std::max(conta(colLibri), 1); // showing a new page adds one
        QStringList offerte;
        guida(c.opzione, colLibri, testenv::writeFile(QStringLiteral("libri.csv"), c.dati),
              &offerte);
        EXPECT_EQ(ImportaArchivioDaFile(nullptr), colLibri) << c.nome;
        EXPECT_EQ(offerte, c.colonne) << c.nome;
        const std::vector<int> righe = ids(colLibri);
        // An assertion and not an expectation, because the loop below indexes righe up to this
        // size.
        ASSERT_EQ(righe.size(), prima + c.libri.size()) << c.nome;
        for (size_t i = 0; i < c.libri.size(); ++i) {
            const QVariantMap r = riga(colLibri, righe[prima + i]);
            // Only the columns listed in the case are compared. A misspelt name fails as well,
            // since looking up an absent key in the const map gives an empty variant.
            for (auto [colonna, atteso] : c.libri[i].asKeyValueRange())
                EXPECT_EQ(r[colonna], atteso)
                    << c.nome << ", record " << i << ", " << colonna.toStdString();
        }
        if (c.riepilogo.isEmpty()) {
            EXPECT_EQ(script->count("msgbox"), 0) << c.nome;
        } else {
            // The pointer is checked before its text is read, so a missing message ends the test
            // with the case's name instead of crashing it.
            ASSERT_NE(script->last("msgbox"), nullptr) << c.nome;
            EXPECT_EQ(script->last("msgbox")->Prompt, c.riepilogo) << c.nome;
        }
    }
}

// A FIFO chosen as the file would block its open for ever: it is refused at once, with why.
TEST_F(ImportDelimitato, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    // A pipe with no writer keeps a blocking open for reading waiting, so without the early
    // refusal this test would hang and not merely fail.
    const QString fifo = testenv::root() + QStringLiteral("/tubo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    crea(colLibri);
    guida(1, colLibri, fifo);
    ImportaArchivioDaFile(nullptr);
    // Drops the answers the refused import did not use, so that they are not left for a later
    // dialog.
    risposte.clear();
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Errore: impossibile leggere il file!\r\n"
              "non è un file di testo ordinario (cartella, dispositivo o pipe)");
    // Only the page's own first record is there; the refused file added none.
    EXPECT_EQ(conta(colLibri), 1);
}

// Titles and notes that look like SQL, format codes or a path must come back character for
// character. The row count matters as well: it shows that the table still exists and holds exactly
// its first record and the two lines of the file.
TEST_F(ImportDelimitato, HostileValuesAreStoredAsTheyStand) {
    guida(3, colCanzoni, Fixture + QStringLiteral("delimitato/tab_ostili.in"));
    ImportaArchivioDaFile(nullptr);
    const std::vector<int> righe = ids(colCanzoni);
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(riga(colCanzoni, righe[1])["titolo"], "'); DROP TABLE Canzoni; --");
    EXPECT_EQ(riga(colCanzoni, righe[1])["note"], "%s%n%x");
    EXPECT_EQ(riga(colCanzoni, righe[2])["note"], "../../etc/passwd");
}

// Leaves the wizard at each step, by the title bar, by the cancel button or by having nothing to
// go on with. None of these imports a record or shows a message.
TEST_F(ImportDelimitato, EveryWayOutLeavesTheCollectionAlone) {
    const QString file =
        testenv::writeFile(QStringLiteral("libri.txt"), "titolo;autore\r\nA;B\r\n");
    // QDialog turns a close into a rejection only while it is visible, so the dialog is shown
    // first.
    auto chiudi = [](QDialog& d) {
        d.show();
        d.close(); // the title bar's close button
    };
    // The expected counts show when the collection comes into being. Leaving at step 1 or 2 gives
    // -1, as no table was made, while reaching step 3 gives 1, the page's first record. So
    // choosing the collection in step 2 has an effect that giving up step 3 does not undo.
    const struct {
        const char* nome;
        std::vector<std::function<void(QDialog&)>> passi;
        QString file;
        int finestre;
        int record; // records of "Libri" afterwards; -1 without its table
    } casi[] = {
        {"passo 1 chiuso", {chiudi}, file, 1, -1},
        {"passo 1 annullato",
         {[](QDialog& d) { dynamic_cast<frmImporta1&>(d).CancelButton->click(); }},
         file,
         1,
         -1},
        {"nessun file scelto", {[](QDialog& d) { d.accept(); }}, QString(), 1, -1},
        {"passo 2 chiuso", {[](QDialog& d) { d.accept(); }, chiudi}, file, 2, -1},
        {"passo 2 annullato",
         {[](QDialog& d) { d.accept(); },
          [](QDialog& d) { dynamic_cast<frmImporta2&>(d).CancelButton->click(); }},
         file,
         2,
         -1},
        {"passo 3 chiuso",
         {[](QDialog& d) { d.accept(); },
          [](QDialog& d) {
              auto& p = dynamic_cast<frmImporta2&>(d);
              p.Combo1->setCurrentIndex(colLibri - 1);
              p.OKButton->click();
          },
          [](QDialog& d) {
              // One pair is made before closing, to show that pairs already chosen are dropped
              // along with the dialog.
              auto& p = dynamic_cast<frmImporta3&>(d);
              p.List1->setCurrentRow(0);
              p.cmdAdd->click();
              d.show();
              d.close();
          }},
         file,
         3,
         1},
        {"passo 3 senza coppie",
         {[](QDialog& d) { d.accept(); },
          [](QDialog& d) {
              dynamic_cast<frmImporta2&>(d).Combo1->setCurrentIndex(colLibri - 1);
              d.accept();
          },
          [](QDialog& d) { dynamic_cast<frmImporta3&>(d).Command4->click(); }},
         file,
         3,
         1},
    };
    for (const auto& c : casi) {
        // Every case starts with no table, no open recordset and no insertion window. Otherwise a
        // table left by an earlier case would hide the difference between -1 and 1.
        for (const auto& td : DatabaseCorrente.TableDefs())
            DatabaseCorrente.DeleteTableDef(td.Name);
        ChiudiRecordsetCollezione(0);
        frmInserimento::Scarica();
        mostrate = 0;
        fileScelto = c.file;
        // Replaces the whole queue, so answers an earlier case did not use cannot reach this one.
        risposte.assign(c.passi.begin(), c.passi.end());
        ImportaArchivioDaFile(nullptr);
        EXPECT_EQ(mostrate, c.finestre) << c.nome;
        EXPECT_EQ(conta(colLibri), c.record) << c.nome;
        EXPECT_EQ(script->count("msgbox"), 0) << c.nome;
    }
}

// A file that gives no usable header, or cannot be opened, ends in one message and adds nothing.
// With the comma chosen, the header titolo;autore is a single column, which is refused. The 40000
// semicolons make 40001 columns, more than a signed 16-bit position can number.
TEST_F(ImportDelimitato, AFileThatCannotBeImportedIsReported) {
    const struct {
        const char* nome;
        int opzione;
        QString file;
        QString messaggio;
    } casi[] = {
        {"virgola scelta, intestazione senza virgole", 2,
         testenv::writeFile("pv.txt", "titolo;autore\r\nA;B\r\n"),
         "Errore: formato file non corretto!"},
        {"file vuoto", 1, testenv::writeFile("vuoto.txt", ""),
         "Errore: formato file non corretto!"},
        {"file che non si apre", 1, testenv::root() + "/manca.txt",
         "Errore: impossibile leggere il file!"},
        {"intestazione di troppe colonne", 1,
         testenv::writeFile("colonne.txt", QByteArray(40000, ';') + "\r\nA\r\n"),
         "Errore: formato file non corretto!\r\nLa prima riga ha più di 32767 colonne."},
    };
    // The table is created once for all the cases. The first import shows the page and so adds its
    // record, and the later ones find it there, which keeps the count at 1 throughout.
    crea(colLibri);
    for (const auto& c : casi) {
        script->shown.clear();
        guida(c.opzione, colLibri, c.file);
        ImportaArchivioDaFile(nullptr);
        risposte.clear(); // the pairing step was never reached
        ASSERT_NE(script->last("msgbox"), nullptr) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Prompt, c.messaggio) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Title, "Impossibile importare!") << c.nome;
        EXPECT_EQ(conta(colLibri), 1) << c.nome; // the page's first record only
    }
}

// Uses the pairing dialog without the wizard. A pair takes one entry out of each list, and undoing
// it puts both back at the end, so a row number stops matching the position in the file and the
// original position has to travel with the entry.
TEST(FinestraCoppie, PairsMoveBetweenTheLists) {
    frmImporta3 w;
    w.Riempi({"a", "b", "c"}, {"x", "y", "z"});
    // No file column is selected at the start, whereas the combo already stands on its first
    // entry. Adding now must do nothing.
    EXPECT_EQ(w.List1->currentRow(), -1);
    EXPECT_EQ(w.Combo1->currentText(), "x");
    w.cmdAdd->click(); // no file column chosen yet
    EXPECT_EQ(w.LV1->topLevelItemCount(), 0);

    w.List1->setCurrentRow(1);
    w.Combo1->setCurrentIndex(1);
    w.cmdAdd->click();
    ASSERT_EQ(w.LV1->topLevelItemCount(), 1);
    EXPECT_EQ(w.LV1->topLevelItem(0)->text(0), "b");
    EXPECT_EQ(w.LV1->topLevelItem(0)->text(1), "y");
    EXPECT_EQ(w.List1->count(), 2);
    // After b and y are gone the selection falls on a and x, so the next click pairs them without
    // a new choice.
    EXPECT_EQ(w.List1->currentItem()->text(), "a");
    EXPECT_EQ(w.Combo1->count(), 2);
    EXPECT_EQ(w.Combo1->currentText(), "x");

    w.cmdAdd->click(); // a with x
    ASSERT_EQ(w.Coppie().size(), 2u);
    // Pairs keep the order in which they were made, b then a, while Indice is the place in the
    // list given to Riempi: 1 for b and 0 for a.
    EXPECT_EQ(w.Coppie()[1].Indice, 0);
    EXPECT_EQ(w.Coppie()[0].Indice, 1);

    w.LV1->setCurrentItem(w.LV1->topLevelItem(0));
    w.cmdRemove1->click(); // b back at the end, with its position
    EXPECT_EQ(w.List1->item(w.List1->count() - 1)->text(), "b");
    // The lists now read c, b and z, y. The stored number is what tells the import which file
    // column b is, whatever row it lands on.
    EXPECT_EQ(w.List1->item(w.List1->count() - 1)->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(w.Combo1->itemText(w.Combo1->count() - 1), "y");

    // One pair, a with x, is still there; clearing it must bring both lists back to three entries.
    w.cmdRemoveAll->click();
    EXPECT_EQ(w.LV1->topLevelItemCount(), 0);
    EXPECT_EQ(w.List1->count(), 3);
    EXPECT_EQ(w.Combo1->count(), 3);
}

// A writer appends to the file, or cuts it, while each line import reads it: the import takes
// only the lines the file held when it was opened (none of the writer's, no part-line), and
// its closing report says what happened instead of passing for complete.
TEST_F(ImportDelimitato, EachLineImportReadsOnlyWhatTheFileHeldWhenOpened) {
    const QString cdplayer = CartellaWindows() + QStringLiteral("cdplayer.ini");
    // Builds a file from a heading and numbered lines. Starting at 1 makes a record's number equal
    // its place among those imported, which the check on the cut file relies on.
    auto righe = [](const char* testa, const char* modello, int da, int quante) {
        return testa + testenv::righeNumerate(modello, da, quante);
    };
    // The file that is cut has 8000 lines and the growing ones 1000, because the cut must come
    // while lines are still unread: the test wants some records, but fewer than all. Ten bytes end
    // inside the 15-byte heading, so no record is left on disk.
    const struct {
        const char* nome;
        int collezione;
        QString file;
        QByteArray dati;
        QByteArray aggiunta; // appended, or with none the file is cut to 10 bytes
        int allApertura;     // records the file held when opened
        std::function<void()> importa;
    } casi[] = {
        {"delimitato, cresce", colLibri, testenv::root() + "/libri.txt",
         righe("titolo;autore\r\n", "libro %1;autore %1\r\n", 1, 1000),
         righe("", "aggiunto %1;x\r\n", 1, 500), 1000, [&] { ImportaArchivioDaFile(nullptr); }},
        {"delimitato, accorciato", colLibri, testenv::root() + "/libri.txt",
         righe("titolo;autore\r\n", "libro %1;autore %1\r\n", 1, 8000), "", 8000,
         [&] { ImportaArchivioDaFile(nullptr); }},
        {"rubrica, cresce", colRubrica, testenv::root() + "/rubrica.csv",
         righe("Nome;Cognome\r\n", "Nome %1;Cognome %1\r\n", 1, 1000),
         righe("", "Aggiunto %1;x\r\n", 1, 500), 1000,
         [&] { ImportaRubricaWin(testenv::root() + "/rubrica.csv"); }},
        {"lettore cd, cresce", colCanzoni, cdplayer,
         righe("[1]\r\nartist=A\r\ntitle=B\r\nnumtracks=1000\r\n", "%1=Brano %1\r\n", 0, 1000),
         righe("[2]\r\nartist=C\r\n", "%1=Aggiunto %1\r\n", 0, 500), 1000,
         [] { ImportaCDPlayer(); }},
    };
    for (const auto& c : casi) {
        if (conta(c.collezione) < 0) {
            // A collection that has a record already: showing it adds no default one.
            crea(c.collezione);
            f().setTabVisible(c.collezione, true);
            aggiungi(c.collezione, {});
        }
        // Counts what is already there, since the first two cases fill the same collection and
        // only the difference belongs to this import.
        const int prima = conta(c.collezione);
        // The folder of cdplayer.ini may not exist yet, and opening a file for writing does not
        // create its folder.
        QDir().mkpath(QFileInfo(c.file).absolutePath());
        QFile scritto(c.file);
        ASSERT_TRUE(scritto.open(QIODevice::WriteOnly)) << c.nome;
        scritto.write(c.dati);
        // Closing flushes the buffer, so the import starts from the complete file. The second case
        // reuses the first one's path, and opening with WriteOnly empties it.
        scritto.close();
        // Only the delimited import goes through the wizard; the other two are called directly and
        // need no answers.
        if (c.collezione == colLibri)
            guida(1, colLibri, c.file);
        stato.clear();
        script->shown.clear();
        // Holds the change to be made while the import is reading. It stays in scope until the end
        // of the pass, so Fatto can tell afterwards whether the change really took place; without
        // that check a case could pass on an untouched file.
        CambioDuranteImport scrittore([&] {
            if (c.aggiunta.isEmpty()) {
                QFile::resize(c.file, 10);
                return;
            }
            QFile f(c.file);
            if (f.open(QIODevice::Append))
                f.write(c.aggiunta);
        });
        c.importa();
        EXPECT_TRUE(scrittore.Fatto()) << c.nome;
        const int aggiunti = conta(c.collezione) - prima;
        ASSERT_NE(script->last("msgbox"), nullptr) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Title, "Importazione terminata") << c.nome;
        const QString avviso = script->last("msgbox")->Prompt;
        if (!c.aggiunta.isEmpty()) {
            // Exactly the 1000 records present at the opening, not 1500, although the other 500
            // were in the file before the import ended.
            EXPECT_EQ(aggiunti, c.allApertura) << c.nome;
            EXPECT_TRUE(avviso.startsWith(QStringLiteral("Importati %1 record.\r\n\r\nIl file è "
                                                         "cresciuto durante l'importazione")
                                              .arg(c.allApertura)))
                << c.nome << ": " << avviso.toStdString();
        } else {
            // What was read before the cut is kept whole, up to its last full line.
            EXPECT_GT(aggiunti, 0) << c.nome;
            EXPECT_LT(aggiunti, c.allApertura) << c.nome;
            // The last record must bear the number of records added: if 3000 went in, it is libro
            // 3000 with autore 3000. A line cut in the middle or a gap in the sequence would break
            // the match.
            const QVariantMap ultimo = riga(c.collezione, ids(c.collezione).back());
            EXPECT_EQ(ultimo["titolo"], QStringLiteral("libro %1").arg(aggiunti)) << c.nome;
            EXPECT_EQ(ultimo["autore"], QStringLiteral("autore %1").arg(aggiunti)) << c.nome;
            EXPECT_TRUE(avviso.contains(QStringLiteral("Il file è stato accorciato")))
                << c.nome << ": " << avviso.toStdString();
        }
        if (c.collezione == colRubrica) {
            EXPECT_EQ(stato[1], "Importazione terminata") << c.nome;
        }
    }
}

// An import ended by the user or by an exception is undone as a whole, and the page stays on the
// record it was showing.
TEST_F(ImportDelimitato, AStoppedOrFailedImportKeepsNothing) {
    crea(colLibri);
    aggiungi(colLibri, {{"titolo", "primo"}});
    aggiungi(colLibri, {{"titolo", "secondo"}});
    f().setTab(colLibri);
    dao::Recordset* rs = RecordsetCollezione(colLibri);
    // Stands on the second record, not the first, so a recordset that was merely reopened at its
    // start would be noticed.
    rs->MoveLast();
    const qint64 segno = rs->Bookmark();

    const struct {
        const char* nome;
        bool ferma;
        bool guasto;
    } casi[] = {{"fermato dall'utente", true, false}, {"guasto a metà", false, true}};
    for (const auto& c : casi) {
        qint64 n = 0;
        const EsitoImport esito = AggiungiRecord(
            DatabaseCorrente, colLibri,
            [&](RecordImport& r) {
                // Fails on the 301st call, after 300 records have been handed over, so there is
                // something to roll back.
                if (c.guasto && n == 300)
                    throw std::runtime_error("disco pieno");
                r = {{"titolo", QStringLiteral("nuovo %1").arg(++n)}};
                // False tells the writer that the source is finished. The record filled in on that
                // same call does not count.
                return n <= 1000;
            },
            [&] { return !c.ferma; });
        // The exception does not leave AggiungiRecord: a failure and a stop both come back as a
        // cancelled result with nothing added.
        EXPECT_TRUE(esito.Annullato) << c.nome;
        EXPECT_EQ(esito.Aggiunti, 0) << c.nome;
        EXPECT_EQ(conta(colLibri), 2) << c.nome;
        // Fetched again and not reused, so the checks look at the recordset the collection holds
        // now.
        rs = RecordsetCollezione(colLibri);
        ASSERT_NE(rs, nullptr) << c.nome;
        EXPECT_EQ(rs->RecordCount(), 2) << c.nome;
        EXPECT_EQ(rs->Bookmark(), segno) << c.nome;
    }
    // A later import still works after the two undone ones. The source is called twice and says
    // yes once, so one record joins the first two.
    EXPECT_EQ(AggiungiRecord(DatabaseCorrente, colLibri,
                             [n = 0](RecordImport& r) mutable {
                                 r = {{"titolo", "dopo"}};
                                 return n++ < 1;
                             })
                  .Aggiunti,
              1);
    EXPECT_EQ(RecordsetCollezione(colLibri)->RecordCount(), 3);
}

// A new collection whose first import is stopped: the records it had added are rolled
// back, and the next one stored gets an id past all of theirs, as in a collection that
// already had records.
TEST_F(ImportDelimitato, AStoppedFirstImportOfANewCollectionLeavesItsIdsUnused) {
    crea(colLibri);
    // The recordset is opened by hand instead of showing the page, which would add a record; the
    // collection must be empty when the import starts.
    ImpostaRecordsetCollezione(colLibri, DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri)));
    qint64 n = 0;
    const EsitoImport fermato = AggiungiRecord(
        DatabaseCorrente, colLibri,
        [&](RecordImport& r) {
            r = {{"titolo", QStringLiteral("nuovo %1").arg(++n)}};
            return n <= 1000;
        },
        [] { return false; });
    ASSERT_TRUE(fermato.Annullato);
    // More than one record must have been offered before the stop, or the comparison of ids below
    // would prove little.
    ASSERT_GT(n, 1);
    EXPECT_EQ(conta(colLibri), 0);

    const EsitoImport dopo =
        AggiungiRecord(DatabaseCorrente, colLibri, [m = 0](RecordImport& r) mutable {
            r = {{"titolo", "dopo"}};
            return m++ < 1;
        });
    EXPECT_EQ(dopo.Aggiunti, 1);
    const std::vector<int> righe = ids(colLibri);
    ASSERT_EQ(righe.size(), 1u);
    // The n records offered can have used ids up to n when counting from 1, so a greater id cannot
    // be one of theirs. A rollback alone might hand the same numbers out again.
    EXPECT_GT(righe[0], n) << "an id of the stopped import was given again";
    dao::Recordset* rs = RecordsetCollezione(colLibri);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields("titolo").Value().toString(), "dopo");
}

} // namespace
