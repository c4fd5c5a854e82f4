/*
 * Checks the moves of collections in and out of the program: export to tab-separated text, import
 * of delimited text, import of main-program profiles, the placing of imported fields, and the line
 * reader under the text import. A test on the dialogs first queues its answers, in modali.risposte
 * for the modal forms and in script for file and input boxes, because the import call opens them
 * one after another before it returns. It then compares the database, the manager's list, the
 * recorded boxes and the status bar with the expected result. Scambio holds the text helpers and
 * Profilo adds a profile to read from. The reader's own tests skip the dialogs and call Prossima
 * until it stops giving lines.
 */
#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "platform/dialogs.h"
#include "plus/campi.h"
#include "plus/importazioni.h"
#include "plus/modelli.h"
#include "plus/modello.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/importa.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fixture for the text exchange. Its script member lives as long as one test, so queued answers
// and recorded boxes never pass from one test to the next.
class Scambio : public DatabasePlus {
protected:
    QString percorso(const QString& nome) const { return testenv::programFolder() + "/" + nome; }
    // A file that can't be opened gives a marker instead of empty bytes; otherwise a check that
    // the export wrote an empty file would also pass when it wrote no file.
    QByteArray leggi(const QString& p) const {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
    }
    // The part of a field's definition that the tests compare. The id is left out, so a test that
    // needs it to look up values calls LeggiCampi itself.
    struct Riga {
        QString nome, tipo, special;
        int left, top, height, tabindex;
    };
    // Keeps the order LeggiCampi gives, which the tests rely on when they address fields by
    // position, such as r[0] for the first column.
    std::vector<Riga> campi(qint32 c) const {
        std::vector<Riga> out;
        for (const DefinizioneCampo& d : LeggiCampi(c))
            out.push_back({d.nome, d.tipo, d.special, d.left, d.top, d.height, d.tabindex});
        return out;
    }
    // The text import through its dialog and boxes, with the separator option i (1 to 3).
    void importaTesto(Form1& m, const QByteArray& contenuto, int opzione, const QString& nome) {
        // The same file is overwritten on each call, so a test can import several contents in a
        // row. The path below must lead to this same file.
        testenv::writeFile("program/tabella.txt", contenuto);
        // Queued before the import starts, since the dialog is answered while ImportaFileTesto is
        // still running. The tests pair option 1 with a semicolon, 2 with a comma and 3 with a
        // tab.
        modali.risposte.push_back([opzione](QDialog& d) {
            // The cast is to a reference, so a different dialog opening at this point throws
            // std::bad_cast instead of being answered by mistake.
            auto& s = dynamic_cast<frmImportaExt1&>(d);
            (opzione == 1 ? s.Option1 : opzione == 2 ? s.Option2 : s.Option3)->setChecked(true);
            s.OKButton->click();
            return d.result();
        });
        // The first input box asks for the name and the second for the description. An empty name
        // ends the questions, so no second answer is queued then; it would stay behind for a later
        // box.
        script->inputAnswers.push_back(nome);
        if (!nome.isEmpty())
            script->inputAnswers.push_back(QStringLiteral("  "));
        ImportaFileTesto(m, percorso("tabella.txt"));
    }
    dialogs::ScriptGuard script;
};

} // namespace

// Follows one collection through three exports: without records, with two, and again through the
// manager after one is deleted.
TEST_F(Scambio, ExportWritesNamesInOrderThenOneLinePerRecord) {
    const qint32 c = CreaCollezione("Film", "");
    const qint32 titolo = aggiungiCampo(c, {.nome = "titolo"});
    const qint32 anno = aggiungiCampo(c, {.nome = "anno"});
    const qint32 zeta = aggiungiCampo(c, {.nome = "Zeta"});
    const qint32 alfa = aggiungiCampo(c, {.nome = "alfa", .tipo = "checkbox"});
    const QString p = percorso("film.txt");
    EsportaCollezioneTesto(c, p);
    EXPECT_EQ(leggi(p), ""); // fields without records: an empty file

    // The first record holds a line break and the second an empty value. The export writes both as
    // they stand, without quotes, so record 1 takes two physical lines, while the empty value
    // still gets its tab and keeps the columns aligned.
    for (auto [n, t, a, z, k] : {std::tuple{1, "Blade", "1982", "riga\r\nnuova", "1"},
                                 std::tuple{2, "Alien", "1979", "", "0"}}) {
        aggiungiValore(titolo, n, t);
        aggiungiValore(anno, n, a);
        aggiungiValore(zeta, n, z);
        aggiungiValore(alfa, n, k);
    }
    EsportaCollezioneTesto(c, p);
    // Names come out sorted without regard to case, not in the order they were created: a plain
    // byte order would put "Zeta" before "alfa". The values of each line follow the same order.
    EXPECT_EQ(leggi(p), "alfa\tanno\ttitolo\tZeta\r\n"
                        "1\t1982\tBlade\triga\r\nnuova\r\n"
                        "0\t1979\tAlien\t\r\n");

    // Through the manager: the save dialog, then the file replaced.
    Form1 m;
    m.Idtabella = c;
    script->fileAnswers = {p};
    // With record 1 gone the new text is shorter than what the file already holds, so an export
    // that appended, or left old bytes at the end, would show in the comparison below.
    EliminaRecord(c, 1);
    m.mnuEsporta->trigger();
    EXPECT_EQ(script->last("file")->File.Title, "Esporta File...");
    EXPECT_EQ(script->last("file")->File.DefaultExtension, "txt");
    EXPECT_TRUE(script->last("file")->File.Save);
    EXPECT_EQ(leggi(p), "alfa\tanno\ttitolo\tZeta\r\n0\t1979\tAlien\t\r\n");

    // A file that cannot be written is said so and the program goes on.
    script->fileAnswers.push_back(percorso("manca/film.txt"));
    // No step of this test makes the folder "manca", so the file can't be created there.
    m.mnuEsporta->trigger();
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Impossibile scrivere il file"));
}

