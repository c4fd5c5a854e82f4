// Saving the page on show: deferred through the record bar, immediate from the choice
// controls, and the conversions of what the user typed.

#include "core/impostazioni.h"
#include "entry/conversioni.h"
#include "entry/modifica.h"
#include "entry/nuovorecord.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dialogs.h"
#include "profilo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace {

// A null value writes nothing, so the second entry of modi runs with the setting as SetUp leaves
// it.
void modalita(const char* valore) {
    if (valore)
        ScriviImpostazione(SezioneUtente(), QStringLiteral("SaveAlways"),
                           QString::fromUtf8(valore));
}

// The four ways the setting can stand, and whether each means immediate saving.
const struct {
    // Deferral is what an unset value means, and a written one needs "no" in lower case: "No" with
    // a capital is expected to save at once, just like "yes".
    const char* valore;
    bool immediato;
} modi[] = {{"no", false}, {nullptr, false}, {"No", true}, {"yes", true}};

} // namespace

// Adds apri, which puts a page on show over chosen rows, and corrente, which reads back the record
// that page stands on.
class Salvataggio : public Profilo {
protected:
    // A collection holding the given rows, shown on its page.
    void apri(int indice, const std::vector<Riga>& righe) {
        // Creates the table, so call it once per collection and profile. With an empty righe the
        // page still gets a record, because showing it adds a first one when the table has none;
        // the tests that pass {} rely on this.
        crea(indice);
        for (const Riga& r : righe)
            aggiungi(indice, r);
        f().setTabVisible(indice, true);
        f().setTab(indice);
    }
    // The id comes from the live recordset but the values from a fresh query, so a test sees what
    // was stored rather than an edit still pending. The recordset must be open and on a record.
    QVariantMap corrente(int indice) {
        return riga(indice, RecordsetCollezione(indice)->Fields("id").Value().toInt());
    }
};

