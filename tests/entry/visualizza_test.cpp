// Showing a collection's current record on the entry window.

#include "entry/archivio.h"
#include "entry/nuovorecord.h"
#include "entry/ui/visualizzarecord.h"
#include "profilo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {

// Expected state of one control that is not a text box, reduced to a single number so that check
// boxes, option groups and sliders fit one table.
struct Controllo {
    const char* nome;
    int atteso; // check state, chosen button (-1: none) or slider value
};

struct Caso {
    int indice;
    // Gives the controls other values beforehand. A tick or button that is not reset when `riga`
    // is displayed then shows up as a mismatch.
    Riga prima; // shown before `riga`, when not empty: nothing of it may remain on show
    Riga riga;
    // Expected texts by box index, starting at 0. An empty list means that the case checks just
    // the controls.
    std::vector<const char*> caselle;
    std::vector<Controllo> controlli;
};

// Without hour and minute the result is midnight, which the boxes show as a date alone: 1 March
// 2003 gives "01/03/2003", while 31 December 2004 at 23:59 gives "31/12/2004 23:59:00".
QDateTime dt(int a, int m, int g, int h = 0, int mi = 0) {
    return QDateTime(QDate(a, m, g), QTime(h, mi));
}

// An invalid variant, used to store an explicit null. The boxes show it as empty text, a slider as
// 0 and a check box as not ticked.
const QVariant Null;