// Five lines go in and two records come out. "solo;due" has fewer values than the three names and
// is left out, the empty line too, and the fourth value of "uno;dos;tres;cuatro" is dropped.
// Records are numbered without gaps, so that last line becomes record 2. The same must hold for
// the three line endings.
TEST_F(Scambio, TextImportMakesOneTextFieldPerNameAndOneRecordPerFullLine) {
    Form1 m;
    const struct {
        const char* nome;
        QByteArray fine;
    } fini[] = {{"CR LF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}};
    for (const auto& f : fini) {
        const QByteArray dati = "titolo;autore;anno" + f.fine + "Il nome della rosa;O'Brien;1980" +
                                f.fine + "solo;due" + f.fine + f.fine + "uno;dos;tres;cuatro" +
                                f.fine;
        importaTesto(m, dati, 1, QStringLiteral(" Libri ") + f.nome);
        // The manager is shared by the three passes, so its list grows by one each time; the
        // pointer difference gives the index of the pass. The assertion stops the test before a
        // missing item is read.
        ASSERT_EQ(m.List1->count(), int(&f - fini) + 1) << f.nome;
        const qint32 c = m.Idtabella;
        // The name was typed with a leading space and is stored without it.
        EXPECT_EQ(m.List1->item(m.List1->count() - 1)->text(), QStringLiteral("Libri ") + f.nome);
        const auto r = campi(c);
        ASSERT_EQ(r.size(), 3u) << f.nome;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r[size_t(i)].tipo, "textbox");
            // Text imports number the tab order from 0, while the profile import further down
            // starts from 1. The fields stand in one column, 40 apart: tops 30, 70 and 110.
            EXPECT_EQ(r[size_t(i)].tabindex, i);
            EXPECT_EQ(r[size_t(i)].left, 30);
            EXPECT_EQ(r[size_t(i)].top, 30 + 40 * i);
        }
        EXPECT_EQ(ContaRecord(c), 2) << f.nome;
        // RecordComeTesto lists the fields by name and not by column, so the file's titolo,
        // autore, anno reads anno, autore, titolo here.
        EXPECT_EQ(RecordComeTesto(c, 1),
                  "anno\tautore\ttitolo\r\n1980\tO'Brien\tIl nome della rosa");
        EXPECT_EQ(RecordComeTesto(c, 2), "anno\tautore\ttitolo\r\ntres\tdos\tuno");
    }
    EXPECT_EQ(script->last("input")->Title, "Descrivi la tua collezione");
    EXPECT_EQ(script->shown[0].Title, "Nome collezione?");
}

// Three imports fail for different reasons: one name found with the chosen separator, no
// collection name given, and a name already taken, where "viti" clashes with "Viti" whatever the
// case. The fourth succeeds and shows that the same data was not the cause of the third refusal.
TEST_F(Scambio, TextImportRefusalsLeaveNoCollection) {
    Form1 m;
    importaTesto(m, "nome,prezzo\r\nvite,3\r\n", 1, "Viti"); // ";" finds one name
    EXPECT_EQ(script->last("msgbox")->Prompt, "Formato File non valido!");
    importaTesto(m, "a\tb\r\n1\t2\r\n", 3, ""); // no name: nothing asked further
    CreaCollezione("Viti", "");
    importaTesto(m, "\"a,b\",c\r\n\"1,2\",3\r\n", 2, "viti"); // name taken
    // The one collection is the "Viti" made directly above. It didn't come through the manager,
    // which is why the list is still empty on the next line.
    EXPECT_EQ(ElencoCollezioni().size(), 1u);
    EXPECT_EQ(m.List1->count(), 0);
    importaTesto(m, "\"a,b\",c\r\n\"1,2\",3\r\n", 2, "Viti 2"); // a quoted comma holds
    const auto r = campi(m.Idtabella);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].nome, "a,b");
    EXPECT_EQ(ContaRecord(m.Idtabella), 1);
}