// Types one text per case into a box, saves the page and checks the stored column. The cases pin
// the conversions: a comma ends a number ("12,50" gives 12), halves round to the even neighbour
// ("10.5" gives 10, "11.5" gives 12), blanks inside a number are skipped (" 1 9 " gives 19),
// trailing letters are dropped, and texts keep their outer blanks. A date that is empty or
// impossible, such as 31/02/2003, becomes today.
TEST_F(Salvataggio, TypedTextsReachTheirColumnsInTheStoredForms) {
    const struct {
        int indice;
        int casella;
        const char* testo;
        const char* colonna;
        QVariant atteso;
    } casi[] = {
        {colFumetti, 8, "12,50", "prezzo_acquisto", 12.0},
        {colFumetti, 8, "12.50", "prezzo_acquisto", 12.5},
        {colFumetti, 9, "1.5E3", "prezzo_mercato", 1500.0},
        {colFumetti, 11, "10.5", "pagine", 10},
        {colFumetti, 11, "11.5", "pagine", 12},
        {colFumetti, 4, "", "numero", 0.0},
        {colSchedeTelefoniche, 0, "", "tiratura", 0},
        {colSchedeTelefoniche, 0, "800 copie", "tiratura", 800},
        {colMonete, 3, "abc", "anno", 0},
        {colMonete, 3, "12abc", "anno", 12},
        {colMonete, 3, " 1 9 ", "anno", 19},
        {colMonete, 1, "2.5", "valore_legale", 2.5},
        {colMonete, 0, "  Italia  ", "paese", "  Italia  "},
        {colRubrica, 2, "255", "anni", 255},
        {colCartoline, 1, "01/03/2003", "data", QDateTime(QDate(2003, 3, 1), QTime(0, 0))},
        {colCartoline, 1, "", "data", Oggi()},
        {colCartoline, 1, "31/02/2003", "data", Oggi()},
        {colFumetti, 3, "15/07/1999 10:30", "data", QDateTime(QDate(1999, 7, 15), QTime(10, 30))},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        // Cases of one collection share its table and record, so the first of them creates it and
        // the later ones overwrite boxes of the same record.
        if (!DatabaseCorrente.TableExists(NomeCollezione(c.indice)))
            apri(c.indice, {});
        f().setTab(c.indice);
        f().Casella(c.indice, c.casella)->setText(QString::fromUtf8(c.testo));
        ASSERT_TRUE(f().SalvaRecord(c.indice));
        const QVariant v = corrente(c.indice).value(c.colonna);
        // The type of the expected value picks the comparison: doubles within rounding error,
        // dates as date and time, and the rest as text, so that 12 matches whatever integer type
        // the column returns.
        if (c.atteso.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.atteso.toDouble());
        else if (c.atteso.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(v.toDateTime(), c.atteso.toDateTime());
        else
            EXPECT_EQ(v.toString(), c.atteso.toString());
    }
}

TEST_F(Salvataggio, ChoicesAndFallbacksOfThePages) {
    apri(colCanzoni, {{{"supporto", "CD"}, {"genere", 2}}});
    apri(colFilm, {{{"supporto", "VHS"}}});
    apri(colVideoGiochi, {{{"supporto", "PSX"}}});
    // The medium taken away: songs store vinyl, films DVD, video games PC.
    for (auto* g : {&f().Option2, &f().Option5, &f().Option6})
        for (QRadioButton* b : *g)
            frmInserimento::ImpostaOpzione(b, false);
    for (int i : {colCanzoni, colFilm, colVideoGiochi})
        ASSERT_TRUE(f().SalvaRecord(i));
    EXPECT_EQ(corrente(colCanzoni).value("supporto").toString(), "VI");
    EXPECT_EQ(corrente(colCanzoni).value("genere").toInt(), 2);
    EXPECT_EQ(corrente(colFilm).value("supporto").toString(), "DVD");
    EXPECT_EQ(corrente(colVideoGiochi).value("supporto").toString(), "PC");

    apri(colFrancobolli, {{{"timbrato", false}, {"integro", true}}});
    f().CheckBolli->setCheckState(Qt::Checked);
    // The page's save stores a grayed box as false, unlike the immediate write, which the
    // saving-mode test expects to store true.
    f().CheckBolli2->setCheckState(Qt::PartiallyChecked);
    apri(colRubrica, {{{"male", true}}});
    // Button 0 of these two groups stands for true and button 1 for false, so choosing
    // OptionSex[1] clears its column and OptionFumetto[0] sets its own.
    f().OptionSex[1]->setChecked(true);
    apri(colFumetti, {{{"edizione_originale", false}}});
    f().OptionFumetto[0]->setChecked(true);
    for (int i : {colFrancobolli, colRubrica, colFumetti})
        ASSERT_TRUE(f().SalvaRecord(i));
    EXPECT_EQ(corrente(colFrancobolli).value("timbrato").toBool(), true);
    EXPECT_EQ(corrente(colFrancobolli).value("integro").toBool(), false);
    EXPECT_EQ(corrente(colRubrica).value("male").toBool(), false);
    EXPECT_EQ(corrente(colFumetti).value("edizione_originale").toBool(), true);

    // Page 0 and a collection without records save nothing and stop nothing.
    EXPECT_TRUE(f().SalvaRecord(0));
    // crea is used instead of apri because showing the page would add a first record, and this
    // step needs a table that stays empty.
    crea(colLibri);
    EXPECT_TRUE(f().SalvaRecord(colLibri));
    EXPECT_TRUE(ids(colLibri).empty());
}

TEST_F(Salvataggio, AnUnchangedPageSavesBackTheSameRecord) {
    // Under an Italian locale too, a decimal shown and saved keeps its fraction.
    for (int i = 1; i <= NumeroCollezioni; ++i) {
        SCOPED_TRACE(NomeCollezione(i).toStdString());
        crea(i);
        Riga r;
        for (const ValoreColonna& v : ValoriPredefiniti(i))
            r.push_back({v.colonna, v.valore});
        // The defaults are replaced by values that a round trip through text could damage: a
        // fraction, a date with seconds, and a note with outer blanks and CR LF line ends. The
        // date is assigned by column name after the test on the type, so it holds whatever the
        // default was.
        for (auto& [colonna, valore] : r) {
            if (valore.typeId() == QMetaType::Double)
                valore = 2.5;
            if (colonna == "data" || colonna == "scadenza")
                valore = QDateTime(QDate(1998, 12, 31), QTime(8, 15, 30));
            if (colonna == "note")
                valore = QStringLiteral(" due\r\nrighe ");
        }
        const int id = aggiungi(i, r);
        const QVariantMap prima = riga(i, id);
        f().setTabVisible(i, true);
        f().setTab(i);
        ASSERT_TRUE(f().SalvaRecord(i));
        const QVariantMap dopo = riga(i, id);
        for (auto it = prima.begin(); it != prima.end(); ++it)
            EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
    }
    // The box shows a dot although the Italian locale writes a comma; a comma would end the number
    // at the next save and turn 2.5 into 2.
    EXPECT_EQ(f().txtMonete[1]->Text(), "2.5");
}

// A value the column cannot take must fail the whole save: no column is written, the edit is
// cancelled, the typed text stays in the boxes and the move asked for does not happen.
TEST_F(Salvataggio, ARefusedSaveKeepsTheRecordTellsTheFieldAndDoesNotMove) {
    dialogs::ScriptGuard script;
    apri(colFumetti, {{{"titolo", "Uno"}}, {{"titolo", "Due"}}});
    const QVariantMap prima = corrente(colFumetti);
    // Box 0 holds an acceptable change that must be given up together with the refused titolo,
    // which the comparison with prima proves.
    f().txtFumetti[0]->setText("Cambiato");
    f().txtFumetti[1]->setText(QString(300, QLatin1Char('x'))); // the column holds 255
    stato.clear();
    f().cmdNextRecord_Click();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("\"titolo\""));
    EXPECT_EQ(corrente(colFumetti), prima);
    // Positions count from 0, so this is still the first record; with the edit mode back to none,
    // nothing half-written waits for a later Update.
    EXPECT_EQ(RecordsetCollezione(colFumetti)->AbsolutePosition(), 0);
    EXPECT_EQ(RecordsetCollezione(colFumetti)->EditMode(), dao::dbEditNone);
    EXPECT_EQ(f().txtFumetti[0]->Text(), "Cambiato");
    EXPECT_TRUE(stato.empty());
    // A new record saves the page first, so it meets the same refusal: a second message appears
    // and no third row is added.
    f().cmdNewRecord_Click();
    EXPECT_EQ(ids(colFumetti).size(), 2u);
    EXPECT_EQ(script->count("msgbox"), 2);

    // Numbers beyond a column's range are refused the same way. Each page left with its
    // refused edit asks first, and the edit is dropped.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbOK, dialogs::vbNo, dialogs::vbOK,
                          dialogs::vbNo};
    // Opening this page leaves the comics page and uses the first vbNo. The other answers follow
    // in step: vbOK for the refused anno, vbNo on leaving the stamps, vbOK for the refused anni,
    // and the last vbNo on going back to the comics.
    apri(colFrancobolli, {{{"anno", 1900}}});
    f().txtBolli[1]->setText("99999");
    EXPECT_FALSE(f().SalvaRecord(colFrancobolli));
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("\"anno\""));
    EXPECT_EQ(corrente(colFrancobolli).value("anno").toInt(), 1900);
    apri(colRubrica, {{{"anni", 40}}});
    // The conversion test stores 255 in this column, so 300 is a readable number that just does
    // not fit.
    f().txtRubrica[2]->setText("300");
    f().cmdFine_Click();
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("\"anni\""));
    EXPECT_EQ(corrente(colRubrica).value("anni").toInt(), 40);

    // Once corrected, the same move saves and goes on.
    f().setTab(colFumetti);
    f().txtFumetti[1]->setText("Corto");
    f().cmdNextRecord_Click();
    EXPECT_EQ(riga(colFumetti, prima.value("id").toInt()).value("titolo").toString(), "Corto");
    EXPECT_EQ(f().txtFumetti[1]->Text(), "Due");
}

