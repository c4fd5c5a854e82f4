// The entry window as a whole: loading, the summary page, creating collections, its boxes.

#include "entry/ui/visualizzarecord.h"
#include "platform/dialogs.h"
#include "profilo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// Adds nothing to Profilo. In these tests the first f() loads the window and Scarica() unloads it,
// so the next f() reads the database again.
class Pagine : public Profilo {};

// Loading only looks at which tables exist. It opens no recordset, so the identity and record
// boxes stay at "0" even though a film is stored.
TEST_F(Pagine, LoadingShowsThePagesOfExistingTablesAndNoRecord) {
    crea(colFilm);
    crea(colLibri);
    aggiungi(colFilm, {{"titolo", "A"}});
    DatabaseCorrente.Execute("CREATE TABLE canzoni (x INTEGER)"); // case differs: no page
    // Has to come after the tables are made, because the pages are chosen while the window loads.
    f();
    EXPECT_EQ(f().Tab(), 0);
    // The window is not shown here, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the frame itself is hidden.
    EXPECT_FALSE(f().FrameCollezioni->isVisibleTo(&f()));
    for (int i = 0; i <= NumeroCollezioni; ++i) {
        EXPECT_EQ(f().TabVisible(i), i == 0 || i == colFilm || i == colLibri) << i;
        EXPECT_EQ(RecordsetCollezione(i), nullptr);
    }
    EXPECT_EQ(f().txtID->text(), "0");
    EXPECT_EQ(f().txtRecord->text(), "0");
    EXPECT_TRUE(stato.empty());
    EXPECT_EQ(f().windowTitle(), "Inserimento Dati");
    // Returns the number of pages found: films and books. The table named canzoni is not counted
    // here either.
    EXPECT_EQ(f().CaricaSchedeDaDatabase(), 2);
    EXPECT_TRUE(f().Option1[7]->isChecked());
    EXPECT_EQ(f().TabCaption(0), "&Nuova Collezione");
    EXPECT_EQ(f().TabCaption(colSchedeTelefoniche), "Schede Telefoniche");
}

TEST_F(Pagine, SummaryCountsTheCollectionsAndTheirRecords) {
    EXPECT_EQ(f().txtRecap->Text(), "Collezioni create = 0");
    // The next f() must build a new window that sees the tables created below.
    frmInserimento::Scarica();

    crea(colFilm);
    crea(colLibri);
    for (int n = 0; n < 3; ++n)
        aggiungi(colLibri, {{"titolo", QString::number(n)}});
    // The numbers 1 and 2 just count the lines. They are not the collections' own numbers.
    EXPECT_EQ(f().txtRecap->Text(), "Collezioni create = 2\r\n"
                                    "Record presenti nella Collezione 1 [Film] = 0\r\n"
                                    "Record presenti nella Collezione 2 [Libri] = 3");
    // Counting leaves the collections' own recordsets alone.
    f().setTab(colLibri);
    // Moves away from the first record, so that a count which moved this recordset would be
    // noticed.
    RecordsetCollezione(colLibri)->MoveLast();
    // Kept to check that counting neither closes nor replaces the open recordset.
    dao::Recordset* libri = RecordsetCollezione(colLibri);
    EXPECT_EQ(ContaRecordCollezione(colLibri), 3);
    EXPECT_EQ(ContaRecordCollezione(colFilm), 0);
    EXPECT_EQ(RecordsetCollezione(colLibri), libri);
    // Positions count from 0, so the last of three records is 2.
    EXPECT_EQ(libri->AbsolutePosition(), 2);
    // The films were counted without being opened.
    EXPECT_EQ(RecordsetCollezione(colFilm), nullptr);
    EXPECT_EQ(ids(colFilm).size(), 0u);

    // The summary is rebuilt when page 0 comes back, with the first record the films got.
    f().setTab(colFilm);
    f().setTab(0);
    EXPECT_TRUE(f().txtRecap->Text().contains("[Film] = 1"));
    EXPECT_FALSE(f().FrameCollezioni->isVisibleTo(&f()));
}