// Files as spreadsheets write them: a value in double quotes is stored without them, whole,
// with the separators, doubled quotes (as one) and line breaks (as CR LF, however the file
// wrote them) it holds; other quotes stay as they stand; a record left out is named by the
// line it begins on.
TEST_F(Scambio, QuotedValuesAreStoredWithoutTheirQuotes) {
    const struct {
        const char* nome;
        int opzione;
        QByteArray dati;
        QStringList campi;
        std::vector<QStringList> record; // values in field order
        const char* stato;               // the status bar at the end
    } casi[] = {
        {"the issue's example, comma",
         2,
         "titolo,autore,anno\r\n"
         "\"Se una notte d'inverno un viaggiatore\",\"Calvino, Italo\",1979\r\n",
         {"titolo", "autore", "anno"},
         {{"Se una notte d'inverno un viaggiatore", "Calvino, Italo", "1979"}},
         "Inserimento Completato."},
        {"every text quoted, semicolon, line breaks",
         1,
         "\"titolo\";\"autore\";\"trama\"\r\n"
         "\"Il barone; rampante\";\"Calvino\";\"Cosimo sale\r\nsugli alberi\"\r\n"
         "\"Detto \"\"Il Barone\"\"\";\"\";\"uno\ndue\rtre\"\r\n",
         {"titolo", "autore", "trama"},
         {{"Il barone; rampante", "Calvino", "Cosimo sale\r\nsugli alberi"},
          {"Detto \"Il Barone\"", "", "uno\r\ndue\r\ntre"}},
         "Inserimento Completato."},
        {"tab, Windows-1252",
         3,
         "titolo\tnote\r\n\"Perch\xE9\tno\"\t\"citt\xE0\r\n\x80 5\"\r\n",
         {"titolo", "note"},
         {{QStringLiteral("Perché\tno"), QStringLiteral("città\r\n€ 5")}},
         "Inserimento Completato."},
        {"quotes that open no quoted value",
         1,
         "titolo;autore\r\nO\"Brien;\"ab\"c\r\n\"aperta;Z\r\nultimo;Y\r\n",
         {"titolo", "autore"},
         {{"O\"Brien", "\"ab\"c"}, {"\"aperta", "Z"}, {"ultimo", "Y"}},
         "Inserimento Completato."},
        {"a short record after one of two lines",
         1,
         "titolo;trama;anno\r\nA;\"uno\r\ndue\";2000\r\nB;solo\r\nC;\"x\";\"2001\"\r\n",
         {"titolo", "trama", "anno"},
         {{"A", "uno\r\ndue", "2000"}, {"C", "x", "2001"}},
         "Inserimento terminato: 2 record inseriti, 1 righe con meno valori dell'intestazione "
         "non importate (righe 4)."},
    };
    // The messages go to the status bar of the main window, so the manager is taken from a loaded
    // frame here instead of being created alone.
    frmMAIN frame;
    frame.MDIForm_Load();
    auto* manager = frame.Manager();
    ASSERT_TRUE(manager);
    int n = 0;
    for (const auto& c : casi) {
        // The counter gives each case its own name, since a name already in use would be refused.
        importaTesto(*manager, c.dati, c.opzione, QStringLiteral("Virgolette %1").arg(++n));
        ASSERT_EQ(manager->List1->count(), n) << c.nome;
        const qint32 id = manager->Idtabella;
        const std::vector<DefinizioneCampo> definiti = LeggiCampi(id);
        QStringList nomi;
        for (const DefinizioneCampo& d : definiti)
            nomi << d.nome;
        EXPECT_EQ(nomi, c.campi) << c.nome;
        ASSERT_EQ(ContaRecord(id), qint32(c.record.size())) << c.nome;
        for (size_t k = 0; k < c.record.size(); ++k) {
            // A field with no stored value yields a null string here, which Qt compares as equal
            // to an empty one. The "" case therefore holds whether the import stores an empty
            // value or none.
            const QHash<qint32, QString> valori = ValoriRecord(id, qint32(k) + 1);
            QStringList ottenuti;
            for (const DefinizioneCampo& d : definiti)
                ottenuti << valori.value(d.id);
            EXPECT_EQ(ottenuti, c.record[k]) << c.nome << ", record " << k + 1;
        }
        EXPECT_EQ(frame.Sbar1->currentMessage(), QString::fromUtf8(c.stato)) << c.nome;
    }
}

// Tries the bound from both sides: 1001 and 20000 columns must be refused before anything is
// created, and exactly 1000 must go through with a value in each field.
TEST_F(Scambio, TextImportTakesAtMostTheColumnsATemplateMayGiveFields) {
    // A header of n columns and one record holding a value in each.
    const auto tabella = [](qint32 n) {
        QByteArrayList nomi, valori;
        for (qint32 i = 1; i <= n; ++i) {
            nomi << "c" + QByteArray::number(i);
            valori << "v" + QByteArray::number(i);
        }
        return nomi.join(';') + "\r\n" + valori.join(';') + "\r\n";
    };
    Form1 m;
    const struct {
        const char* nome;
        qint32 colonne;
    } rifiutati[] = {{"one past the bound", MassimoCampiModello + 1}, {"far past it", 20000}};
    for (const auto& k : rifiutati) {
        // Emptied so that last("msgbox") can find only a box of this pass and not one left by the
        // previous case.
        script->shown.clear();
        importaTesto(m, tabella(k.colonne), 1, "Larga");
        ASSERT_TRUE(script->last("msgbox")) << k.nome;
        const QString messaggio = script->last("msgbox")->Prompt;
        // The message writes its numbers in the default locale, so the expected text is formed the
        // same way and doesn't depend on how that locale groups digits.
        EXPECT_TRUE(messaggio.contains(QLocale().toString(k.colonne) + " colonne")) << k.nome;
        EXPECT_TRUE(messaggio.contains(QLocale().toString(MassimoCampiModello) + " campi"))
            << k.nome;
        EXPECT_TRUE(messaggio.contains("nessuna collezione è stata creata")) << k.nome;
        EXPECT_TRUE(ElencoCollezioni().empty()) << k.nome;
        // Counts the fields directly, because rows left without their collection would not show in
        // ElencoCollezioni.
        EXPECT_EQ(conta("select count(*) from campi"), 0) << k.nome;
        EXPECT_EQ(m.List1->count(), 0) << k.nome;
    }

    script->shown.clear();
    importaTesto(m, tabella(MassimoCampiModello), 1, "Mille");
    EXPECT_FALSE(script->last("msgbox"));
    ASSERT_EQ(m.List1->count(), 1);
    const auto r = campi(m.Idtabella);
    ASSERT_EQ(r.size(), size_t(MassimoCampiModello));
    // This ties the test to a bound of 1000; a change of MassimoCampiModello needs a change here
    // as well.
    EXPECT_EQ(r.back().nome, "c1000");
    EXPECT_EQ(ValoriRecord(m.Idtabella, 1).size(), MassimoCampiModello);
}