TEST_F(Salvataggio, AFilmTableWithoutSomeColumnsStillSavesTheOthers) {
    // The table is built by hand from the schema, less two columns, so the page meets a database
    // narrower than its controls.
    dao::TableDef td = DatabaseCorrente.CreateTableDef(QStringLiteral("Film"));
    for (const dao::FieldDef& c : SchemaCollezione(colFilm))
        if (c.Name != QLatin1String("nazione") && c.Name != QLatin1String("b/n"))
            td.Append(c);
    DatabaseCorrente.AppendTableDef(td);
    aggiungi(colFilm, {{"titolo", "Vecchio"}});
    f().setTab(colFilm);
    f().txtFilm[0]->setText("Titolo");
    f().txtFilm[8]->setText("Nota");
    f().OptionGenereFilm[9]->setChecked(true);
    // This box has no column to go to here; ticking it must neither fail the save nor keep the
    // other columns from being written.
    f().CheckBiancoNero->setCheckState(Qt::Checked);
    ASSERT_TRUE(f().SalvaRecord(colFilm));
    const QVariantMap r = corrente(colFilm);
    EXPECT_EQ(r.value("titolo").toString(), "Titolo");
    EXPECT_EQ(r.value("note").toString(), "Nota");
    EXPECT_EQ(r.value("genere").toInt(), 9);
    // A new record needs "nazione": none is added, and the error is the caller's.
    EXPECT_THROW(NuovoRecord(colFilm), dao::DaoError);
    EXPECT_EQ(ids(colFilm).size(), 1u);
    // The failed addition must leave no AddNew pending, or a later Update could store a
    // half-filled row.
    EXPECT_EQ(RecordsetCollezione(colFilm)->EditMode(), dao::dbEditNone);
}

TEST_F(Salvataggio, SavingModeDecidesWhetherChoicesAreWrittenAtOnce) {
    for (const auto& m : modi) {
        SCOPED_TRACE(m.valore ? m.valore : "(unset)");
        // The framework has already run SetUp and will run TearDown at the end, so tearing down
        // first and setting up again keeps the pair balanced and gives each mode a new profile.
        TearDown();
        SetUp();
        modalita(m.valore);
        apri(colFilm, {{{"titolo", "F"},
                        {"supporto", "VHS"},
                        {"genere", 1},
                        {"giudizio", 5},
                        {"riscrivibile", false},
                        {"b/n", false}}});
        apri(colFrancobolli, {{{"integro", false}, {"timbrato", false}}});
        apri(colRubrica, {{{"male", true}}});
        apri(colFumetti, {{{"edizione_originale", true}}});
        apri(colLibri, {{{"giudizio", 4}}});
        apri(colCanzoni, {{{"supporto", "MP"}, {"filemp3", "/m/a.mp3"}}});

        // A display never changes what reads back unchanged.
        const QVariantMap filmPrima = riga(colFilm, ids(colFilm)[0]);
        f().setTab(colFilm);
        EXPECT_EQ(riga(colFilm, ids(colFilm)[0]), filmPrima);

        // The film page is on show, yet controls of other pages are worked too: a choice must
        // write to its own collection's record, not to the one in front.
        f().CheckBolli2->setCheckState(Qt::Checked);
        f().CheckBolli->setCheckState(Qt::PartiallyChecked); // grayed counts as ticked
        f().CheckBiancoNero->setCheckState(Qt::Checked);
        f().CheckFilm->setCheckState(Qt::Checked);
        f().Option5[1]->setChecked(true);
        f().OptionGenereFilm[10]->setChecked(true);
        f().SliderFilm->setValue(0);
        f().OptionSex[1]->setChecked(true);
        f().OptionFumetto[1]->setChecked(true);
        f().SliderLibri->setValue(9);
        EXPECT_EQ(f().lblGiudizioFilm->text(), "0");
        EXPECT_EQ(f().lblGiudizioLibri->text(), "9");

        const QVariantMap film = riga(colFilm, ids(colFilm)[0]);
        const QVariantMap bollo = riga(colFrancobolli, ids(colFrancobolli)[0]);
        // This flag doubles as the expected value: columns that started false must now equal it,
        // while male and edizione_originale started true and were switched off, so they must equal
        // its opposite.
        const bool s = m.immediato;
        EXPECT_EQ(bollo.value("integro").toBool(), s);
        EXPECT_EQ(bollo.value("timbrato").toBool(), s);
        EXPECT_EQ(film.value("b/n").toBool(), s);
        EXPECT_EQ(film.value("riscrivibile").toBool(), s);
        EXPECT_EQ(film.value("supporto").toString(), s ? "DVD" : "VHS");
        EXPECT_EQ(film.value("genere").toInt(), s ? 10 : 1);
        EXPECT_EQ(film.value("giudizio").toInt(), s ? 0 : 5);
        EXPECT_EQ(riga(colRubrica, ids(colRubrica)[0]).value("male").toBool(), !s);
        EXPECT_EQ(riga(colFumetti, ids(colFumetti)[0]).value("edizione_originale").toBool(), !s);
        EXPECT_EQ(riga(colLibri, ids(colLibri)[0]).value("giudizio").toInt(), s ? 9 : 4);

        // Songs: only an MP3 keeps its file and shows the file's controls.
        f().setTab(colCanzoni);
        // The window has not been shown, so isVisible would be false for everything in it;
        // isVisibleTo asks whether the frame would appear if the page did.
        EXPECT_TRUE(f().Frame3->isVisibleTo(f().STAB->widget(colCanzoni)));
        // Choosing CD in immediate mode also empties filemp3 and hides the frame. Deferred, the
        // row still says MP, so the file and the frame stay as they were.
        f().Option2[1]->setChecked(true);
        QVariantMap canzone = riga(colCanzoni, ids(colCanzoni)[0]);
        EXPECT_EQ(canzone.value("supporto").toString(), s ? "CD" : "MP");
        EXPECT_EQ(canzone.value("filemp3").toString(), s ? "" : "/m/a.mp3");
        EXPECT_EQ(f().Frame3->isVisibleTo(f().STAB->widget(colCanzoni)), !s);
        EXPECT_EQ(f().txtCanzoni[6]->Text(), "/m/a.mp3");
        f().Option2[3]->setChecked(true);
        EXPECT_EQ(riga(colCanzoni, ids(colCanzoni)[0]).value("supporto").toString(),
                  s ? "VI" : "MP");
        f().Option2[0]->setChecked(true);
        // Going back to MP restores the medium and the frame but not the file: in immediate mode
        // the column stays empty, because a choice does not write the text still standing in the
        // box.
        canzone = riga(colCanzoni, ids(colCanzoni)[0]);
        EXPECT_EQ(canzone.value("supporto").toString(), "MP");
        EXPECT_EQ(canzone.value("filemp3").toString(), s ? "" : "/m/a.mp3");
        EXPECT_TRUE(f().Frame3->isVisibleTo(f().STAB->widget(colCanzoni)));
    }
}