// Covers the three results of OK: a new table with its first record, an existing table opened as
// it is, and another new table later in the same window.
TEST_F(Pagine, OkCreatesTheChosenCollectionOrOpensAnExistingOne) {
    // Needed for the isVisible() check below, which is false while the window itself is hidden.
    f().show();
    f().ImageOK_Click(); // the address book is chosen when the window opens
    ASSERT_TRUE(DatabaseCorrente.TableExists("Rubrica"));
    EXPECT_TRUE(f().TabVisible(colRubrica));
    EXPECT_EQ(f().Tab(), colRubrica);
    EXPECT_TRUE(f().FrameCollezioni->isVisible());
    EXPECT_EQ(f().txtRubrica[0]->Text(), "Nuovo Nome");
    EXPECT_EQ(stato[1], "Record 1 di 1");

    crea(colMonete);
    aggiungi(colMonete, {{"paese", "Grecia"}});
    aggiungi(colMonete, {{"paese", "Cipro"}});
    // The coins table was made while the window was loaded. Only a reload makes the window see it
    // as existing.
    frmInserimento::Scarica();
    f().Option1[4]->setChecked(true);
    f().ImageOK_Click();
    EXPECT_EQ(f().Tab(), colMonete);
    // Still the two records added above: opening a collection that has records adds none.
    EXPECT_EQ(ids(colMonete).size(), 2u);
    EXPECT_EQ(f().txtMonete[0]->Text(), "Grecia");

    f().setTab(0);
    f().Option1[9]->setChecked(true);
    f().ImageOK_Click();
    EXPECT_EQ(f().Tab(), colLibri);
    f().setTab(0);
    // The address book, the coins and the books.
    EXPECT_TRUE(f().txtRecap->Text().startsWith("Collezioni create = 3\r\n"));
}

TEST_F(Pagine, AddressBookButtonAndARefusedCreation) {
    dialogs::ScriptGuard script;
    // Loads the window before the table exists, so it does not know about the table made next.
    f();
    // A table made behind the window's back: creating it again is refused and reported.
    crea(colRubrica);
    f().Command7_Click();
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("Rubrica"));
    EXPECT_FALSE(f().TabVisible(colRubrica));
    EXPECT_EQ(f().Tab(), 0);

    // After a reload the table is known, so the same button opens its page and adds the first
    // record.
    frmInserimento::Scarica();
    f().Command7_Click();
    EXPECT_EQ(f().Tab(), colRubrica);
    EXPECT_TRUE(f().isVisible());
    EXPECT_EQ(ids(colRubrica).size(), 1u);
}

TEST_F(Pagine, IdentityBoxExplainsItselfForTwentySeconds) {
    cTooltip& t = f().Tooltip;
    EXPECT_TRUE(t.ToolText(f().txtID).startsWith("Questa Codice (simile ma non uguale"));
    EXPECT_TRUE(t.ToolText(f().txtID).endsWith(QString::fromUtf8(
        "Collezione.\r\n\r\nE' perciò ad es. possibile etichettare ed organizzare "
        "la propria raccolta di CD servendosi di questo apposito codice.")));
    EXPECT_EQ(t.MaxTipWidth(), 240);
    // In milliseconds, so 20 seconds.
    EXPECT_EQ(t.DelayTime(2), 20000);
}