// One DisposizioneCampi must place all the fields of a collection, as it remembers the last
// position. Starting at 30 and going down by 40, the eleventh field stands at 30 + 10 * 40 = 430;
// the twelfth would be at 470 and goes to the top of a new column instead, 220 to the right.
TEST(DisposizioneCampi, TwelveFieldsFillTheFirstColumnThenOpenASecond) {
    DisposizioneCampi d;
    std::vector<std::pair<int, int>> posti;
    for (int i = 0; i < 12; ++i) {
        CampoImportato c;
        d.Colloca(c);
        posti.emplace_back(c.left, c.top);
    }
    EXPECT_EQ(posti[0], std::make_pair(30, 30));
    EXPECT_EQ(posti[10], std::make_pair(30, 430));
    EXPECT_EQ(posti[11], std::make_pair(250, 30));
}

namespace {

// A main-program profile made by the main program's own code.
class Profilo : public Scambio {
protected:
    // Makes a profile with one film and one song, leaving many columns unset so that the import
    // also meets empty values. The database is closed before the path is returned, and the import
    // then opens the file by itself.
    QString creaProfilo(const QString& password) {
        const QString p = percorso("mario.dat");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be
        // used in a function that returns a string.
        EXPECT_TRUE(CreaDatabaseUtente(p, password));
        dao::Database db = ApriDatabaseUtente(p, password);
        CreaTabellaCollezione(db, colFilm, "Film");
        CreaTabellaCollezione(db, colCanzoni, "Canzoni");
        auto rs = db.OpenRecordset("Film");
        rs->AddNew();
        rs->Fields("titolo") = QStringLiteral("L'ultimo");
        rs->Fields("anno") = 1982;
        rs->Fields("riscrivibile") = true;
        rs->Fields("b/n") = false;
        rs->Fields("genere") = 9;
        rs->Fields("giudizio") = 0;
        rs->Update();
        rs->Close();
        rs = db.OpenRecordset("Canzoni");
        rs->AddNew();
        rs->Fields("titolo") = QStringLiteral("Volare");
        rs->Fields("genere") = 3;
        rs->Update();
        rs->Close();
        db.Close();
        return p;
    }
    // The whole entry: kind, file, password and the table dialog.
    void importa(Form1& m, const QString& p, const QString& password,
                 const std::function<void(frmScegliTabellaVelmora&)>& scegli) {
        // The three answers are queued in the order the dialogs open: kind of file, password,
        // choice of table. The file box between them is answered from script, so its place in this
        // sequence doesn't matter.
        modali.risposte.push_back([](QDialog& d) {
            auto& t = dynamic_cast<frmTipoFileDaImportare&>(d);
            t.OptVelmora->setChecked(true);
            t.OKButton->click();
            return d.result();
        });
        modali.risposte.push_back([password](QDialog& d) {
            dynamic_cast<frmPasswordImportazione&>(d).txtPassword->setText(password);
            d.accept();
            return d.result();
        });
        // The capture copies the callback itself, not the reference, so the queued answer doesn't
        // depend on the caller's temporary.
        modali.risposte.push_back([scegli](QDialog& d) {
            scegli(dynamic_cast<frmScegliTabellaVelmora&>(d));
            return d.result();
        });
        script->fileAnswers.push_back(p);
        m.mnuImportaStrutturaeDati->trigger();
    }
};

} // namespace