// For each mode, edits a title, makes a move and reads the row that was left. Deferred moves store
// the edit first; in immediate mode the bar does not save the boxes, so the stored title stays as
// it was.
TEST_F(Salvataggio, NavigationSavesFirstOnlyWhenDeferredAlsoAtTheEnds) {
    for (const auto& m : modi) {
        SCOPED_TRACE(m.valore ? m.valore : "(unset)");
        TearDown();
        SetUp();
        modalita(m.valore);
        apri(colLibri, {{{"titolo", "A"}}, {{"titolo", "B"}}, {{"titolo", "C"}}});
        const std::vector<int> id = ids(colLibri);
        const auto titolo = [&](int n) {
            return riga(colLibri, id[static_cast<size_t>(n)]).value("titolo").toString();
        };

        // Blank titles: a box writes them only through the page's save, never at once.
        f().txtLibri[0]->setText(" ");
        f().cmdPrevRecord_Click(); // at the first: saves (deferred) and stays
        EXPECT_EQ(titolo(0), m.immediato ? "A" : " ");
        EXPECT_EQ(f().txtLibri[0]->Text(), " ");
        EXPECT_EQ(f().txtRecord->text(), "1");
        f().cmdFine_Click();
        EXPECT_EQ(f().txtLibri[0]->Text(), "C");
        f().txtLibri[0]->setText("  ");
        stato.clear();
        f().cmdNextRecord_Click(); // at the last: saves (deferred) and redisplays nothing
        EXPECT_EQ(titolo(2), m.immediato ? "C" : "  ");
        EXPECT_TRUE(stato.empty());
        EXPECT_EQ(RecordsetCollezione(colLibri)->AbsolutePosition(), 2);
        f().txtLibri[0]->setText("   ");
        f().cmdInizio_Click();
        EXPECT_EQ(titolo(2), m.immediato ? "C" : "   ");
        EXPECT_EQ(stato[1], "Record 1 di 3");
        f().cmdNextRecord_Click();
        f().txtLibri[0]->setText("    ");
        f().cmdPrevRecord_Click();
        EXPECT_EQ(titolo(1), m.immediato ? "B" : "    ");
        EXPECT_EQ(f().txtRecord->text(), "1");

        // New: saves the record on show first, then shows the defaults with the focus in box 0.
        f().show();
        f().txtLibri[0]->setText("     ");
        f().cmdNewRecord_Click();
        // The first record was on show, so it is the one saved; the new one goes to the end, as 4
        // of 4.
        EXPECT_EQ(titolo(0), m.immediato ? "A" : "     ");
        EXPECT_EQ(f().txtLibri[0]->Text(), "Nuovo Libro");
        EXPECT_EQ(stato[1], "Record 4 di 4");
        EXPECT_EQ(f().focusWidget(), f().txtLibri[0]->widget());
    }
}