// Codes for the medium are matched without regard to case: "mC" selects button 2 and "vhs" button
// 0. An unknown medium leaves songs without a button, but a game on "N64" gets button 1, the same
// one as "PC". A genre past the last button selects none, as 8 does for songs and 7 for games.
// Amounts appear here with a decimal point, unlike in the list of similar records.
const std::vector<Caso> casi = {
    {colCanzoni,
     {{"supporto", "CD"}, {"genere", 3}, {"giudizio", 4}},
     {{"titolo", "Titolo"},
      {"artista", "Artista"},
      {"album", Null},
      {"autore", "Autore"},
      {"anno", 1999},
      {"note", "riga 1\r\nriga 2"},
      {"filemp3", "/musica/a.mp3"},
      {"durata", 245},
      {"supporto", "LP"},
      {"giudizio", Null},
      {"genere", 8}},
     {"Titolo", "Artista", "", "Autore", "1999", "riga 1\r\nriga 2", "/musica/a.mp3", "245"},
     // An unknown medium and a genre beyond the buttons show no button, never the previous
     // song's.
     {{"Option2", -1}, {"OptionGenereCanzone", -1}, {"sliderCanz", 0}}},
    {colCanzoni,
     {},
     {{"titolo", "T"}, {"supporto", "mC"}, {"genere", 0}, {"giudizio", 10}},
     {"T", "", "", "", "", "", "", ""},
     {{"Option2", 2}, {"OptionGenereCanzone", 0}, {"sliderCanz", 10}}},
    {colFilm,
     {{"supporto", "VHS"}},
     {{"titolo", "Alien"},
      {"attori", "S. Weaver"},
      {"regista", "R. Scott"},
      {"durata", 117},
      {"anno", 1979},
      {"immagine", ""},
      {"trama", "Nello spazio"},
      {"nazione", "USA"},
      {"note", Null},
      {"supporto", "BR"},
      {"giudizio", 8},
      {"riscrivibile", true},
      {"b/n", Null},
      {"genere", 10}},
     {"Alien", "S. Weaver", "R. Scott", "117", "1979", "", "Nello spazio", "USA", ""},
     {{"Option5", 1},
      {"CheckFilm", Qt::Checked},
      {"CheckBiancoNero", Qt::Unchecked},
      {"OptionGenereFilm", 10},
      {"SliderFilm", 8}}},
    {colFilm, {{"supporto", "DVD"}}, {{"supporto", "vhs"}}, {}, {{"Option5", 0}}},
    {colVideoGiochi,
     {{"genere", 2}, {"supporto", "PSX"}},
     {{"titolo", "Gioco"}, {"anno", 2001}, {"genere", 7}, {"supporto", "N64"}, {"giudizio", 3}},
     {"Gioco", "", "", "", "2001", ""},
     {{"OptionGenereGame", -1}, {"Option6", 1}, {"SliderGiochi", 3}}},
    {colVideoGiochi, {}, {{"supporto", "Psx"}}, {}, {{"Option6", 0}}},
    {colCartoline,
     {},
     {{"paese", "Parigi"}, {"data", dt(2003, 3, 1)}, {"visita_di_persona", true}},
     {"Parigi", "01/03/2003", "", "", ""},
     {{"CheckCartoline", Qt::Checked}}},
    {colMonete,
     {},
     {{"paese", "Italia"},
      {"valore_legale", 2.5},
      {"valore_stimato", 1234.75},
      {"anno", 1861},
      {"note", Null},
      {"denominazione", "Lira"}},
     {"Italia", "2.5", "1234.75", "1861", "", "", "Lira"},
     {}},
    {colFrancobolli,
     {{"integro", true}, {"timbrato", false}},
     {{"paese", "Svizzera"}, {"anno", 1850}, {"timbrato", true}, {"integro", false}},
     {"Svizzera", "1850", "", "", "", ""},
     // The box captioned "Non timbrato" is ticked exactly when "timbrato" is True.
     {{"CheckBolli", Qt::Checked}, {"CheckBolli2", Qt::Unchecked}}},
    {colSchedeTelefoniche,
     {{"solo_collezione", true}},
     {{"tiratura", 150000}, {"scadenza", dt(2004, 12, 31, 23, 59)}, {"solo_collezione", Null}},
     {"150000", "", "", "31/12/2004 23:59:00", ""},
     {{"CheckTelefono", Qt::Unchecked}}},
    {colRubrica,
     {{"male", true}},
     {{"nome", "Anna"}, {"anni", 30}, {"città", "Roma"}, {"web", "x.it"}, {"male", Null}},
     {"Anna", "", "30", "", "Roma", "", "", "", "", "", "", "", "x.it"},
     {{"OptionSex", 1}}},
    {colRubrica, {{"male", false}}, {{"male", true}}, {}, {{"OptionSex", 0}}},
    {colLibri,
     {},
     {{"titolo", "Libro"}, {"anno", 1954}, {"isbn", "88-04"}, {"giudizio", 9}},
     {"Libro", "", "", "1954", "88-04", "", "", ""},
     {{"SliderLibri", 9}}},
    {colImmagini,
     {},
     {{"titolo", "Foto"}, {"data", Null}, {"descrizione", "d"}},
     {"Foto", "", "", "", "d"},
     {}},
    {colFumetti,
     {{"edizione_originale", true}},
     {{"personaggio", "Tex"},
      {"numero", 12.5},
      {"prezzo_acquisto", 3.1},
      {"pagine", 96},
      {"edizione_originale", false}},
     {"Tex", "", "", "", "12.5", "", "", "", "3.1", "", "", "96", "", "", ""},
     {{"OptionFumetto", 1}}},
};

// Reads a control by name without being told its kind. It tries a check box, then a slider, and
// takes what is left for an option group, so it relies on the first two lookups giving null for
// names that are not theirs.
int statoControllo(frmInserimento& w, const QString& nome) {
    if (QCheckBox* c = w.Spunta(nome))
        return c->checkState();
    if (QSlider* s = w.Cursore(nome))
        return s->value();
    const auto& g = w.Gruppo(nome);
    // The first checked button gives the result. If the loop finds none the answer is -1, which
    // the table uses for "no button chosen".
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

} // namespace

class Visualizza : public Profilo {};