TEST_F(Profilo, AllTablesOfAProtectedProfileBecomeCollections) {
    const QString p = creaProfilo("segreta");
    // Both names are taken before the import, so the Canzoni table has to become "Canzoni2", the
    // first number free. Film meets no clash and keeps its name.
    CreaCollezione("Canzoni", "");
    CreaCollezione("Canzoni1", "");
    Form1 m;
    // A wrong password is said once and creates nothing.
    modali.risposte.push_back([](QDialog& d) {
        dynamic_cast<frmTipoFileDaImportare&>(d).OptVelmora->setChecked(true);
        dynamic_cast<frmTipoFileDaImportare&>(d).OKButton->click();
        return d.result();
    });
    script->fileAnswers.push_back(p);
    ImportaStrutturaEDati(m);
    EXPECT_EQ(script->last("file")->File.Filters[0].Pattern, "*.dat");
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Password Errata!");
    EXPECT_EQ(ElencoCollezioni().size(), 2u);

    // The answers and the count of dialogs shown are reset together, so that the three answers
    // queued by importa are matched from the first again.
    modali.risposte.clear();
    modali.mostrati = 0;
    importa(m, p, "segreta", [](frmScegliTabellaVelmora& s) {
        // The dialog opens set to import all tables: both are listed, but the box stays disabled
        // until a single table is asked for.
        EXPECT_EQ(s.Combo1->count(), 2);
        EXPECT_FALSE(s.Combo1->isEnabled());
        s.OKButton->click();
    });
    ASSERT_EQ(m.List1->count(), 2);
    EXPECT_EQ(m.List1->item(1)->text(), "Canzoni2");
    // Each list item carries the id of its collection. Idtabella is left on the last table
    // imported, which is Canzoni.
    const qint32 film = m.List1->item(0)->data(Qt::UserRole).toInt();
    const qint32 canzoni = m.Idtabella;
    auto rs = DatabaseCollezioni.OpenRecordset("select descrizione from collezioni where id=?",
                                               {canzoni});
    EXPECT_EQ(rs->Fields(0).Value().toString(), "Canzoni2 Importati da Velmora");

    // Each top is the previous top plus its height plus 20: the image at 230 is 200 high, so trama
    // would fall at 450 and opens the second column instead. There 30 + 200 + 20 gives 250 for
    // nazione, and so on. The second column goes on past that height, down to genere at 670.
    const struct {
        const char* nome;
        const char* tipo;
        int left, top, height;
    } attesi[] = {
        {"titolo", "textbox", 30, 30, 20},    {"attori", "textbox", 30, 70, 20},
        {"regista", "textbox", 30, 110, 20},  {"durata", "textbox", 30, 150, 20},
        {"anno", "textbox", 30, 190, 20},     {"immagine", "image", 30, 230, 200},
        {"trama", "memo", 250, 30, 200},      {"nazione", "textbox", 250, 250, 20},
        {"note", "memo", 250, 290, 200},      {"supporto", "textbox", 250, 510, 20},
        {"giudizio", "slider", 250, 550, 20}, {"riscrivibile", "checkbox", 250, 590, 20},
        {"b/n", "checkbox", 250, 630, 20},    {"genere", "list", 250, 670, 150},
    };
    const auto r = campi(film);
    ASSERT_EQ(r.size(), std::size(attesi));
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].nome, attesi[i].nome);
        EXPECT_EQ(r[i].tipo, attesi[i].tipo) << attesi[i].nome;
        EXPECT_EQ(r[i].left, attesi[i].left) << attesi[i].nome;
        EXPECT_EQ(r[i].top, attesi[i].top) << attesi[i].nome;
        EXPECT_EQ(r[i].height, attesi[i].height) << attesi[i].nome;
        EXPECT_EQ(r[i].tabindex, int(i) + 1) << attesi[i].nome;
    }
    // Positions follow the table above: 10 is giudizio, 5 is immagine and 13 is genere.
    EXPECT_EQ(r[10].special, "1|10");
    EXPECT_EQ(r[5].special, "true");
    EXPECT_EQ(ElementiLista(r[13].special).value(9), "Guerra");
    // A list field keeps the number found in the profile, here 9, and the text is found by that
    // position among the list's elements. In the record below, true and false become 1 and 0, a
    // zero in giudizio stays "0", and columns never set come out empty.
    EXPECT_EQ(
        RecordComeTesto(film, 1),
        "anno\tattori\tb/n\tdurata\tgenere\tgiudizio\timmagine\tnazione\tnote\tregista\t"
        "riscrivibile\tsupporto\ttitolo\ttrama\r\n1982\t\t0\t\t9\t0\t\t\t\t\t1\t\tL'ultimo\t");
    const auto c = campi(canzoni);
    EXPECT_EQ(c[5].nome, "note");
    EXPECT_EQ(c[5].tipo, "memo"); // a Text column named note
    // The song's genere was written as 3 and is stored as "3"; counting from zero, that is
    // Classica in this list.
    EXPECT_EQ(c[10].special, "Pop|Rock|Dance|Classica|Blues|Rap|R&B|Altro");
    EXPECT_EQ(ValoriRecord(canzoni, 1).value(LeggiCampi(canzoni)[10].id), "3");
}

TEST_F(Profilo, OneTableOfAnOpenProfileAndCancelsChangeNothing) {
    // The profile has no password, and the imports below still reach the table dialog with an
    // arbitrary one typed in.
    const QString p = creaProfilo("");
    Form1 m;
    importa(m, p, "qualunque", [](frmScegliTabellaVelmora& s) { s.CancelButton->click(); });
    EXPECT_TRUE(ElencoCollezioni().empty());
    modali.risposte.clear();
    modali.mostrati = 0;
    importa(m, p, "qualunque", [](frmScegliTabellaVelmora& s) {
        // Clicking the single-table option enables the box; index 1 is Canzoni, as the resulting
        // name confirms.
        s.optOnlyOne->click();
        EXPECT_TRUE(s.Combo1->isEnabled());
        s.Combo1->setCurrentIndex(1);
        s.OKButton->click();
    });
    ASSERT_EQ(ElencoCollezioni().size(), 1u);
    EXPECT_EQ(ElencoCollezioni()[0].nome, "Canzoni");
    // The source was read, never written.
    dao::Database db = ApriDatabaseUtente(p, "");
    EXPECT_EQ(db.OpenRecordset("Film")->RecordCount(), 1);

    // A failing table rolls its collection back and says which one.
    DatabaseCollezioni.Execute("create trigger blocca before insert on valori when "
                               "new.valore = 'Volare' begin select raise(abort, 'no'); end");
    // The trigger stops the insertion of the value "Volare", which comes after its collection and
    // fields have been made. A count still at 1 therefore shows that those rows were undone too,
    // and the list keeps just the collection of the earlier import.
    modali.risposte.clear();
    modali.mostrati = 0;
    script->shown.clear();
    importa(m, p, "", [](frmScegliTabellaVelmora& s) {
        s.optOnlyOne->click();
        s.Combo1->setCurrentIndex(1);
        s.OKButton->click();
    });
    EXPECT_EQ(ElencoCollezioni().size(), 1u);
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(
        "Importazione della tabella Canzoni non riuscita"));
    EXPECT_EQ(m.List1->count(), 1);
}

namespace {

// The text in UTF-16 with its byte-order mark, as a spreadsheet saves "Unicode text".
QByteArray utf16(const QString& testo, bool le) {
    // Writes the mark and then two bytes for each UTF-16 unit, low byte first when le is set. The
    // euro sign, U+20AC, becomes AC 20 in that order and 20 AC in the other. Bytes are added one
    // at a time, so the zeros of plain letters are kept.
    QByteArray out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar c : testo) {
        const char alto = char(c.unicode() >> 8), basso = char(c.unicode() & 0xFF);
        out += le ? basso : alto;
        out += le ? alto : basso;
    }
    return out;
}
QByteArray utf16le(const QString& testo) {
    return utf16(testo, true);
}
QByteArray utf16be(const QString& testo) {
    return utf16(testo, false);
}

} // namespace