TEST_F(Salvataggio, DeleteRepositionsAndKeepsAtLeastOneRecord) {
    dialogs::ScriptGuard script;
    apri(colMonete, {{{"paese", "1"}}, {{"paese", "2"}}, {{"paese", "3"}}});
    const std::vector<int> id = ids(colMonete);

    // One answer for each of the four deletes: the first is declined and leaves three rows, the
    // others go through. The final count of four boxes shows that no further question was asked.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbYes, dialogs::vbYes, dialogs::vbYes};
    f().cmdDelRecord_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Sicuro di voler cancellare il Record corrente?");
    EXPECT_EQ(script->last("msgbox")->Title, "Attenzione...");
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbYesNo + dialogs::vbQuestion);
    EXPECT_EQ(ids(colMonete).size(), 3u);

    f().cmdNextRecord_Click();
    // This edit belongs to the record about to be deleted, so it goes with it and raises no
    // question of its own.
    f().txtMonete[0]->setText("non salvato");
    f().cmdDelRecord_Click(); // the middle one: the next one is shown
    EXPECT_EQ(ids(colMonete), (std::vector<int>{id[0], id[2]}));
    EXPECT_EQ(f().txtMonete[0]->Text(), "3");
    EXPECT_EQ(stato[1], "Record 2 di 2");
    f().cmdDelRecord_Click(); // the last one: the one before is shown
    EXPECT_EQ(f().txtMonete[0]->Text(), "1");
    EXPECT_EQ(stato[1], "Record 1 di 1");
    f().cmdDelRecord_Click(); // the only one: a fresh record takes its place
    ASSERT_EQ(ids(colMonete).size(), 1u);
    // A different id tells that the old row is gone and a new one was added, not that the old one
    // was reset to its defaults.
    EXPECT_NE(ids(colMonete)[0], id[0]);
    EXPECT_EQ(f().txtMonete[0]->Text(), "Nuovo Paese Emittente");
    EXPECT_EQ(riga(colMonete, ids(colMonete)[0]).value("paese").toString(),
              "Nuovo Paese Emittente");
    EXPECT_EQ(script->count("msgbox"), 4);
}