TEST_F(Visualizza, EveryColumnReachesItsControl) {
    for (int i = 1; i <= NumeroCollezioni; ++i)
        crea(i);
    // Each rating slider has a label beside it that must show the same number, so both are checked
    // from one expected value.
    const QMap<QString, QString> etichette = {{"sliderCanz", "lblGiudizioCanzone"},
                                              {"SliderFilm", "lblGiudizioFilm"},
                                              {"SliderGiochi", "lblGiudizioGiochi"},
                                              {"SliderLibri", "lblGiudizioLibri"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(NomeCollezione(c.indice).toStdString());
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Execute(
            QStringLiteral("DELETE FROM %1").arg(dao::QuoteName(NomeCollezione(c.indice))));
        // Displays the earlier record first, so the page really holds its values before the record
        // under test arrives.
        if (!c.prima.empty()) {
            aggiungi(c.indice, c.prima);
            VisualizzaRecord(c.indice);
        }
        const int id = aggiungi(c.indice, c.riga);
        // The new row was added behind the page's back. Closing the recordset makes the next
        // display open one that includes it.
        ChiudiRecordsetCollezione(c.indice);
        VisualizzaRecord(c.indice);
        if (!c.prima.empty()) {
            // With an earlier record in the table, the reopened recordset starts on that one. The
            // record under test was added second, so it is the last. For songs the page thus goes
            // from "CD", genre 3 and rating 4 to no button, no genre and 0.
            RecordsetCollezione(c.indice)->MoveLast();
            VisualizzaRecord(c.indice);
        }
        for (size_t k = 0; k < c.caselle.size(); ++k)
            EXPECT_EQ(f().Casella(c.indice, static_cast<int>(k))->Text(),
                      QString::fromUtf8(c.caselle[k]))
                << "box " << k;
        for (const Controllo& ctl : c.controlli) {
            EXPECT_EQ(statoControllo(f(), ctl.nome), ctl.atteso) << ctl.nome;
            // Just the sliders have an entry here; check boxes and option groups are skipped.
            if (etichette.contains(ctl.nome)) {
                EXPECT_EQ(f().Etichetta(etichette[ctl.nome])->text(), QString::number(ctl.atteso));
            }
        }
        // The hidden mix-up this catches is the right page filled from the wrong row, for instance
        // from `prima`.
        EXPECT_EQ(f().txtID->text(), QString::number(id));
    }
}

// Covers the three states of a character's tick: true for 3 and 10, false for 5 and nothing stored
// for the rest. Just true may show as ticked.
TEST_F(Visualizza, KinderListShowsTenCharactersWithTheirTicks) {
    crea(colOviniKinder);
    Riga r = {{"collezione", "Serie"}};
    for (int i = 1; i <= 10; ++i) {
        // Character 4 gets no name. Its null must still take a line in the list, or the names
        // after it would move up and the ticks would belong to the wrong ones.
        if (i != 4)
            r.push_back(
                {QStringLiteral("nome_personaggio_%1").arg(i), QStringLiteral("P%1").arg(i)});
        if (i == 3 || i == 10)
            r.push_back({QStringLiteral("posseduto_personaggio_%1").arg(i), true});
        if (i == 5)
            r.push_back({QStringLiteral("posseduto_personaggio_%1").arg(i), false});
    }
    aggiungi(colOviniKinder, r);
    VisualizzaRecord(colOviniKinder);
    ASSERT_EQ(f().ListKinder->count(), 10);
    for (int i = 1; i <= 10; ++i) {
        // Column names count from 1 and list lines from 0, hence the shift.
        EXPECT_EQ(f().ListKinder->item(i - 1)->text(),
                  i == 4 ? QString() : QStringLiteral("P%1").arg(i));
        EXPECT_EQ(f().ListKinder->item(i - 1)->checkState() == Qt::Checked, i == 3 || i == 10) << i;
    }
    EXPECT_EQ(f().txtKinder[0]->Text(), "Serie");
    EXPECT_EQ(f().txtKinder[1]->Text(), "");
}

TEST_F(Visualizza, AFilmTableWithoutNazioneStillShowsTheRestOfThePage) {
    dao::TableDef td = DatabaseCorrente.CreateTableDef(QStringLiteral("Film"));
    // Builds the table from the regular schema with one column left out, so the test follows later
    // changes to the other columns.
    for (const dao::FieldDef& c : SchemaCollezione(colFilm))
        if (c.Name != QLatin1String("nazione"))
            td.Append(c);
    DatabaseCorrente.AppendTableDef(td);
    aggiungi(
        colFilm,
        {{"titolo", "Senza"}, {"note", "n"}, {"supporto", "VHS"}, {"genere", 4}, {"giudizio", 5}});
    // A marker in the box of the absent column. It must survive the display, which shows that the
    // box was passed over and not cleared.
    f().txtFilm[7]->setText(QStringLiteral("prima"));
    VisualizzaRecord(colFilm);
    EXPECT_EQ(f().txtFilm[0]->Text(), "Senza");
    EXPECT_EQ(f().txtFilm[7]->Text(), "prima");
    // The note comes after the absent column, so finding it filled proves that the display went on
    // instead of stopping there.
    EXPECT_EQ(f().txtFilm[8]->Text(), "n");
    EXPECT_TRUE(f().Option5[0]->isChecked());
    EXPECT_TRUE(f().OptionGenereFilm[4]->isChecked());
    EXPECT_EQ(f().lblGiudizioFilm->text(), "5");
}

// Selecting the page of an empty table is enough to create a record, so the test never asks for
// one. It then checks the stored row, the window around the page and finally the defaults as
// displayed.
TEST_F(Visualizza, AnEmptyCollectionGetsItsFirstRecordWithTheDefaults) {
    for (int i = 1; i <= NumeroCollezioni; ++i)
        crea(i);
    // The checks on visibility and focus below need a window that is on screen.
    f().show();
    for (int i = 1; i <= NumeroCollezioni; ++i) {
        SCOPED_TRACE(NomeCollezione(i).toStdString());
        stato.clear();
        f().setTab(i);
        const std::vector<int> righe = ids(i);
        // Exactly one row: opening the page must not add a second record while displaying the
        // first.
        ASSERT_EQ(righe.size(), 1u);
        const QVariantMap r = riga(i, righe[0]);
        // A new record has a value in each column, even where that value is just an empty text,
        // zero or false.
        for (auto it = r.begin(); it != r.end(); ++it)
            EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();
        EXPECT_EQ(r.value("data_inserimento").toDateTime(),
                  QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_EQ(f().txtRecord->text(), "1");
        EXPECT_EQ(f().txtID->text(), QString::number(righe[0]));
        EXPECT_EQ(stato[1], "Record 1 di 1");
        // The cursor waits in the first box, ready for the user to replace the default title or
        // name.
        EXPECT_EQ(f().focusWidget(), f().Casella(i, 0)->widget());
        EXPECT_TRUE(f().FrameCollezioni->isVisible());
        EXPECT_EQ(f().windowTitle(), "Inserimento Dati - " + NomeCollezione(i));
    }
    // The defaults as the user sees them.
    const int anno = QDate::currentDate().year();
    const QString oggi = QDate::currentDate().toString("dd/MM/yyyy");
    // The pages keep their contents after another tab is selected, so they can all be read here
    // although the last one is on show.
    EXPECT_EQ(f().txtCanzoni[0]->Text(), "Nuovo Brano");
    EXPECT_EQ(f().txtCanzoni[1]->Text(), "Nuovo Cantante");
    EXPECT_EQ(f().txtCanzoni[4]->Text(), QString::number(anno));
    EXPECT_TRUE(f().Option2[0]->isChecked());
    EXPECT_TRUE(f().OptionGenereCanzone[7]->isChecked());
    EXPECT_EQ(f().sliderCanz->value(), 6);
    EXPECT_TRUE(f().Option5[0]->isChecked());
    EXPECT_TRUE(f().OptionGenereFilm[7]->isChecked());
    EXPECT_EQ(f().CheckBiancoNero->checkState(), Qt::Unchecked);
    // Button 1 stands for the default medium "PC", which is not the first in the group.
    EXPECT_TRUE(f().Option6[1]->isChecked());
    EXPECT_TRUE(f().OptionGenereGame[6]->isChecked());
    EXPECT_EQ(f().txtCartoline[0]->Text(), QString::fromUtf8("Nuova Località"));
    EXPECT_EQ(f().txtCartoline[1]->Text(), oggi);
    EXPECT_EQ(f().txtMonete[1]->Text(), "0");
    EXPECT_EQ(f().txtMonete[6]->Text(), "Nuovo Nome Moneta");
    // A new stamp is intact and not postmarked, so the second box is ticked and the first is not.
    EXPECT_EQ(f().CheckBolli2->checkState(), Qt::Checked);
    EXPECT_EQ(f().CheckBolli->checkState(), Qt::Unchecked);
    EXPECT_EQ(f().txtTelefono[2]->Text(), "Nuovo Paese Emittente");
    EXPECT_EQ(f().txtTelefono[3]->Text(), oggi);
    // Button 0 means that "male" is true; false and null both select button 1.
    EXPECT_TRUE(f().OptionSex[0]->isChecked());
    EXPECT_EQ(f().txtRubrica[1]->Text(), "Nuovo Cognome");
    EXPECT_EQ(f().txtKinder[0]->Text(), "Nuova Collezione Ovini");
    ASSERT_EQ(f().ListKinder->count(), 10);
    EXPECT_EQ(f().ListKinder->item(0)->text(), "Personaggio 1");
    EXPECT_EQ(f().ListKinder->item(9)->text(), "Personaggio 10");
    EXPECT_EQ(f().txtLibri[1]->Text(), "Nuovo/i Autore/i");
    EXPECT_EQ(f().SliderLibri->value(), 6);
    EXPECT_EQ(f().txtImmagini[0]->Text(), "Nuova Immagine");
    EXPECT_EQ(f().txtFumetti[1]->Text(), "Nuovo Titolo");
    EXPECT_TRUE(f().OptionFumetto[0]->isChecked());
    // Reads the row back from the table, since the list could show the names without their having
    // been stored.
    const QVariantMap k = riga(colOviniKinder, ids(colOviniKinder)[0]);
    EXPECT_EQ(k.value("nome_personaggio_10").toString(), "Personaggio 10");
    EXPECT_EQ(k.value("posseduto_personaggio_10").toBool(), false);
    const QVariantMap film = riga(colFilm, ids(colFilm)[0]);
    EXPECT_EQ(film.value("supporto").toString(), "VHS");
    EXPECT_EQ(film.value("genere").toInt(), 7);
    EXPECT_EQ(film.value("attori").toString(), "Nuovo/i Attore/i");
}

// Two records are added to five, which gives 7 rows with the current one at position 6, as
// positions count from 0.
TEST_F(Visualizza, NewRecordAppendsAtTheEndAndIgnoresOtherIndexes) {
    crea(colLibri);
    for (int n = 0; n < 5; ++n)
        aggiungi(colLibri, {{"titolo", QString::number(n)}});
    VisualizzaRecord(colLibri);
    // Collections are numbered from 1 to 12, so 0 and 13 lie just outside on either side and must
    // add nothing to the open table.
    NuovoRecord(0);
    NuovoRecord(13);
    EXPECT_EQ(ids(colLibri).size(), 5u);
    NuovoRecord(colLibri);
    NuovoRecord(colLibri);
    dao::Recordset* rs = RecordsetCollezione(colLibri);
    EXPECT_EQ(rs->RecordCount(), 7);
    EXPECT_EQ(rs->AbsolutePosition(), 6);
    const std::vector<int> tutti = ids(colLibri);
    // The recordset has to stand on the record just added, because that is the one the user goes
    // on to fill in.
    EXPECT_EQ(rs->Fields("id").Value().toInt(), tutti.back());
    // Both additions get the same default title, so one new record does not influence the defaults
    // of the next.
    EXPECT_EQ(riga(colLibri, tutti[5]).value("titolo"), riga(colLibri, tutti[6]).value("titolo"));
}

TEST_F(Visualizza, NewFilmsSkipOnlyTheOptionalColumnsATableLacks) {
    dao::TableDef td = DatabaseCorrente.CreateTableDef(QStringLiteral("Film"));
    // Leaves out two columns, one holding a flag and one a rating, so that two kinds of value have
    // to be skipped.
    for (const dao::FieldDef& c : SchemaCollezione(colFilm))
        if (c.Name != QLatin1String("b/n") && c.Name != QLatin1String("giudizio"))
            td.Append(c);
    DatabaseCorrente.AppendTableDef(td);
    // The table is empty, so displaying it is what creates the record checked below.
    VisualizzaRecord(colFilm);
    ASSERT_EQ(ids(colFilm).size(), 1u);
    const QVariantMap r = riga(colFilm, ids(colFilm)[0]);
    // Columns on either side of the missing ones still receive their defaults, so a missing column
    // is skipped by itself and does not end the filling.
    EXPECT_EQ(r.value("titolo").toString(), "Nuovo Film");
    EXPECT_EQ(r.value("note").toString(), "");
    EXPECT_EQ(r.value("riscrivibile").toBool(), false);
    EXPECT_FALSE(r.contains("b/n"));
}

TEST_F(Visualizza, PositionAndStatusFollowTheRecordsetAndOutsideIndexesShowNothing) {
    crea(colMonete);
    for (int n = 1; n <= 10; ++n)
        aggiungi(colMonete, {{"paese", QString::number(n)}});
    // The recordset counts from 0 but the user sees positions from 1, so the start is "Record 1 di
    // 10" and two moves lead to 3.
    f().setTab(colMonete);
    EXPECT_EQ(stato[1], "Record 1 di 10");
    f().cmdNextRecord_Click();
    f().cmdNextRecord_Click();
    EXPECT_EQ(f().txtRecord->text(), "3");
    EXPECT_EQ(stato[1], "Record 3 di 10");
    EXPECT_EQ(f().txtMonete[0]->Text(), "3");

    // Another page keeps its current record while it is away.
    crea(colLibri);
    // This table was created after the window, so its page is made visible by hand instead of by
    // loading the pages again.
    f().setTabVisible(colLibri, true);
    f().setTab(colLibri);
    // Leaving and returning must not reopen the recordset at its start, or the position would fall
    // back from 3 to 1.
    f().setTab(colMonete);
    EXPECT_EQ(f().txtRecord->text(), "3");

    // A display of a page that is not on show fills that page only.
    f().setTab(colLibri);
    // Moves the coins recordset while the books page is on show. The display that follows must
    // update the coins boxes without bringing their page to the front.
    RecordsetCollezione(colMonete)->MoveLast();
    VisualizzaRecord(colMonete);
    EXPECT_EQ(f().Tab(), colLibri);
    EXPECT_EQ(f().txtMonete[0]->Text(), "10");

    stato.clear();
    // A marker value: the position box has to keep it, while the id box is reset to "0".
    f().txtRecord->setText("7");
    for (int fuori : {0, 13}) {
        VisualizzaRecord(fuori);
        EXPECT_EQ(f().txtID->text(), "0");
        EXPECT_EQ(f().txtRecord->text(), "7");
        EXPECT_TRUE(stato.empty());
    }
}

// The keys must work in a box of several lines too, where the widget could otherwise use them for
// its own scrolling.
TEST_F(Visualizza, PageUpAndDownMoveFromAnyBoxButNotOnTheSummary) {
    crea(colFilm);
    for (int n = 1; n <= 3; ++n)
        aggiungi(colFilm, {{"titolo", QString::number(n)}});
    f().setTabVisible(colFilm, true);
    f().setTab(colFilm);
    QWidget* note = f().txtFilm[8]->widget(); // a box of several lines
    // Sends press and release straight to the given widget, so no focus or active window is
    // needed. sendEvent returns after the event has been handled, which is why both events can
    // live on the stack.
    const auto tasto = [&](QWidget* w, int key) {
        QKeyEvent premuto(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &premuto);
        QKeyEvent rilasciato(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &rilasciato);
    };
    // Two presses go from record 1 to 3, the last one. The press after that must stay there and
    // not wrap round or add a record.
    tasto(note, Qt::Key_PageDown);
    tasto(note, Qt::Key_PageDown);
    EXPECT_EQ(f().txtFilm[0]->Text(), "3");
    tasto(f().txtFilm[0]->widget(), Qt::Key_PageDown); // at the end: nothing changes
    EXPECT_EQ(f().txtRecord->text(), "3");
    tasto(note, Qt::Key_PageUp);
    EXPECT_EQ(f().txtFilm[0]->Text(), "2");
    f().setTab(0);
    // The film recordset remains open while the summary is on show, so a key that wrongly moved it
    // would be noticed here.
    const int pos = RecordsetCollezione(colFilm)->AbsolutePosition();
    tasto(f().txtRecap->widget(), Qt::Key_PageDown);
    EXPECT_EQ(RecordsetCollezione(colFilm)->AbsolutePosition(), pos);
    // The test does not show the window itself, so the question is whether the frame would appear
    // along with it, which isVisible() cannot answer for a window off screen.
    EXPECT_FALSE(f().FrameCollezioni->isVisibleTo(&f()));
}

// Compares complete rows for the twelve collections. A column added to a schema has to be added
// here too, or the count of columns no longer agrees.
TEST_F(Visualizza, ANewRecordStoresTheDefaultsOfItsCollection) {
    const QVariant Vuoto = QString(QLatin1String(""));
    const QVariant Oggi = QDateTime(QDate::currentDate(), QTime(0, 0));
    // An integer, so it goes through the comparison by text at the end and not through the one for
    // numbers.
    const QVariant Anno = QDate::currentDate().year();
    const QVariant Vero = true, Falso = false;
    // Converts from UTF-8 because some defaults have accented letters, such as "Nuova Località".
    const auto T = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    // Wraps numbers as double on purpose: the type selects the numeric comparison below, whichever
    // numeric type the column itself returns.
    const auto N = [](double n) { return QVariant(n); };
    const std::vector<std::pair<int, std::vector<std::pair<const char*, QVariant>>>> attesi = {
        {1,
         {{"titolo", T("Nuovo Brano")},
          {"artista", T("Nuovo Cantante")},
          {"album", Vuoto},
          {"autore", Vuoto},
          {"anno", Anno},
          {"note", Vuoto},
          {"filemp3", Vuoto},
          {"durata", N(0)},
          {"supporto", T("MP")},
          {"giudizio", N(6)},
          {"genere", N(7)},
          {"data_inserimento", Oggi}}},
        {2,
         {{"titolo", T("Nuovo Film")},
          {"attori", T("Nuovo/i Attore/i")},
          {"regista", Vuoto},
          {"durata", N(0)},
          {"anno", Anno},
          {"immagine", Vuoto},
          {"trama", Vuoto},
          {"nazione", Vuoto},
          {"note", Vuoto},
          {"supporto", T("VHS")},
          {"giudizio", N(6)},
          {"riscrivibile", Falso},
          {"b/n", Falso},
          {"genere", N(7)},
          {"data_inserimento", Oggi}}},
        {3,
         {{"titolo", T("Nuovo Gioco")},
          {"produttore", Vuoto},
          {"descrizione", Vuoto},
          {"note", Vuoto},
          {"anno", Anno},
          {"immagine", Vuoto},
          {"supporto", T("PC")},
          {"genere", N(6)},
          {"giudizio", N(6)},
          {"data_inserimento", Oggi}}},
        {4,
         {{"paese", T("Nuova Località")},
          {"data", Oggi},
          {"stato", Vuoto},
          {"note", Vuoto},
          {"immagine", Vuoto},
          {"visita_di_persona", Falso},
          {"data_inserimento", Oggi}}},
        {5,
         {{"paese", T("Nuovo Paese Emittente")},
          {"valore_legale", N(0)},
          {"valore_stimato", N(0)},
          {"anno", Anno},
          {"materiale", Vuoto},
          {"note", Vuoto},
          {"denominazione", T("Nuovo Nome Moneta")},
          {"data_inserimento", Oggi}}},
        {6,
         {{"paese", T("Nuovo Paese Emittente")},
          {"anno", Anno},
          {"valore_legale", N(0)},
          {"valore_stimato", N(0)},
          {"note", Vuoto},
          {"immagine", Vuoto},
          {"integro", Vero},
          {"timbrato", Falso},
          {"data_inserimento", Oggi}}},
        {7,
         {{"tiratura", N(0)},
          {"descrizione", Vuoto},
          {"paese", T("Nuovo Paese Emittente")},
          {"scadenza", Oggi},
          {"immagine", Vuoto},
          {"solo_collezione", Falso},
          {"data_inserimento", Oggi}}},
        {8,
         {{"nome", T("Nuovo Nome")},
          {"cognome", T("Nuovo Cognome")},
          {"anni", N(0)},
          {"indirizzo", Vuoto},
          {"città", Vuoto},
          {"provincia", Vuoto},
          {"cap", Vuoto},
          {"telefono_casa", Vuoto},
          {"telefono_lavoro", Vuoto},
          {"telefono_cellulare", Vuoto},
          {"email", Vuoto},
          {"note", Vuoto},
          {"web", Vuoto},
          {"male", Vero},
          {"data_inserimento", Oggi}}},
        {9,
         {{"collezione", T("Nuova Collezione Ovini")},
          {"immagine", Vuoto},
          {"nome_personaggio_1", T("Personaggio 1")},
          {"nome_personaggio_2", T("Personaggio 2")},
          {"nome_personaggio_3", T("Personaggio 3")},
          {"nome_personaggio_4", T("Personaggio 4")},
          {"nome_personaggio_5", T("Personaggio 5")},
          {"nome_personaggio_6", T("Personaggio 6")},
          {"nome_personaggio_7", T("Personaggio 7")},
          {"nome_personaggio_8", T("Personaggio 8")},
          {"nome_personaggio_9", T("Personaggio 9")},
          {"nome_personaggio_10", T("Personaggio 10")},
          {"posseduto_personaggio_1", Falso},
          {"posseduto_personaggio_2", Falso},
          {"posseduto_personaggio_3", Falso},
          {"posseduto_personaggio_4", Falso},
          {"posseduto_personaggio_5", Falso},
          {"posseduto_personaggio_6", Falso},
          {"posseduto_personaggio_7", Falso},
          {"posseduto_personaggio_8", Falso},
          {"posseduto_personaggio_9", Falso},
          {"posseduto_personaggio_10", Falso},
          {"data_inserimento", Oggi}}},
        {10,
         {{"titolo", T("Nuovo Libro")},
          {"autore", T("Nuovo/i Autore/i")},
          {"editore", Vuoto},
          {"anno", Anno},
          {"isbn", Vuoto},
          {"collana", Vuoto},
          {"riassunto", Vuoto},
          {"immagine", Vuoto},
          {"giudizio", N(6)},
          {"data_inserimento", Oggi}}},
        {11,
         {{"titolo", T("Nuova Immagine")},
          {"luogo", Vuoto},
          {"data", Oggi},
          {"immagine", Vuoto},
          {"descrizione", Vuoto},
          {"data_inserimento", Oggi}}},
        {12,
         {{"personaggio", T("Nuovo Personaggio")},
          {"titolo", T("Nuovo Titolo")},
          {"genere_fumetto", Vuoto},
          {"data", Oggi},
          {"numero", N(0)},
          {"casa_editrice", Vuoto},
          {"disegnatore", Vuoto},
          {"sceneggiatore", Vuoto},
          {"prezzo_acquisto", N(0)},
          {"prezzo_mercato", N(0)},
          {"copertina", Vuoto},
          {"pagine", N(0)},
          {"copie", N(0)},
          {"note", Vuoto},
          {"immagine", Vuoto},
          {"edizione_originale", Vero},
          {"data_inserimento", Oggi}}},
    };
    for (const auto& [indice, valori] : attesi) {
        SCOPED_TRACE(NomeCollezione(indice).toStdString());
        crea(indice);
        // Opens the recordset without displaying the page. A display of the empty table would
        // create a record by itself, and the call under test would no longer be the one that made
        // the row.
        ApriRecordsetCollezione(indice, NomeCollezione(indice));
        NuovoRecord(indice);
        const QVariantMap r = riga(indice, ids(indice).back());
        // Songs, for example, list 12 columns here and so must have 13 in the table. An unexpected
        // column is caught by this count, because the loop below looks just at the names listed.
        EXPECT_EQ(static_cast<size_t>(r.size()), valori.size() + 1); // and "id"
        for (const auto& [colonna, atteso] : valori) {
            const QVariant v = r.value(QString::fromUtf8(colonna));
            // Must come before the comparisons. A missing column gives an invalid value, which
            // converts to 0, false or empty text and would pass for many of the defaults.
            ASSERT_FALSE(v.isNull()) << colonna;
            // The type of the expected value decides how the two are compared, so a flag stored as
            // a number still equals false, and 0 equals 0.0.
            if (atteso.typeId() == QMetaType::Double)
                EXPECT_EQ(v.toDouble(), atteso.toDouble()) << colonna;
            else if (atteso.typeId() == QMetaType::Bool)
                EXPECT_EQ(v.toBool(), atteso.toBool()) << colonna;
            else if (atteso.typeId() == QMetaType::QDateTime)
                EXPECT_EQ(v.toDateTime(), atteso.toDateTime()) << colonna;
            else
                EXPECT_EQ(v.toString(), atteso.toString()) << colonna;
        }
    }
}