TEST_F(Scambio, TextFilesOfEveryEncodingReadTheSameNamesAndValues) {
    const QString testo = QStringLiteral("titolo\tcittà\r\nIl Gattopardo\tPalermo €\r\n"
                                         "Dune\tArrakis\r\n");
    const QByteArray le = utf16le(testo), be = utf16be(testo);
    // The last two cases have no mark and must be told apart by their bytes: in the Windows-1252
    // text E0 is followed by a carriage return, which is not valid UTF-8. There E0 stands for à
    // and 80 for the euro sign.
    const struct {
        const char* nome;
        QByteArray dati;
    } casi[] = {
        {"UTF-16 LE with a byte-order mark", le},
        {"UTF-16 BE with a byte-order mark", be},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + testo.toUtf8()},
        {"UTF-8", testo.toUtf8()},
        {"Windows-1252", QByteArray("titolo\tcitt\xE0\r\nIl Gattopardo\tPalermo \x80\r\n"
                                    "Dune\tArrakis\r\n")},
    };
    Form1 m;
    int n = 0;
    for (const auto& k : casi) {
        importaTesto(m, k.dati, 3, QStringLiteral("Libri %1").arg(++n));
        ASSERT_EQ(m.List1->count(), n) << k.nome;
        const auto r = campi(m.Idtabella);
        ASSERT_EQ(r.size(), 2u) << k.nome;
        EXPECT_EQ(r[0].nome, "titolo") << k.nome;
        EXPECT_EQ(r[1].nome, QStringLiteral("città")) << k.nome;
        EXPECT_EQ(ContaRecord(m.Idtabella), 2) << k.nome;
        EXPECT_EQ(RecordComeTesto(m.Idtabella, 1),
                  QStringLiteral("città\ttitolo\r\nPalermo €\tIl Gattopardo"))
            << k.nome;
    }

    // Names with control characters (a binary file, a UTF-16 file without its mark) are
    // refused before anything is made.
    const struct {
        const char* nome;
        QByteArray dati;
    } rifiutati[] = {
        {"UTF-16 LE without a mark", le.mid(2)},
        {"a NUL in a name", QByteArray("tit\0olo\tanno\r\nDune\t1965\r\n", 25)},
        {"an escape in a name", "titolo\t\x1B[2Janno\r\n"},
    };
    // Without its mark, UTF-16 text shows a zero byte beside each plain letter and so looks like
    // names with control characters. The case with a NUL gives its length, 25, because the literal
    // would otherwise end at that byte. The checks inside also require that the list and the
    // collections stay as the accepted cases left them.
    for (const auto& k : rifiutati) {
        script->shown.clear();
        importaTesto(m, k.dati, 3, "Rifiutato");
        ASSERT_TRUE(script->last("msgbox")) << k.nome;
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Formato File non valido!"))
            << k.nome;
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains("caratteri di controllo")) << k.nome;
        EXPECT_EQ(m.List1->count(), n) << k.nome;
    }
    EXPECT_EQ(ElencoCollezioni().size(), size_t(n));
}

TEST_F(Scambio, LinesAreReadAlikeWhateverTheBlocksAndALongLineIsBounded) {
    // The empty second line must be given as a line, while a line ending at the very end of the
    // file must not add a fifth. The last line counts even when nothing ends it.
    const QString righe[] = {QStringLiteral("prima"), QStringLiteral(""),
                             QStringLiteral("terza è qui"), QStringLiteral("quarta")};
    const struct {
        const char* nome;
        QByteArray dati;
    } casi[] = {
        {"CR LF", "prima\r\n\r\nterza \xC3\xA8 qui\r\nquarta"},
        {"CR", "prima\r\rterza \xC3\xA8 qui\rquarta\r"},
        {"LF", "prima\n\nterza \xC3\xA8 qui\nquarta\n"},
        {"UTF-16 LE CR LF", utf16le(QStringLiteral("prima\r\n\r\nterza è qui\r\nquarta"))},
        {"UTF-16 BE LF", utf16be(QStringLiteral("prima\n\nterza è qui\nquarta\n"))},
    };
    // Small blocks make the cuts fall in awkward places: between CR and LF, which must still count
    // as one ending, between the two bytes of a UTF-8 è, and in the middle of a UTF-16 unit.
    for (const auto& k : casi)
        for (qint64 blocco : {1, 2, 3, 5, 64 * 1024}) {
            // QBuffer needs an array it may modify, and the cases are const.
            QByteArray copia = k.dati;
            QBuffer b(&copia);
            b.open(QIODevice::ReadOnly);
            LettoreRighe lettore(b, LettoreRighe::MassimoRiga, blocco);
            QStringList lette;
            for (QString r; lettore.Prossima(r) == LettoreRighe::Esito::Letta;)
                lette << r;
            EXPECT_EQ(lette, QStringList(std::begin(righe), std::end(righe)))
                << k.nome << ", blocks of " << blocco;
        }

    // A line past the bound stops the reading there, and says which line it was.
    QByteArray lunga =
        "a\tb\r\n1\t2\r\n" + QByteArray(LettoreRighe::MassimoRiga + 10, 'x') + "\t3\r\n4\t5\r\n";
    Form1 m;
    importaTesto(m, lunga, 3, "Lunga");
    ASSERT_TRUE(script->last("msgbox"));
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("La riga 3 del file supera"))
        << script->last("msgbox")->Prompt.toStdString();
    EXPECT_TRUE(ElencoCollezioni().empty());
    EXPECT_EQ(conta("select count(*) from valori"), 0);

    // Lines with fewer values than the header are left out and the status bar says which.
    frmMAIN frame;
    frame.MDIForm_Load();
    auto* manager = frame.Manager();
    ASSERT_TRUE(manager);
    importaTesto(*manager, "a;b\r\n1;2\r\nsolo\r\n3;4\r\nanche\r\n", 1, "Corte");
    EXPECT_EQ(ContaRecord(manager->Idtabella), 2);
    EXPECT_EQ(frame.Sbar1->currentMessage(),
              "Inserimento terminato: 2 record inseriti, 2 righe con meno valori "
              "dell'intestazione non importate (righe 3, 5).");
    // The status bar may cut it at the window's edge: a box says it whole.
    ASSERT_TRUE(script->last("msgbox"));
    EXPECT_EQ(script->last("msgbox")->Prompt, frame.Sbar1->currentMessage());
}