TEST_F(Salvataggio, ARefusedDeleteIsReportedAndTheRecordStays) {
    dialogs::ScriptGuard script;
    apri(colLibri, {{{"titolo", "Resta"}}, {{"titolo", "Altro"}}});
    // SQLite runs this trigger before the row is removed and aborts the statement, which makes the
    // database itself refuse a delete the user has confirmed.
    DatabaseCorrente.Execute(QStringLiteral("CREATE TRIGGER blocca BEFORE DELETE ON \"Libri\" "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END"));
    stato.clear();
    script->msgAnswers = {dialogs::vbYes};
    f().cmdDelRecord_Click();
    ASSERT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
    EXPECT_EQ(ids(colLibri).size(), 2u);
    EXPECT_EQ(f().txtLibri[0]->Text(), "Resta");
    // The recordset must still stand on the record, so that later edits and moves start from the
    // one on screen.
    EXPECT_EQ(RecordsetCollezione(colLibri)->Fields("titolo").Value().toString(), "Resta");
    EXPECT_TRUE(stato.empty());
}

TEST_F(Salvataggio, KinderTicksNamesAndRenames) {
    dialogs::ScriptGuard script;
    // Both modes run in one profile with the window kept loaded, so the second pass also shows
    // that a changed setting takes effect without reopening it. The first pass creates the table,
    // and the end of the loop puts its values back.
    for (const bool immediato : {true, false}) {
        SCOPED_TRACE(immediato ? "immediate" : "deferred");
        modalita(immediato ? "yes" : "no");
        if (!DatabaseCorrente.TableExists("Ovini Kinder"))
            apri(colOviniKinder, {}); // a first record with Personaggio 1..10
        const auto stored = [&] { return corrente(colOviniKinder); };
        f().show();
        QListWidget* l = f().ListKinder;
        ASSERT_EQ(l->count(), 10);

        // A tick writes the ticks only.
        {
            // With the list's signals blocked the text changes on screen without the list's
            // handlers running, leaving a name that differs from the stored one. A later write of
            // the names then gives itself away.
            const QSignalBlocker b(l);
            l->item(0)->setText("solo a schermo");
        }
        // Row 2 belongs to column 3, since rows count from 0 and the columns from 1. The name left
        // on screen must not be written along with the tick.
        l->item(2)->setCheckState(Qt::Checked);
        EXPECT_EQ(stored().value("posseduto_personaggio_3").toBool(), immediato);
        EXPECT_EQ(stored().value("nome_personaggio_1").toString(), "Personaggio 1");
        // A click writes names and ticks.
        l->setCurrentRow(9);
        EXPECT_EQ(stored().value("nome_personaggio_1").toString(),
                  immediato ? "solo a schermo" : "Personaggio 1");

        // Rename by the right button acts on the selected item, wherever the pointer is.
        l->setCurrentRow(4);
        l->item(4)->setCheckState(Qt::Checked);
        script->inputAnswers.push_back(QStringLiteral("  Nuovo 5  "));
        // The pointer is on row 1 while row 4 is selected. Row 4 must take the new name, trimmed
        // of its outer blanks, and keep its tick, and row 1 must keep its name.
        QTest::mouseClick(l->viewport(), Qt::RightButton, {},
                          l->visualItemRect(l->item(1)).center());
        EXPECT_EQ(script->last("input")->Prompt, "Digita il nome del Personaggio:");
        EXPECT_EQ(script->last("input")->Title, "Rinomina...");
        EXPECT_EQ(l->item(4)->text(), "Nuovo 5");
        EXPECT_EQ(l->item(4)->checkState(), Qt::Checked);
        EXPECT_EQ(l->item(1)->text(), "Personaggio 2");
        EXPECT_EQ(stored().value("nome_personaggio_5").toString(),
                  immediato ? "Nuovo 5" : "Personaggio 5");

        // An empty answer or a cancel changes nothing; a left click asks nothing.
        const int chieste = script->count("input");
        // Blanks trim to nothing and nullopt is a cancelled box; each of the two clicks below uses
        // up one of them.
        script->inputAnswers.push_back(QStringLiteral("   "));
        script->inputAnswers.push_back(std::nullopt);
        f().cmdKinder_Click();
        f().cmdKinder_Click();
        // This left click also selects the tenth row, which the rename after it depends on.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->item(9)).center());
        EXPECT_EQ(script->count("input"), chieste + 2);
        EXPECT_EQ(l->item(4)->text(), "Nuovo 5");

        // The tenth item maps to the columns ending in 10.
        script->inputAnswers.push_back(QStringLiteral("Decimo"));
        f().cmdKinder_Click();
        EXPECT_EQ(stored().value("nome_personaggio_10").toString(),
                  immediato ? "Decimo" : "Personaggio 10");
        // In deferred mode this is what finally carries the renames and ticks into the table;
        // after it both modes must hold the same values.
        ASSERT_TRUE(f().SalvaRecord(colOviniKinder));
        EXPECT_EQ(stored().value("nome_personaggio_10").toString(), "Decimo");
        EXPECT_EQ(stored().value("nome_personaggio_5").toString(), "Nuovo 5");
        EXPECT_EQ(stored().value("posseduto_personaggio_5").toBool(), true);
        EXPECT_EQ(stored().value("posseduto_personaggio_1").toBool(), false);

        // With nothing selected nothing is asked.
        VisualizzaRecord(colOviniKinder);
        const int prima = script->count("input");
        f().cmdKinder_Click();
        EXPECT_EQ(script->count("input"), prima);
        // The row gets its first names and ticks back so that the next pass starts from the same
        // state. The statement goes past the recordset, so the record must be displayed again to
        // bring the list up to date.
        DatabaseCorrente.Execute(
            "UPDATE \"Ovini Kinder\" SET nome_personaggio_1 = 'Personaggio 1', "
            "nome_personaggio_5 = 'Personaggio 5', "
            "nome_personaggio_10 = 'Personaggio 10', "
            "posseduto_personaggio_3 = 0, posseduto_personaggio_5 = 0");
        VisualizzaRecord(colOviniKinder);
    }
}

// No mode is set, so saving is deferred and the moves go through the page's save. That save must
// skip boxes the user has not touched: the first comic has a Null date, and an empty date box
// written back would become today.
TEST_F(Salvataggio, BrowsingInDeferredModeLeavesUntouchedValuesAsStored) {
    // Nulls and values whose display differs from their stored form.
    apri(colFumetti, {{{"titolo", "Primo"},
                       {"data", QVariant()},
                       {"numero", QVariant()},
                       {"note", "nota"},
                       {"edizione_originale", true}},
                      {{"titolo", "Secondo"},
                       {"numero", 2.5},
                       {"pagine", QVariant()},
                       {"edizione_originale", true}}});
    const QVariantMap prima[] = {riga(colFumetti, 1), riga(colFumetti, 2)};
    f().cmdInizio_Click();
    f().cmdNextRecord_Click();
    f().cmdPrevRecord_Click();
    f().cmdNextRecord_Click();
    for (int id : {1, 2}) {
        const QVariantMap dopo = riga(colFumetti, id);
        for (auto it = prima[id - 1].begin(); it != prima[id - 1].end(); ++it)
            EXPECT_EQ(dopo.value(it.key()), it.value()) << id << " " << it.key().toStdString();
    }
    // Edits still go in, and a cleared date still becomes today.
    f().Casella(colFumetti, 1)->setText(QStringLiteral("Secondo bis"));
    f().Casella(colFumetti, 3)->setText(QStringLiteral("01/02/2003"));
    f().cmdPrevRecord_Click();
    EXPECT_EQ(riga(colFumetti, 2).value("titolo").toString(), "Secondo bis");
    f().cmdNextRecord_Click();
    // Emptying the box counts as an edit, unlike a box that was empty from the start, so the date
    // rule applies and today is stored.
    f().Casella(colFumetti, 3)->setText(QString());
    f().cmdPrevRecord_Click();
    EXPECT_EQ(riga(colFumetti, 2).value("data").toDateTime(), Oggi());
}

TEST_F(Salvataggio, BrowsingNeverChangesAStoredValueInEitherMode) {
    const QVariant Null;
    // A neighbour whose every choice is set, so nothing of it may spill into the record
    // under test, which holds Nulls and values no control can show as they are.
    const struct {
        // vicino is stored on both sides of provato. Columns left out of either stay Null, so an
        // empty provato, as for the coin, is a record of Nulls apart from its id.
        const char* nome;
        int indice;
        Riga vicino;
        // Some values test that codes match exactly: lower-case "cd" is not the CD choice, so its
        // filemp3 must survive, and a giudizio of 15 must not come back as whatever the slider can
        // show.
        Riga provato;
    } casi[] = {
        {"song Nulls",
         colCanzoni,
         {{"supporto", "MP"}, {"filemp3", "/m/a.mp3"}, {"genere", 3}, {"giudizio", 5}},
         {{"supporto", Null}, {"genere", Null}, {"giudizio", Null}}},
        {"song out of range",
         colCanzoni,
         {{"supporto", "CD"}, {"genere", 3}, {"giudizio", 5}},
         {{"supporto", "LP"}, {"genere", 8}, {"giudizio", 15}}},
        {"song lower-case medium keeps its file",
         colCanzoni,
         {{"supporto", "MP"}, {"genere", 0}, {"giudizio", 0}},
         {{"supporto", "cd"}, {"filemp3", "/m/b.mp3"}, {"genere", 200}, {"giudizio", -1}}},
        {"film Nulls",
         colFilm,
         {{"supporto", "VHS"},
          {"genere", 4},
          {"giudizio", 6},
          {"riscrivibile", true},
          {"b/n", true}},
         {{"supporto", Null},
          {"genere", Null},
          {"giudizio", Null},
          {"riscrivibile", Null},
          {"b/n", Null}}},
        {"film out of range",
         colFilm,
         {{"supporto", "VHS"}, {"genere", 4}, {"giudizio", 6}},
         {{"supporto", "BR"}, {"genere", 11}, {"giudizio", 15}, {"riscrivibile", 7}}},
        {"video game Nulls",
         colVideoGiochi,
         {{"supporto", "PSX"}, {"genere", 2}, {"giudizio", 4}},
         {{"supporto", Null}, {"genere", Null}, {"giudizio", Null}}},
        {"video game out of range",
         colVideoGiochi,
         {{"supporto", "PSX"}, {"genere", 2}, {"giudizio", 4}},
         {{"supporto", ""}, {"genere", 7}, {"giudizio", -1}}},
        {"postcard", colCartoline, {{"visita_di_persona", true}}, {{"visita_di_persona", Null}}},
        {"coin", colMonete, {{"paese", "Italia"}, {"anno", 1861}}, {}},
        {"stamp",
         colFrancobolli,
         {{"timbrato", true}, {"integro", true}},
         {{"timbrato", Null}, {"integro", Null}}},
        {"phone card",
         colSchedeTelefoniche,
         {{"solo_collezione", true}},
         {{"solo_collezione", Null}}},
        {"address", colRubrica, {{"male", true}}, {{"male", Null}}},
        {"Kinder",
         colOviniKinder,
         {{"nome_personaggio_1", "Uno"},
          {"posseduto_personaggio_1", true},
          {"posseduto_personaggio_10", true}},
         {{"nome_personaggio_1", Null}, {"posseduto_personaggio_1", Null}}},
        {"book Null", colLibri, {{"giudizio", 7}}, {{"giudizio", Null}}},
        {"book out of range", colLibri, {{"giudizio", 7}}, {{"giudizio", 15}}},
        {"picture",
         colImmagini,
         {{"titolo", "Foto"}, {"data", QDateTime(QDate(2001, 2, 3), QTime())}},
         {}},
        {"comic", colFumetti, {{"edizione_originale", true}}, {{"edizione_originale", Null}}},
    };
    for (const bool immediato : {false, true}) {
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + (immediato ? ", immediate" : ", deferred"));
            TearDown();
            SetUp();
            modalita(immediato ? "yes" : "no");
            crea(c.indice);
            // The braces evaluate their entries from left to right, so the rows are stored in this
            // order and the record under test ends up between its two neighbours.
            const std::vector<int> id = {aggiungi(c.indice, c.vicino),
                                         aggiungi(c.indice, c.provato),
                                         aggiungi(c.indice, c.vicino)};
            std::vector<QVariantMap> prima;
            for (int n : id)
                prima.push_back(riga(c.indice, n));
            f().setTabVisible(c.indice, true);
            f().setTab(c.indice);
            // The route enters the middle record from both sides and leaves it by Next, by a
            // change of page, by Last and by Previous, as each way out could save the page.
            f().cmdNextRecord_Click();
            f().cmdNextRecord_Click();
            f().cmdPrevRecord_Click();
            f().setTab(0);
            f().setTab(c.indice);
            f().cmdInizio_Click();
            f().cmdNextRecord_Click();
            f().cmdFine_Click();
            f().cmdPrevRecord_Click();
            f().cmdPrevRecord_Click();
            // The neighbours are compared too, because a value carried over in the other direction
            // would damage them instead.
            for (size_t n = 0; n < id.size(); ++n) {
                const QVariantMap dopo = riga(c.indice, id[n]);
                for (auto it = prima[n].begin(); it != prima[n].end(); ++it)
                    EXPECT_EQ(dopo.value(it.key()), it.value())
                        << "record " << n << " " << it.key().toStdString() << ": "
                        << it.value().toString().toStdString() << " became "
                        << dopo.value(it.key()).toString().toStdString();
            }
        }
    }
}