TEST_F(Pagine, PagesCarryTheirBoxesWithCaptionsAndLimits) {
    // Entry 0 only fills the place of the summary page, so that the index is the collection
    // number.
    const int caselle[] = {0, 8, 9, 6, 5, 7, 6, 5, 13, 2, 8, 5, 15};
    for (int i = 1; i <= NumeroCollezioni; ++i)
        EXPECT_EQ(static_cast<int>(f().Caselle(i).size()), caselle[i]) << i;
    EXPECT_EQ(f().txtCanzoni[4]->MaxLength(), 4);
    EXPECT_EQ(f().txtCanzoni[7]->MaxLength(), 6);
    EXPECT_TRUE(f().txtCanzoni[5]->MultiLine());
    EXPECT_EQ(f().txtRubrica[2]->MaxLength(), 3);
    EXPECT_EQ(f().txtRubrica[5]->MaxLength(), 2);
    EXPECT_EQ(f().txtLibri[4]->MaxLength(), 50);
    EXPECT_EQ(f().txtFumetti[1]->MaxLength(), 0);
    EXPECT_EQ(f().txtImmagini[4]->testo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(f().txtFumetti[0]->ToolTipText(), "Trova altri Fumetti dello stesso Personaggio");
    // In a Qt caption "&&" shows one ampersand and a single "&" marks the shortcut letter, so this
    // reads R&B with R as the shortcut.
    EXPECT_EQ(f().OptionGenereCanzone[6]->text(), "&R&&B");
    EXPECT_EQ(f().CheckBolli->text(), "Non &timbrato");
    EXPECT_EQ(f().Option1[6]->text(), "Tessere &Telefoniche");
    EXPECT_EQ(f().OptionGenereFilm.size(), 11u);
    EXPECT_EQ(f().OptionGenereGame.size(), 7u);
    EXPECT_EQ(f().FrameCollezioni->title(), "Gestione Dati");
    EXPECT_EQ(f().cmdRimuoviScheda->toolTip(), "Elimina La Scheda Corrente ed i relativi Dati!");
    // Asked relative to its page, because a page that is not the current tab is hidden together
    // with all it holds.
    EXPECT_TRUE(f().Frame3->isVisibleTo(f().STAB->widget(colCanzoni)));
}

// The limit applies to typed keys only. A stored value longer than the limit must survive being
// shown, or it could be lost on the next write.
TEST_F(Pagine, MaximumLengthLimitsTypingButNeverCutsAShownValue) {
    CasellaTesto* anno = f().txtCanzoni[4];
    anno->setText("199999"); // set by the program: kept whole
    EXPECT_EQ(anno->Text(), "199999");
    anno->setText("");
    // Keys go to the line edit inside the box, not to the box itself.
    anno->riga()->setFocus();
    QTest::keyClicks(anno->riga(), "12345");
    EXPECT_EQ(anno->Text(), "1234");
    anno->setText("199999");
    // Puts the cursor at the end without selecting, so Backspace removes one character and not the
    // whole text.
    anno->riga()->end(false);
    QTest::keyClick(anno->riga(), Qt::Key_Backspace); // a long value can still be shortened
    EXPECT_EQ(anno->Text(), "19999");
    // Five characters are still over the limit of four, so nothing can be added yet.
    QTest::keyClicks(anno->riga(), "7");
    EXPECT_EQ(anno->Text(), "19999");

    CasellaTesto* note = f().txtCanzoni[5]; // several lines, at most 255 characters
    const QString lungo(300, QLatin1Char('x'));
    note->setText(lungo);
    EXPECT_EQ(note->Text(), lungo);
    // One short of 255: of the three letters typed below, only the first fits.
    note->setText(QString(254, QLatin1Char('y')));
    note->testo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(note->testo(), "abc");
    EXPECT_EQ(note->Text().size(), 255);
}

TEST_F(Pagine, BoxesReportRealChangesOnlyWithCrLfLineBreaks) {
    for (CasellaTesto* c : {f().txtFilm[0], f().txtFilm[6]}) {
        int cambi = 0;
        // Declared after cambi and so destroyed before it, which ends the connection while the
        // counter still exists.
        QObject contesto;
        QObject::connect(c, &CasellaTesto::Change, &contesto, [&] { ++cambi; });
        c->setText("uno\r\ndue");
        // The same text again must not count as a change. For this the box has to compare it in
        // the CR LF form it gives back.
        c->setText("uno\r\ndue");
        EXPECT_EQ(cambi, 1);
        c->setText("");
        EXPECT_EQ(cambi, 2);
    }
    // A single LF comes back as CR LF, so text read from a box can differ from the text that was
    // set.
    f().txtFilm[6]->setText("a\nb");
    EXPECT_EQ(f().txtFilm[6]->Text(), "a\r\nb");
}