// A writer that goes on, or cuts the file, while it is read: only what the file held when the
// reading began is given, a part-line the change leaves at the end is not, in any encoding.
TEST_F(Scambio, TheReaderTakesOnlyWhatTheFileHeldWhenItBegan) {
    const char* cresce = "Il file è cresciuto";
    const qint64 k = 64 * 1024;
    // If the file holds "a", a line ending and "b", and "c" is then appended, "b" has become the
    // start of "bc" and is not given. If a line ending is appended first, "b" was whole and is
    // given. In the shortened case a block of 8 bytes holds "riga1", its ending and one letter of
    // the next line, and that letter must not come out as a line.
    const struct {
        const char* nome;
        QByteArray dati;
        qint64 blocco;
        QByteArray aggiunta;
        qint64 taglia;     // the length it is cut to after the first line, or -1
        const char* righe; // the lines given, separated by "|"
        const char* avviso;
    } casi[] = {
        {"8 bit, cresce a metà riga", "a\r\nb", k, "c\r\n", -1, "a", cresce},
        {"UTF-16 LE, cresce a metà riga", utf16le("a\r\nb"), k, utf16le("c\r\n").mid(2), -1, "a",
         cresce},
        {"UTF-16 BE, cresce dopo una riga intera", utf16be("a\r\nb"), 3, utf16be("\r\nc").mid(2),
         -1, "a|b", cresce},
        {"accorciato", "riga1\r\nriga2\r\nriga3\r\n", 8, "", 3, "riga1",
         "Il file è stato accorciato"},
        {"invariato", "a\r\nb", 2, "", -1, "a|b", ""},
    };
    for (const auto& c : casi) {
        const QString p = testenv::writeFile("cresce.txt", c.dati);
        QFile f(p);
        // Unbuffered, so that nothing is read ahead of the reader's own blocks.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) << c.nome;
        // The length has to be fixed by the constructor: in the growing cases the writer appends
        // before the first call to Prossima, and what it adds must still be left out.
        LettoreRighe lettore(f, LettoreRighe::MassimoRiga, c.blocco);
        QStringList lette;
        QString r;
        if (c.taglia >= 0) {
            ASSERT_EQ(lettore.Prossima(r), LettoreRighe::Esito::Letta) << c.nome;
            lette << r;
            ASSERT_TRUE(QFile::resize(p, c.taglia)) << c.nome;
        } else if (!c.aggiunta.isEmpty()) {
            QFile scrittore(p);
            ASSERT_TRUE(scrittore.open(QIODevice::Append)) << c.nome;
            scrittore.write(c.aggiunta);
        }
        while (lettore.Prossima(r) == LettoreRighe::Esito::Letta)
            lette << r;
        const QStringList attese = QString::fromUtf8(c.righe).split(u'|');
        EXPECT_EQ(lette, attese) << c.nome;
        const QString avviso = lettore.Avviso();
        EXPECT_TRUE(*c.avviso == 0 ? avviso.isEmpty()
                                   : avviso.startsWith(QString::fromUtf8(c.avviso)))
            << c.nome << ": " << avviso.toStdString();
        // Just the cases that drop a part-line expect a single line, so the word must appear in
        // those and be absent from the two that give "a" and "b".
        EXPECT_EQ(avviso.contains("incompleta"), attese.size() == 1) << c.nome;
    }
}