TEST_F(Salvataggio, TheRecordBarRunsTheAddressCheckOfTheBoxBeingEdited) {
    dialogs::ScriptGuard script;
    apri(colRubrica, {{{"nome", "Uno"}, {"email", "uno@a.it"}}, {{"nome", "Due"}}});
    f().show();
    // The check belongs to the box being edited, so the window is shown and the box focused before
    // the bad address is typed.
    f().txtRubrica[10]->SetFocus();
    f().txtRubrica[10]->setText("Mario.Rossi");
    f().cmdNextRecord_Click(); // the bar's buttons take no focus
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, MessaggioEmail);
    EXPECT_EQ(f().txtRecord->text(), "1");
    EXPECT_EQ(corrente(colRubrica).value("email").toString(), "uno@a.it");
    // A page change is held back the same way.
    f().setTab(0);
    // The page change is refused without an exception, so the test reads it from the page still on
    // show and from the second message.
    EXPECT_EQ(f().Tab(), colRubrica);
    EXPECT_EQ(script->count("msgbox"), 2);

    f().txtRubrica[10]->setText("mario@rossi.it");
    f().cmdNextRecord_Click();
    EXPECT_EQ(f().txtRecord->text(), "2");
    EXPECT_EQ(riga(colRubrica, ids(colRubrica)[0]).value("email").toString(), "mario@rossi.it");
    EXPECT_EQ(script->count("msgbox"), 2);
}

TEST_F(Salvataggio, MovesFromAPageWhoseRecordsetWasClosedShowItsRecordFirst) {
    const struct {
        const char* nome;
        std::function<void()> mossa;
        // The digit is both the counter expected in txtRecord and the key to the title: '2' minus
        // '1' is 1, and 'A' plus 1 gives "B".
        const char* posizione;
    } casi[] = {
        {"first", [this] { f().cmdInizio_Click(); }, "1"},
        {"previous", [this] { f().cmdPrevRecord_Click(); }, "1"},
        {"next", [this] { f().cmdNextRecord_Click(); }, "2"},
        {"last", [this] { f().cmdFine_Click(); }, "3"},
        {"Page Up", [this] { f().Form_KeyUp(vbKeyPageUp, 0); }, "1"},
        {"Page Down", [this] { f().Form_KeyUp(vbKeyPageDown, 0); }, "2"},
    };
    apri(colLibri, {{{"titolo", "A"}}, {{"titolo", "B"}}, {{"titolo", "C"}}});
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Standing on the last record before the recordset is closed shows that the old position
        // is forgotten: the page opens again on its first record and the move starts there. Next
        // therefore ends on record 2, and Previous stays on 1.
        f().cmdFine_Click();
        ChiudiRecordsetCollezione(colLibri);
        c.mossa();
        ASSERT_NE(RecordsetCollezione(colLibri), nullptr);
        EXPECT_EQ(f().txtRecord->text(), c.posizione);
        EXPECT_EQ(f().txtLibri[0]->Text(), QString(QLatin1Char('A' + (c.posizione[0] - '1'))));
    }
}

TEST_F(Salvataggio, EachChoiceControlWritesItsColumnAtOnceInImmediateMode) {
    const struct {
        const char* controllo;
        int stato; // check state, slider value, button index or Kinder row ticked
        int indice;
        // Starts the column at a value other than the expected one, so the control really changes;
        // Qt sends no change signal when a control is set to the state it already has.
        Riga prima;
        const char* colonna;
        QVariant atteso;
    } casi[] = {
        {"CheckFilm", Qt::Checked, colFilm, {{"riscrivibile", false}}, "riscrivibile", true},
        {"CheckBiancoNero", Qt::Checked, colFilm, {{"b/n", false}}, "b/n", true},
        {"CheckCartoline",
         Qt::Checked,
         colCartoline,
         {{"visita_di_persona", false}},
         "visita_di_persona",
         true},
        {"CheckBolli", Qt::Checked, colFrancobolli, {{"timbrato", false}}, "timbrato", true},
        {"CheckBolli2",
         Qt::PartiallyChecked,
         colFrancobolli,
         {{"integro", false}},
         "integro",
         true},
        {"CheckTelefono",
         Qt::Unchecked,
         colSchedeTelefoniche,
         {{"solo_collezione", true}},
         "solo_collezione",
         false},
        {"Option2", 0, colCanzoni, {{"supporto", "CD"}}, "supporto", "MP"},
        {"Option2", 1, colCanzoni, {{"supporto", "MP"}}, "supporto", "CD"},
        {"Option2", 2, colCanzoni, {{"supporto", "MP"}}, "supporto", "MC"},
        {"Option2", 3, colCanzoni, {{"supporto", "MP"}}, "supporto", "VI"},
        {"Option5", 0, colFilm, {{"supporto", "DVD"}}, "supporto", "VHS"},
        {"Option5", 1, colFilm, {{"supporto", "VHS"}}, "supporto", "DVD"},
        {"Option6", 0, colVideoGiochi, {{"supporto", "PC"}}, "supporto", "PSX"},
        {"Option6", 1, colVideoGiochi, {{"supporto", "PSX"}}, "supporto", "PC"},
        {"OptionSex", 0, colRubrica, {{"male", false}}, "male", true},
        {"OptionSex", 1, colRubrica, {{"male", true}}, "male", false},
        {"OptionFumetto",
         0,
         colFumetti,
         {{"edizione_originale", false}},
         "edizione_originale",
         true},
        {"OptionFumetto",
         1,
         colFumetti,
         {{"edizione_originale", true}},
         "edizione_originale",
         false},
        {"OptionGenereCanzone", 7, colCanzoni, {{"genere", 0}}, "genere", 7},
        {"OptionGenereFilm", 10, colFilm, {{"genere", 0}}, "genere", 10},
        {"OptionGenereGame", 6, colVideoGiochi, {{"genere", 0}}, "genere", 6},
        {"sliderCanz", 8, colCanzoni, {{"giudizio", 3}}, "giudizio", 8},
        {"SliderFilm", 0, colFilm, {{"giudizio", 3}}, "giudizio", 0},
        {"SliderGiochi", 10, colVideoGiochi, {{"giudizio", 3}}, "giudizio", 10},
        {"SliderLibri", 1, colLibri, {{"giudizio", 3}}, "giudizio", 1},
        {"ListKinder",
         1,
         colOviniKinder,
         {{"posseduto_personaggio_2", false}},
         "posseduto_personaggio_2",
         true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.controllo) + " " + std::to_string(c.stato));
        TearDown();
        SetUp();
        modalita("yes");
        apri(c.indice, {c.prima});
        const QString nome = QString::fromUtf8(c.controllo);
        // The name is tried as a check box, then as a slider; a null pointer passes it on to the
        // next kind. What is neither of these nor the list is taken for a group of radio buttons,
        // indexed by stato.
        if (QCheckBox* spunta = f().Spunta(nome))
            spunta->setCheckState(static_cast<Qt::CheckState>(c.stato));
        else if (QSlider* cursore = f().Cursore(nome))
            cursore->setValue(c.stato);
        else if (nome == "ListKinder")
            f().ListKinder->item(c.stato)->setCheckState(Qt::Checked);
        else
            f().Gruppo(nome)[static_cast<size_t>(c.stato)]->setChecked(true);
        // SalvaRecord has not been called and corrente queries the table again, so the new value
        // can have come only from the control's own write.
        EXPECT_EQ(corrente(c.indice).value(c.colonna), c.atteso);
    }
}