// The text import while a writer appends to the file, or cuts it: the collection holds the
// records the file held when it was opened, whole, and the status bar says what happened
// instead of "Inserimento Completato.".
TEST_F(Scambio, ATextImportOfAGrowingOrCutFileTakesWhatItHeldWhenOpened) {
    frmMAIN frame;
    frame.MDIForm_Load();
    auto* manager = frame.Manager();
    ASSERT_TRUE(manager);
    const auto righe = testenv::righeNumerate;
    const struct {
        const char* nome;
        // The case that is cut has 8000 records, about 190,000 bytes, so that much of the file is
        // still unread when the first record is shown and the cut takes effect.
        int allApertura;
        QByteArray aggiunta; // with none the file is cut to 10 bytes
        const char* avviso;
    } casi[] = {
        {"Cresce", 100, righe("aggiunto %1;x\r\n", 1, 50), "Il file è cresciuto"},
        {"Accorciato", 8000, "", "Il file è stato accorciato"},
    };
    for (const auto& c : casi) {
        const QString file = percorso("tabella.txt");
        bool fatto = false;
        // The import shows each record as it writes it: the first is the writer's cue.
        const QMetaObject::Connection cue =
            QObject::connect(frame.Sbar1, &QStatusBar::messageChanged, [&](const QString& t) {
                // The handler runs inside the import, in the middle of its loop, and acts once
                // although messages go on arriving. It depends on the exact progress text; the
                // check on fatto below fails if that text changes.
                if (fatto || t != QLatin1String("Sto inserendo il record 1"))
                    return;
                fatto = true;
                if (c.aggiunta.isEmpty()) {
                    QFile::resize(file, 10);
                    return;
                }
                QFile f(file);
                if (f.open(QIODevice::Append))
                    f.write(c.aggiunta);
            });
        importaTesto(*manager,
                     "titolo;autore\r\n" + righe("libro %1;autore %1\r\n", 1, c.allApertura), 1,
                     c.nome);
        // The handler refers to variables of this pass, so it has to be disconnected before they
        // go out of scope.
        QObject::disconnect(cue);
        EXPECT_TRUE(fatto) << c.nome;
        const qint32 id = manager->Idtabella;
        const QString esito = frame.Sbar1->currentMessage();
        EXPECT_TRUE(esito.startsWith(
            QStringLiteral("Inserimento terminato: %1 record inseriti. ").arg(ContaRecord(id)) +
            c.avviso))
            << c.nome << ": " << esito.toStdString();
        ASSERT_TRUE(script->last("msgbox")) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Prompt, esito) << c.nome;
        if (!c.aggiunta.isEmpty()) {
            EXPECT_EQ(ContaRecord(id), c.allApertura) << c.nome;
            continue;
        }
        // What was read before the cut is kept, up to its last whole line.
        const qint32 n = ContaRecord(id);
        EXPECT_GT(n, 0) << c.nome;
        EXPECT_LT(n, c.allApertura) << c.nome;
        // Record n was made from line n of the data, so its last column must read "autore n" in
        // full. This shows that the last record kept was not cut short.
        EXPECT_EQ(conta("select count(*) from valori, campi where valori.id_campo = campi.id and "
                        "campi.id_collezione = ? and numerorecord = ? and valore = ?",
                        {id, n, QStringLiteral("autore %1").arg(n)}),
                  1)
            << c.nome;
    }
}

// Opening a FIFO to read normally waits for a writer, and there is none here, so an import that
// opened the path before checking its kind would hang the test instead of failing it.
TEST_F(Profilo, FifosAndFoldersAreRefusedWithoutWaitingOnThem) {
    const QString fifo = percorso("tubo.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cartella = percorso("cartella.dat");
    QDir().mkpath(cartella);
    Form1 m;
    for (const QString& p : {fifo, cartella}) {
        // The delimited import.
        script->shown.clear();
        modali.risposte.clear();
        modali.mostrati = 0;
        modali.risposte.push_back([](QDialog& d) {
            dynamic_cast<frmImportaExt1&>(d).OKButton->click();
            return d.result();
        });
        script->inputAnswers.push_back(QStringLiteral("Tubo"));
        script->inputAnswers.push_back(QString());
        ImportaFileTesto(m, p);
        ASSERT_TRUE(script->last("msgbox")) << p.toStdString();
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains("non è un file regolare"));
        // The main-program profile import.
        script->shown.clear();
        modali.risposte.clear();
        modali.mostrati = 0;
        // No dialog answer is queued for this call: the refusal must come before any password or
        // table is asked for.
        ImportaDaDatabaseVelmora(m, p);
        ASSERT_TRUE(script->last("msgbox")) << p.toStdString();
        EXPECT_TRUE(script->last("msgbox")->Prompt.contains("non è un file regolare"));
        // A template.
        const CreazioneDaModello esito = CreaCollezioneDaModello(p, {});
        // The template function shows no box of its own here; the reason is read from the result
        // it returns.
        EXPECT_TRUE(esito.errore.contains("non è un file regolare")) << p.toStdString();
    }
    EXPECT_TRUE(ElencoCollezioni().empty());
}

TEST_F(Profilo, DoubleValuesAreStoredWithoutGroupingAndFoundByAValueSearch) {
    // Italian uses a comma for decimals and a point for thousands, so grouping would turn the
    // first value into 1.234.567,891. The expected text has the comma and no points.
    QLocale::setDefault(QLocale("it_IT"));
    const QString p = percorso("monete.dat");
    ASSERT_TRUE(CreaDatabaseUtente(p, ""));
    {
        dao::Database db = ApriDatabaseUtente(p, "");
        CreaTabellaCollezione(db, colMonete, "Monete");
        auto rs = db.OpenRecordset("Monete");
        for (double v : {1234567.891, 0.5, 1e-7, 2.0}) {
            rs->AddNew();
            rs->Fields("valore_legale") = v;
            rs->Update();
        }
    }
    // The block above ends the life of the first database object, so the profile is no longer held
    // by it when it is opened here for import.
    dao::Database db = ApriProfiloDaImportare(p, "");
    const Collezione c = ImportaTabellaVelmora(db, "Monete", [](const QString&) {});
    ASSERT_GT(c.id, 0);
    const qint32 campo = IdCampoPerNome(c.id, "valore_legale");
    const char* attesi[] = {"1234567,891", "0,5", "1E-07", "2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ValoriRecord(c.id, i + 1).value(campo), attesi[i]) << i;
    // The search takes the number as a user would type it and must find record 1; a value stored
    // with grouping points would not match this text.
    const auto trovati = CercaValori(campo, "1234567,891", true);
    ASSERT_EQ(trovati.size(), 1u);
    EXPECT_EQ(trovati[0].record, 1);
    // The default locale belongs to the whole process, so it is set back for the tests that run
    // afterwards.
    QLocale::setDefault(QLocale::c());
}
