// Editing on the collection pages: what a box's change writes and refreshes, key filters,
// focus, the address book's checks and the suggestions of stored values.

#include "core/impostazioni.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/modifica.h"
#include "entry/ui/frmsuggerisci.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "profilo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

const QVariant Null;

// Midnight matters here: TestoCampo leaves out a midnight time, so a day built this way compares
// equal to a typed date such as 15/08/2004.
QDateTime giorno(int a, int m, int g) {
    return QDateTime(QDate(a, m, g), QTime(0, 0));
}

// A picture file of the given size in pixels, in the format its extension names.
QString figura(const QString& nome, int larghezza, int altezza) {
    QImage img(larghezza, altezza, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString percorso = testenv::root() + "/" + nome;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(img.save(percorso)) << percorso.toStdString();
    return percorso;
}

// The smallest GIF there is (Qt reads GIF but does not write it).
QString gif() {
    static const unsigned char dati[] = {'G', 'I', 'F',  '8',  '9',  'a', 1,   0, 1,   0,    0x80,
                                         0,   0,   0xff, 0xff, 0xff, 0,   0,   0, '!', 0xf9, 4,
                                         1,   0,   0,    0,    0,    ',', 0,   0, 0,   0,    1,
                                         0,   1,   0,    0,    2,    2,   'D', 1, 0,   ';'};
    // The length is passed explicitly since the data holds zero bytes; built from the pointer
    // alone, the array would end at the first of them.
    return testenv::writeFile("piccola.gif",
                              QByteArray(reinterpret_cast<const char*>(dati), sizeof dati));
}

} // namespace

// Fixture for the pages' boxes. The form from f() is reached by page number and box number, and
// the tests compare what a box shows with what riga() reads back from the table.
class Caselle : public Profilo {
protected:
    static void salvataggio(const QString& valore) {
        ScriviImpostazione(SezioneUtente(), "SaveAlways", valore);
    }

    // A new record holding the values, made current and shown on its page.
    static int mostra(int indice, const Riga& valori) {
        // The recordset is closed before the row is added and opened again after it, so MoveLast
        // lands on the new row. Without a current record a later change in a box would have
        // nothing to write to.
        ChiudiRecordsetCollezione(indice);
        const int id = aggiungi(indice, valori);
        ApriRecordsetCollezione(indice, NomeCollezione(indice)).MoveLast();
        VisualizzaRecord(indice);
        return id;
    }

    // The second number is the box's position on its page, the same one RegolaPerCasella takes to
    // find the column behind it.
    static CasellaTesto* box(int indice, int k) { return f().Casella(indice, k); }
};

// Runs one table of cases under four values of the setting. Each case stores a first value, shows
// the record, replaces the box's text and reads the column back: with immediate saving it must
// hold the last value of the case, otherwise still the first.
TEST_F(Caselle, AChangeWritesItsColumnAtOnceOnlyWithImmediateSaving) {
    struct Caso {
        int indice, k;
        QVariant prima;
        QString testo;
        QVariant dopo; // with immediate saving
    };
    // A fixed day in the past, so that a column left alone cannot be mistaken for one that fell
    // back to today.
    const QDateTime marzo = giorno(2003, 3, 1);
    // Each row gives page, box, stored value, new text and expected column. For example
    // {colCanzoni, 4, 1999, "2.5", 2} stores 1999, types 2.5 and expects 2, while "3.5" gives 4
    // since halves go to the even neighbour. Where the last value equals the first, the change
    // must be refused even with immediate saving, as with "99999" in the same box.
    const std::vector<Caso> casi = {
        // Texts, and the boxes that are not written while blank.
        {colCanzoni, 0, "Volare", "", "Volare"},
        {colCanzoni, 0, "Volare", "   ", "Volare"},
        {colCanzoni, 0, "Volare", " Nel blu ", " Nel blu "},
        {colCanzoni, 1, "Modugno", "  ", "Modugno"},
        {colCanzoni, 2, "Album", "", ""},
        {colFilm, 0, "Alien", "", "Alien"},
        {colVideoGiochi, 0, "Doom", " ", "Doom"},
        {colCartoline, 0, "Italia", "", "Italia"},
        {colMonete, 0, "Grecia", "  ", "Grecia"},
        {colFrancobolli, 0, "Svizzera", "", "Svizzera"},
        {colSchedeTelefoniche, 2, "Italia", " ", "Italia"},
        {colRubrica, 0, "Mario", "", "Mario"},
        {colRubrica, 4, "Roma", "L'Aquila", "L'Aquila"},
        {colRubrica, 5, "RM", "AQ", "AQ"},
        {colLibri, 0, "Emma", "   ", "Emma"},
        {colFumetti, 0, "Tex", "", "Tex"},
        {colFumetti, 1, "Il ritorno", " ", "Il ritorno"},
        {colImmagini, 0, "Tramonto", "", ""},
        {colOviniKinder, 0, "Puffi", "", ""},
        {colFilm, 6, "uno", "uno\r\ndue", "uno\r\ndue"},
        // Whole numbers: leading number, halves to even, out of range leaves the column.
        {colCanzoni, 4, 1999, "12abc", 12},
        {colCanzoni, 4, 1999, "", 0},
        {colCanzoni, 4, 1999, "2.5", 2},
        {colCanzoni, 4, 1999, "3.5", 4},
        {colCanzoni, 4, 1999, "99999", 1999},
        {colCanzoni, 7, 10, "+185", 185},
        {colFilm, 3, 100, "90abc", 90},
        {colFrancobolli, 1, 1950, "40000", 1950},
        {colRubrica, 2, 30, "300", 30},
        {colSchedeTelefoniche, 0, 5, "70000", 70000},
        {colSchedeTelefoniche, 0, 5, "3000000000", 5},
        {colFumetti, 11, 10, "2.5", 2},
        // Decimals.
        {colMonete, 1, 1.5, "2.25", 2.25},
        {colMonete, 2, 1.5, "", 0.0},
        {colFrancobolli, 3, 0.5, "12abc", 12.0},
        {colFumetti, 4, 1.0, "3.5", 3.5},
        // Dates: the locale's order, today for anything else.
        {colCartoline, 1, marzo, "15/08/2004", giorno(2004, 8, 15)},
        {colCartoline, 1, marzo, "31/02/2003", Oggi()},
        {colCartoline, 1, marzo, "", Oggi()},
        {colSchedeTelefoniche, 3, marzo, "1/1/2010", giorno(2010, 1, 1)},
        {colImmagini, 2, marzo, "ieri", Oggi()},
    };
    for (int i = 1; i <= NumeroCollezioni; ++i)
        crea(i);
    // Unset and "no" wait for the save; any other text, "No" too, writes at once.
    for (const char* modo : {"", "no", "No", "yes"}) {
        // The empty mode writes no setting at all, so it tests the absent one. It has to come
        // first: later passes only overwrite the setting and nothing in the loop removes it.
        if (*modo)
            salvataggio(modo);
        // The comparison is case sensitive on purpose: "no" defers the writing, while "No" counts
        // as any other text and writes at once.
        const bool subito = *modo && QString(modo) != "no";
        for (size_t n = 0; n < casi.size(); ++n) {
            const Caso& c = casi[n];
            const QString colonna = RegolaPerCasella(c.indice, c.k)->colonna;
            // Every case gets its own new record, so a value written by one case cannot pass for
            // the result of the next.
            const int id = mostra(c.indice, {{colonna, c.prima}});
            // Showing a record also fills its boxes. With immediate saving this check catches a
            // page that writes while it is being filled, before the test has changed anything.
            EXPECT_EQ(TestoCampo(riga(c.indice, id)[colonna]), TestoCampo(c.prima))
                << "showing changed case " << n;
            box(c.indice, c.k)->setText(c.testo);
            // Both sides are compared as text, so the number type the column gives back does not
            // matter: 12.0 and 12 both read "12".
            EXPECT_EQ(TestoCampo(riga(c.indice, id)[colonna]),
                      TestoCampo(subito ? c.dopo : c.prima))
                << "mode '" << modo << "' case " << n;
        }
    }
}

// Typing differs from setText because each key is a change of its own. A number that ends out of
// range has therefore already stored its shorter beginnings, and the column keeps the last one
// that fitted.
TEST_F(Caselle, KeystrokesAreWrittenOneByOne) {
    crea(colRubrica);
    crea(colFrancobolli);
    salvataggio("yes");
    const int contatto = mostra(colRubrica, {{"nome", "Mario"}, {"anni", 7}});
    box(colRubrica, 2)->setText("");
    // The keys give 3, 30 and 300 in turn. The third value is refused, so the box and the column
    // disagree from here on: the box keeps what was typed.
    QTest::keyClicks(box(colRubrica, 2)->riga(), "300");
    EXPECT_EQ(box(colRubrica, 2)->Text(), "300");
    EXPECT_EQ(riga(colRubrica, contatto)["anni"].toInt(), 30); // a byte holds no 300

    const int bollo = mostra(colFrancobolli, {{"paese", "Italia"}, {"anno", 1950}});
    box(colFrancobolli, 1)->setText("");
    QTest::keyClicks(box(colFrancobolli, 1)->riga(), "40000");
    // The column passes through 4, 40, 400 and 4000; 40000 is above 32767, the highest value of a
    // 16-bit column, so the last key changes nothing.
    EXPECT_EQ(riga(colFrancobolli, bollo)["anno"].toInt(), 4000);

    // Only the changed box's column is written.
    box(colFrancobolli, 4)->setText("nota");
    const QVariantMap r = riga(colFrancobolli, bollo);
    EXPECT_EQ(r["note"].toString(), "nota");
    // Columns that never got a value must still be null. A handler that wrote the whole page back
    // would have turned them into 0 or an empty text.
    EXPECT_FALSE(r["valore_legale"].isValid());
    EXPECT_FALSE(r["immagine"].isValid());
}

// Immediate saving needs an open recordset with a current record. Both ways of lacking one are
// tried here, and in neither may the change fail or create a row.
TEST_F(Caselle, WithoutRecordsOrRecordsetNothingIsWritten) {
    salvataggio("yes");
    crea(colLibri);
    box(colLibri, 2)->setText("Einaudi"); // the collection's recordset is not open
    EXPECT_TRUE(ids(colLibri).empty());
    f().setTab(colLibri); // gives the collection its first record
    const int id = ids(colLibri).front();
    // Deletes through the recordset itself, without the form's own commands, so the page still
    // shows the box while no record stands behind it.
    RecordsetCollezione(colLibri)->Delete();
    box(colLibri, 2)->setText("Adelphi");
    EXPECT_TRUE(ids(colLibri).empty()) << id;
}

// With immediate saving on, merely leafing through records could rewrite them in a slightly
// different form. For every collection this stores one full and one empty record, shows both, and
// compares the columns with what was there before.
TEST_F(Caselle, ShowingRecordsUnderAnItalianLocaleChangesNoStoredValue) {
    // The test proves something only where the decimal sign is a comma: there a number shown in
    // one form and read in another would lose its fraction.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    salvataggio("yes");
    for (int indice = 1; indice <= NumeroCollezioni; ++indice) {
        SCOPED_TRACE(NomeCollezione(indice).toStdString());
        crea(indice);
        Riga pieno;
        // Builds the full record from the schema, so a column added to a collection is covered
        // without a change here, as long as its type is among those handled below.
        for (const dao::FieldDef& c : SchemaCollezione(indice)) {
            // The id is not supplied: aggiungi returns it, and it is used below to find the row
            // again.
            if (c.Name == "id")
                continue;
            // The columns known by name come before the tests on type, or they would get the
            // general value of their type. The general values are easy to damage: an apostrophe
            // and a trailing blank in texts, a line break in memos, a fraction in decimals, a time
            // of day in dates. Texts are cut to the column's size. 1234.5625 has an exact binary
            // form, so it can be compared for equality.
            QVariant v;
            if (c.Name == "supporto")
                v = indice == colCanzoni ? "MP" : indice == colFilm ? "VHS" : "PSX";
            else if (c.Name == "genere")
                v = 3;
            else if (c.Name == "giudizio")
                v = 7;
            else if (c.Type == dao::dbText)
                v = QString("L'%1 ").arg(c.Name).left(c.Size);
            else if (c.Type == dao::dbMemo)
                v = "prima riga\r\nseconda riga";
            else if (c.Type == dao::dbByte)
                v = 42;
            else if (c.Type == dao::dbInteger)
                v = -1999;
            else if (c.Type == dao::dbLong)
                v = 2000000000;
            else if (c.Type == dao::dbDouble)
                v = 1234.5625;
            else if (c.Type == dao::dbDate)
                v = QDateTime(QDate(1999, 12, 31), QTime(13, 45, 10));
            else if (c.Type == dao::dbBoolean)
                v = true;
            pieno.push_back({c.Name, v});
        }
        const int idPieno = aggiungi(indice, pieno);
        // A record without any value shows whether a blank box turns a null column into an empty
        // text, a zero or today's date.
        const int idVuoto = aggiungi(indice, {});
        // The reference is read back from the table before the page shows anything, so whatever
        // storing itself does to a value is not held against the page.
        const QVariantMap primaPieno = riga(indice, idPieno);
        const QVariantMap primaVuoto = riga(indice, idVuoto);

        // Opening the page shows the full record; next shows the empty one and previous the full
        // one again. The checks on txtID make sure that both have really been on screen.
        f().setTab(indice);
        EXPECT_EQ(f().txtID->text(), QString::number(idPieno));
        f().cmdNextRecord_Click();
        EXPECT_EQ(f().txtID->text(), QString::number(idVuoto));
        f().cmdPrevRecord_Click();

        const QVariantMap dopoPieno = riga(indice, idPieno);
        for (auto it = primaPieno.begin(); it != primaPieno.end(); ++it)
            EXPECT_EQ(dopoPieno[it.key()], it.value()) << it.key().toStdString();
        // For the empty record only the columns tied to a text box are compared, since
        // RegoleCaselle lists just those.
        const QVariantMap dopoVuoto = riga(indice, idVuoto);
        for (const RegolaCasella& r : RegoleCaselle(indice))
            EXPECT_EQ(dopoVuoto[r.colonna], primaVuoto[r.colonna]) << r.colonna.toStdString();
    }
}

// A playback device that only says yes.
class Muto : public audio::Dispositivo {
public:
    bool Apri(const QString&) override { return true; }
    bool Suona() override { return true; }
    QString Modo() const override { return "playing"; }
};

// Follows two boxes of the songs page: 7, whose tooltip spells out a duration, and 6, the path of
// the sound file, whose change closes the song being played. The audio commands are recorded, so
// their order can be checked as well.
TEST_F(Caselle, TooltipsAndPlaybackFollowTheSongsBoxes) {
    // Every device made while the test runs is a Muto, so playback succeeds without sound hardware
    // and without the files existing.
    audio::FabbricaGuard guard([] { return std::make_unique<Muto>(); });
    QStringList comandi;
    audio::ImpostaOsservatore([&](const QString& c, int) { comandi << c; });
    box(colCanzoni, 7)->setText("185");
    // 185 seconds are 3 times 60 plus 5, which gives the 3 and the 5 of the text.
    EXPECT_EQ(box(colCanzoni, 7)->ToolTipText(), "3mim. 5sec.");
    box(colCanzoni, 7)->setText("");
    EXPECT_EQ(box(colCanzoni, 7)->ToolTipText(), "");
    // The duration box has no part in playback, so its two changes must not have sent any command.
    EXPECT_TRUE(comandi.isEmpty());

    // A song playing stops as soon as the file's path changes.
    SuonaFile("/musica/brano.mp3", false);
    // Forgets the commands that started the song, so that the list below holds only what the
    // change of path sends.
    comandi.clear();
    box(colCanzoni, 6)->setText("/musica/altro.mp3");
    EXPECT_EQ(box(colCanzoni, 6)->ToolTipText(), "/musica/altro.mp3");
    // The alias is closed first, then the path. The second command names the path that has just
    // been put in the box, not that of the song that was playing.
    EXPECT_EQ(comandi, QStringList({"close suono", "close /musica/altro.mp3"}));
    QString modo;
    // Asking for the alias must now fail, which shows that the device is really closed and not
    // merely that a command was sent.
    EXPECT_NE(audio::mciSendString("status suono mode", &modo), audio::mciOk);

    // Also when another record is shown.
    crea(colCanzoni);
    aggiungi(colCanzoni, {{"titolo", "A"}, {"filemp3", "/musica/a.mp3"}});
    aggiungi(colCanzoni, {{"titolo", "B"}, {"filemp3", "/musica/b.mp3"}});
    // The first record is on the page before the song starts; moving on then changes the path box
    // from a.mp3 to b.mp3 and goes through the same closing as a change by hand.
    f().setTab(colCanzoni);
    SuonaFile("/musica/a.mp3", false);
    comandi.clear();
    f().cmdNextRecord_Click();
    EXPECT_EQ(comandi, QStringList({"close suono", "close /musica/b.mp3"}));
}

// For each page with a picture the path box is taken through readable files, a false picture, a
// missing file and an empty text, first without writing and then with immediate saving. The
// preview must always match the current text and never keep an earlier picture.
TEST_F(Caselle, PicturePathsPreviewTheirFile) {
    struct Pagina {
        int indice, k;
        Immagine* figura;
        bool tooltipSempre; // the tooltip follows at every change, not only when written
    };
    // Pairs each page's path box with the label that shows its picture. The last value tells
    // whether the tooltip changes even while nothing is written.
    const Pagina pagine[] = {
        {colFilm, 5, f().ImageFilm, true},
        {colVideoGiochi, 5, f().ImageGiochi, false},
        {colCartoline, 4, f().ImageCartoline, false},
        {colFrancobolli, 5, f().ImageBolli, false},
        {colSchedeTelefoniche, 4, f().ImageTelefono, false},
        {colOviniKinder, 1, f().ImageKinder, false},
        {colLibri, 7, f().ImageLibri, true},
        {colImmagini, 3, f().ImageImmagini, false},
        {colFumetti, 14, f().ImageFumetti, false},
    };
    // The files differ in format and in size, so the size of the pixmap is enough to tell which of
    // them is being shown.
    const QStringList figure = {figura("a.png", 40, 30), figura("b.jpg", 64, 48),
                                figura("c.bmp", 20, 20), gif()};
    // The name promises a picture but the content is plain text, so looking at the extension or at
    // the file's existence is not enough to accept it.
    const QString nonFigura = testenv::writeFile("testo.jpg", "non sono una figura");
    const QString mancante = testenv::root() + "/mancante.png";
    for (const Pagina& p : pagine) {
        SCOPED_TRACE(NomeCollezione(p.indice).toStdString());
        CasellaTesto* c = box(p.indice, p.k);
        EXPECT_EQ(f().Anteprima(p.indice), p.figura);
        int n = 0;
        for (const QString& file : figure) {
            c->setText(file);
            ASSERT_FALSE(p.figura->pixmap().isNull()) << file.toStdString();
            EXPECT_EQ(p.figura->pixmap().size(), QImage(file).size());
            // Nothing is written at this stage, so only the pages marked in the table may have a
            // tooltip; on the others it must stay empty.
            EXPECT_EQ(c->ToolTipText(), p.tooltipSempre ? file : QString());
            ++n;
        }
        // Blanks around an existing path still find the file.
        c->setText("  " + figure[0] + " ");
        EXPECT_EQ(p.figura->pixmap().size(), QSize(40, 30));
        c->setText(nonFigura); // no picture, never the one shown before
        EXPECT_TRUE(p.figura->pixmap().isNull());
        c->setText(mancante);
        EXPECT_TRUE(p.figura->pixmap().isNull());
        // A real picture is loaded before the box is cleared. The preview was already empty after
        // the missing file, and clearing it then would prove nothing.
        c->setText(figure[1]);
        c->setText("");
        EXPECT_TRUE(p.figura->pixmap().isNull());
        EXPECT_EQ(c->ToolTipText(), QString());

        // Written at once, the path becomes the tooltip on every picture page.
        crea(p.indice);
        salvataggio("yes");
        const int id = mostra(p.indice, {});
        c->setText(figure[2]);
        EXPECT_EQ(c->ToolTipText(), figure[2]);
        EXPECT_EQ(riga(p.indice, id)["immagine"].toString(), figure[2]);
        // Back to deferred saving, or the next page's first half would run with the tooltips of
        // immediate saving.
        salvataggio("no");
    }
    // Pages without a picture box.
    EXPECT_EQ(f().Anteprima(colCanzoni), nullptr);
    EXPECT_EQ(f().Anteprima(colMonete), nullptr);
    EXPECT_EQ(f().Anteprima(colRubrica), nullptr);
}

// The preview label has two modes. When it stretches its contents it fills the whole box;
// otherwise it follows the picture's size, two pixels larger each way and never beyond the box.
TEST_F(Caselle, PicturesPageSizesItsPreviewForItsMode) {
    Immagine* img = f().ImageImmagini;
    CasellaTesto* percorso = box(colImmagini, 3);
    const QString piccola = figura("piccola.png", 100, 50);
    const QString grande = figura("grande.png", 1000, 800);
    const QString alta = figura("alta.png", 120, 400);
    // At 15 twips to the pixel, 4095 / 15 is 273 and 2415 / 15 is 161.
    const QSize box(273, 161); // 4095 x 2415 twips
    ASSERT_TRUE(img->hasScaledContents());
    for (const QString& file : {piccola, grande}) {
        percorso->setText(file);
        EXPECT_EQ(img->size(), box);
        EXPECT_FALSE(img->isHidden());
    }
    // Natural size: the picture's own size, cut to the box.
    img->setScaledContents(false);
    struct Caso {
        QString file;
        QSize atteso;
    };
    // 100 x 50 becomes 102 x 52. 1000 x 800 exceeds the box both ways and gets exactly its size.
    // 120 x 400 is cut in height only, to 122 x 161, so width and height are limited separately.
    for (const Caso& c : {Caso{piccola, {102, 52}}, Caso{grande, box}, Caso{alta, {122, 161}}}) {
        percorso->setText(c.file);
        EXPECT_EQ(img->size(), c.atteso) << c.file.toStdString();
        EXPECT_FALSE(img->isHidden());
    }
    // Cleared or kept, the box keeps its size.
    percorso->setText("");
    EXPECT_TRUE(img->pixmap().isNull());
    // This is the size left by the tall picture, the last case of the loop. An empty path, and the
    // unreadable file after it, remove the picture without touching the size.
    EXPECT_EQ(img->size(), QSize(122, 161));
    percorso->setText(testenv::writeFile("x.png", "no"));
    EXPECT_EQ(img->size(), QSize(122, 161));
    img->setScaledContents(true);
    percorso->setText(piccola);
    EXPECT_EQ(img->size(), box);
}

// Sends the same eight keys to every box of every page and compares what arrives with the filter
// expected there. It then tries Backspace and pasting, which reach the box by other routes than a
// plain character.
TEST_F(Caselle, KeyFiltersOfEveryPage) {
    using F = FiltroTasti;
    // The keys are page number and box number. A box missing from this map is expected to have no
    // filter, so one added or dropped anywhere makes the test fail until the map is updated.
    const std::map<std::pair<int, int>, F> filtrate = {
        {{1, 4}, F::CifrePiu},   {{1, 7}, F::CifrePiu}, {{2, 3}, F::Cifre},   {{2, 4}, F::Cifre},
        {{3, 4}, F::Cifre},      {{4, 1}, F::Data},     {{5, 1}, F::Cifre},   {{5, 2}, F::Cifre},
        {{5, 3}, F::Cifre},      {{6, 1}, F::Cifre},    {{6, 2}, F::Cifre},   {{6, 3}, F::Cifre},
        {{7, 0}, F::Cifre},      {{7, 3}, F::Data},     {{8, 2}, F::Cifre},   {{8, 6}, F::Cifre},
        {{8, 7}, F::Cifre},      {{8, 8}, F::Cifre},    {{8, 9}, F::Cifre},   {{10, 3}, F::Cifre},
        {{10, 4}, F::CifreMeno}, {{11, 2}, F::Data},    {{12, 3}, F::Data},   {{12, 4}, F::Cifre},
        {{12, 8}, F::Cifre},     {{12, 9}, F::Cifre},   {{12, 11}, F::Cifre}, {{12, 12}, F::Cifre},
    };
    // What is left of the eight keys under each filter. The date filter lets both slashes through
    // but neither the hyphen nor the point.
    const std::map<F, QString> passano = {{F::Nessuno, "a5+-/\\.x"},
                                          {F::Cifre, "5"},
                                          {F::CifrePiu, "5+"},
                                          {F::CifreMeno, "5-"},
                                          {F::Data, "5/\\"}};
    QApplication::clipboard()->setText("77");
    for (int indice = 1; indice <= NumeroCollezioni; ++indice)
        for (int k = 0; k < NumeroCaselle(indice); ++k) {
            const auto it = filtrate.find({indice, k});
            const F filtro = it == filtrate.end() ? F::Nessuno : it->second;
            CasellaTesto* c = box(indice, k);
            QWidget* w = c->widget();
            SCOPED_TRACE(QString("%1 box %2").arg(NomeCaselle(indice)).arg(k).toStdString());
            c->setText("");
            for (const char t : std::string("a5+-/\\.x"))
                QTest::keyClick(w, t);
            // A maximum length of zero or less means no limit; 100 then stands for more than the
            // keys can fill. An unfiltered box limited to 2 would keep just "a5".
            const int limite = c->MaxLength() > 0 ? c->MaxLength() : 100;
            EXPECT_EQ(c->Text(), passano.at(filtro).left(limite));

            // Backspace always passes; Ctrl+V pastes only where no filter stands.
            c->setText("12");
            // A box is backed by either a one-line or a multi-line editor, and riga() is null for
            // the second kind. The caret has to stand at the end, so that Backspace removes the 2
            // and leaves "1".
            if (c->riga())
                c->riga()->end(false);
            else
                c->testo()->moveCursor(QTextCursor::End);
            QTest::keyClick(w, Qt::Key_Backspace);
            EXPECT_EQ(c->Text(), "1");
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            // The pasted result "177" needs three characters. In a shorter box it would be cut by
            // the length and say nothing about the filter.
            if (limite >= 3) {
                EXPECT_EQ(c->Text(), filtro == F::Nessuno ? "177" : "1");
            }
        }
    // Enter is refused in a filtered box and breaks the line of a box of several lines.
    int invio = 13;
    // The handler takes the key code by reference and refuses a key by setting it to 0. Box 4
    // holds the year and is filtered; box 5 holds the notes and is not.
    f().txtCanzoni_KeyPress(4, invio);
    EXPECT_EQ(invio, 0);
    // Set again because the call above has changed it to 0.
    invio = 13;
    f().txtCanzoni_KeyPress(5, invio);
    EXPECT_EQ(invio, 13);
    box(colCanzoni, 5)->setText("uno");
    box(colCanzoni, 5)->testo()->moveCursor(QTextCursor::End);
    QTest::keyClick(box(colCanzoni, 5)->widget(), Qt::Key_Return);
    QTest::keyClicks(box(colCanzoni, 5)->widget(), "due");
    EXPECT_EQ(box(colCanzoni, 5)->Text(), "uno\r\ndue");
}

// Entering a box with the Tab key must select everything in it, both in a one-line box and in one
// of several lines, so that typing replaces the old value.
TEST_F(Caselle, TabbingIntoABoxSelectsItsWholeText) {
    crea(colCanzoni);
    aggiungi(colCanzoni,
             {{"titolo", "T"}, {"autore", "Autore"}, {"anno", 1999}, {"note", "riga\r\naltra"}});
    f().show();
    QApplication::setActiveWindow(&f());
    // Keyboard focus goes only to widgets of the active window; without this wait the focus checks
    // below would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f(), testenv::kAttesa));
    f().setTab(colCanzoni);
    // Starts one box earlier, so that the year box is entered by a real Tab key and not by a call.
    box(colCanzoni, 3)->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box(colCanzoni, 4)->riga());
    EXPECT_EQ(box(colCanzoni, 4)->riga()->selectedText(), "1999");
    EXPECT_EQ(box(colCanzoni, 4)->riga()->selectionStart(), 0);
    QTest::keyClicks(QApplication::focusWidget(), "2001"); // typing replaces it
    EXPECT_EQ(box(colCanzoni, 4)->Text(), "2001");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box(colCanzoni, 5)->testo());
    // "riga" and "altra" make 9 characters, and Qt counts the line break between them as one,
    // whatever pair of characters the stored text uses.
    EXPECT_EQ(box(colCanzoni, 5)->testo()->textCursor().selectedText().size(), 10);
    EXPECT_EQ(box(colCanzoni, 5)->testo()->textCursor().selectionStart(), 0);
}

// Leaving the mail or web box checks its text. A valid one is tidied up and stored, an empty one
// is accepted, and any other brings a message and puts the focus back. Immediate saving is on, so
// the column can be read after each step.
TEST_F(Caselle, AddressBookChecksItsMailAndWebBoxesOnLeaving) {
    // Message boxes and beeps are recorded by the script instead of appearing, so the test can
    // count them and does not wait for an answer.
    dialogs::ScriptGuard script;
    const QString titolo = dialogs::applicationTitle();
    // Replaces the application's title with a known one, because the message is expected to carry
    // it; the last line puts the old one back.
    dialogs::setApplicationTitle("Velmora");
    crea(colRubrica);
    salvataggio("yes");
    const int id = aggiungi(colRubrica, {{"nome", "Mario"}});
    f().show();
    QApplication::setActiveWindow(&f());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f(), testenv::kAttesa));
    f().setTab(colRubrica);
    CasellaTesto* mail = box(colRubrica, 10);
    CasellaTesto* web = box(colRubrica, 12);
    // Enters the box, replaces its text and leaves for the note box, which has no check of its
    // own. The events are processed before returning, so a focus sent back to the refused box has
    // arrived when the caller looks.
    const auto esci = [&](CasellaTesto* c, const QString& testo) {
        c->SetFocus();
        c->setText(testo);
        box(colRubrica, 11)->SetFocus(); // the note box, between the two
        QCoreApplication::processEvents();
    };

    esci(mail, "Mario.Rossi@Example.IT");
    EXPECT_EQ(mail->Text(), "mario.rossi@example.it");
    // The text in small letters is itself a change of the box, so the column receives it too and
    // not only the typed form.
    EXPECT_EQ(riga(colRubrica, id)["email"].toString(), "mario.rossi@example.it");
    EXPECT_EQ(QApplication::focusWidget(), box(colRubrica, 11)->testo());
    EXPECT_EQ(script->count("msgbox"), 0);

    esci(mail, "Mario.Rossi");
    // A refused address is left exactly as typed, capitals included, so the user can correct it.
    EXPECT_EQ(mail->Text(), "Mario.Rossi");
    EXPECT_EQ(QApplication::focusWidget(), mail->riga());
    EXPECT_EQ(riga(colRubrica, id)["email"].toString(), "Mario.Rossi"); // stored as typed
    // Stops the test when no message came, because the lines below read the last one through a
    // pointer.
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->count("beep"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Immettere un indirizzo Email valido oppure lasciare il campo vuoto!");
    EXPECT_EQ(script->last("msgbox")->Style, 64);
    EXPECT_EQ(script->last("msgbox")->Title, "Velmora");
    // Emptying the box is the accepted way out. Had the refused text stayed, moving on to the web
    // box would have brought the message again.
    esci(mail, "");
    EXPECT_EQ(QApplication::focusWidget(), box(colRubrica, 11)->testo());

    esci(web, "WWW.Example.IT");
    EXPECT_EQ(web->Text(), "http://www.example.it");
    EXPECT_EQ(riga(colRubrica, id)["web"].toString(), "http://www.example.it");
    // An address that already has its scheme, in capitals or not, is only put in small letters;
    // the prefix is not added a second time.
    esci(web, "HTTP://Example.it");
    EXPECT_EQ(web->Text(), "http://example.it");
    esci(web, "localhost");
    EXPECT_EQ(QApplication::focusWidget(), web->riga());
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Immettere un indirizzo Internet valido oppure lasciare il campo vuoto!");
    // One message for each of the two refusals: the accepted and the empty texts have caused none.
    EXPECT_EQ(script->count("msgbox"), 2);
    esci(web, "");

    // Other boxes of the page are not checked.
    esci(box(colRubrica, 1), "ROSSI");
    EXPECT_EQ(box(colRubrica, 1)->Text(), "ROSSI");
    EXPECT_EQ(script->count("msgbox"), 2);
    dialogs::setApplicationTitle(titolo);
}

// Fixture for the list of stored values that opens on a click in a box. The static hook
// AttesaModale runs in place of the modal wait, which lets a test act on the open list from inside
// the call that opened it.
class SuggerimentiFinestra : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colCanzoni);
        crea(colRubrica);
        // Six rows but four albums when case is ignored: Anime and Blu occur twice with different
        // capitals. The order is mixed as well, so a sorted list cannot come from the order of
        // insertion.
        for (const char* album : {"Blu", "anime", "Anime", "Cuore", "blu", "Zeta"})
            aggiungi(colCanzoni, {{"titolo", "T"}, {"album", album}, {"anno", 1999}});
        // Mario is added first, so his is the record shown when the address book page opens; the
        // tests rely on this to know which row a chosen city is written to.
        id = aggiungi(colRubrica, {{"nome", "Mario"}, {"città", "Roma"}});
        aggiungi(colRubrica, {{"nome", "Anna"}, {"città", "L'Aquila"}});
        aggiungi(colRubrica, {{"nome", "Ugo"}, {"città", "Milano"}});
        f().show();
        f().setTab(colCanzoni);
    }
    void TearDown() override {
        // The hook is static and outlasts the test, while some of the functions put into it refer
        // to local variables. It is cleared before the base class takes the rest down.
        frmSuggerisci::AttesaModale = nullptr;
        Profilo::TearDown();
    }

    // Clicks a box with the modifiers and tells whether the list opened, cancelling it.
    bool apre(int indice, int k, Qt::KeyboardModifiers mod,
              Qt::MouseButton bottone = Qt::LeftButton) {
        bool aperta = false;
        // The hook is called only when a list opens, so the flag stays false when the click is
        // ignored. Escape closes the list again without changing the box.
        frmSuggerisci::AttesaModale = [&](frmSuggerisci& s) {
            aperta = true;
            QTest::keyClick(s.Combo, Qt::Key_Escape);
        };
        CasellaTesto* c = f().Casella(indice, k);
        QTest::mouseClick(c->widget(), bottone, mod);
        return aperta;
    }

    int id = 0;
};

// The setting holds a number for the modifier that must be held during a left click: 1 for Shift,
// 2 for Control, 4 for Alt. When it is absent Control applies.
TEST_F(SuggerimentiFinestra, TheModifierKeyOfTheSettingOpensTheList) {
    struct Caso {
        const char* impostazione; // "" leaves it unset
        Qt::KeyboardModifiers mod;
        Qt::MouseButton bottone;
        bool apre;
    };
    const Qt::KeyboardModifiers nessuno = Qt::NoModifier;
    // The modifiers must match exactly: with "1", Shift and Control together open nothing. The
    // text "x" behaves as no modifier, so a plain click opens the list, and under "0" a click with
    // Control does not.
    const Caso casi[] = {
        {"", Qt::ControlModifier, Qt::LeftButton, true},
        {"", Qt::ShiftModifier, Qt::LeftButton, false},
        {"", nessuno, Qt::LeftButton, false},
        {"", Qt::ControlModifier, Qt::RightButton, false},
        {"1", Qt::ShiftModifier, Qt::LeftButton, true},
        {"1", Qt::ControlModifier, Qt::LeftButton, false},
        {"1", Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, false},
        {"4", Qt::AltModifier, Qt::LeftButton, true},
        {"x", nessuno, Qt::LeftButton, true},
        {"0", Qt::ControlModifier, Qt::LeftButton, false},
    };
    for (const Caso& c : casi) {
        // The cases without a setting come first for the same reason that it is only ever written
        // here, never removed.
        if (*c.impostazione)
            ScriviImpostazione(SezioneUtente(), "modalitàFacilitata", c.impostazione);
        EXPECT_EQ(apre(colCanzoni, 2, c.mod, c.bottone), c.apre)
            << c.impostazione << " " << c.mod.toInt() << " " << c.bottone;
    }
    // Boxes that offer nothing: the year, the province (drawn with the pointer all the same).
    ScriviImpostazione(SezioneUtente(), "modalitàFacilitata", "2");
    EXPECT_FALSE(apre(colCanzoni, 4, Qt::ControlModifier));
    EXPECT_TRUE(apre(colCanzoni, 3, Qt::ControlModifier));
    f().setTab(colRubrica);
    EXPECT_FALSE(apre(colRubrica, 5, Qt::ControlModifier));
    // The special pointer and the list do not depend on each other: this box has the pointer and
    // no list, while box 3 of the songs opens a list under the ordinary text pointer.
    EXPECT_EQ(f().txtRubrica[5]->riga()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(f().txtRubrica[0]->riga()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(apre(colRubrica, 4, Qt::ControlModifier));
    EXPECT_EQ(f().txtCanzoni[2]->riga()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(f().txtCanzoni[3]->riga()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(SuggerimentiFinestra, TheListOffersEachValueOnceAtThePointer) {
    QStringList voci;
    QPoint dove;
    QCursor::setPos(321, 234);
    // The position is read back instead of reusing 321, 234, since the platform may not have
    // placed the pointer exactly there.
    const QPoint puntatore = QCursor::pos();
    frmSuggerisci::AttesaModale = [&](frmSuggerisci& s) {
        for (int i = 0; i < s.Combo->count(); ++i)
            voci << s.Combo->itemText(i);
        dove = s.pos();
        EXPECT_EQ(s.Combo->currentIndex(), 0);
        // The window has no margin around its combo box: both have the same size, and the combo
        // sits in the corner.
        EXPECT_EQ(s.size(), s.Combo->size());
        EXPECT_EQ(s.Combo->pos(), QPoint(0, 0));
        QTest::keyClick(s.Combo, Qt::Key_Escape);
    };
    // A text that is not among the stored albums. All four values are still offered, so the list
    // does not depend on what the box contains.
    f().txtCanzoni[2]->setText("mio");
    // Calls the handler directly for box 2 with the left button (1) and Control (2), the modifier
    // that opens the list while nothing is set.
    f().txtCanzoni_MouseUp(2, 1, 2, 0, 0);
    ASSERT_EQ(voci.size(), 4) << voci.join('|').toStdString();
    // Compared in small letters because either spelling may be the one that survives when "anime"
    // and "Anime" are merged.
    EXPECT_EQ(voci[0].toLower(), "anime");
    EXPECT_EQ(voci[1].toLower(), "blu");
    EXPECT_EQ(voci.mid(2), QStringList({"Cuore", "Zeta"}));
    EXPECT_EQ(dove, puntatore);
    EXPECT_EQ(f().txtCanzoni[2]->Text(), "mio"); // Escape leaves the box as it was
}

// A chosen value is put in the box as if it had been typed, so the saving setting decides whether
// it also reaches the record. The three ways of choosing are Enter, the mouse and an arrow key.
TEST_F(SuggerimentiFinestra, EnterOrAClickTakesAValueThroughTheBoxsChange) {
    // Deferred saving: Enter takes the first item into the box alone.
    frmSuggerisci::AttesaModale = [](frmSuggerisci& s) {
        QTest::keyClick(s.Combo, Qt::Key_Return);
    };
    f().txtCanzoni[2]->setText("");
    f().txtCanzoni_MouseUp(2, 1, 2, 0, 0);
    EXPECT_EQ(f().txtCanzoni[2]->Text().toLower(), "anime");
    // The first record still has its own album: with deferred saving the choice changed the box
    // and not the table.
    EXPECT_EQ(riga(colCanzoni, ids(colCanzoni).front())["album"].toString(), "Blu");

    // Immediate saving: a value picked with the mouse is written at once.
    ScriviImpostazione(SezioneUtente(), "SaveAlways", "yes");
    f().setTab(colRubrica);
    // The chosen city goes to the current record, so the test stops if the page shows anyone but
    // Mario.
    ASSERT_EQ(f().txtID->text(), QString::number(id));
    frmSuggerisci::AttesaModale = [](frmSuggerisci& s) {
        ASSERT_EQ(s.Combo->itemText(0), "L'Aquila");
        // The list must be on screen before its popup can be opened, and the popup visible before
        // the position of its first row means anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s, testenv::kAttesa));
        s.Combo->showPopup();
        QAbstractItemView* vista = s.Combo->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return vista->isVisible(); }, testenv::kAttesa));
        const QRect voce = vista->visualRect(vista->model()->index(0, 0));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, voce.center());
    };
    f().txtRubrica_MouseUp(4, 1, 2, 0, 0);
    EXPECT_EQ(f().txtRubrica[4]->Text(), "L'Aquila");
    EXPECT_EQ(riga(colRubrica, id)["città"].toString(), "L'Aquila");

    // The keyboard's arrows choose too.
    frmSuggerisci::AttesaModale = [](frmSuggerisci& s) { QTest::keyClick(s.Combo, Qt::Key_Down); };
    // The list starts on its first item, "L'Aquila", even though the box holds that value already.
    // One step down reaches "Milano", and the arrow alone takes it, without Enter.
    f().txtRubrica_MouseUp(4, 1, 2, 0, 0);
    EXPECT_EQ(riga(colRubrica, id)["città"].toString(), "Milano");
}

// Here the hook stays empty, so the window really runs its own event loop. The answer must come
// from a timer, because the call to Suggerisci does not return until the list is closed.
TEST_F(SuggerimentiFinestra, TheListWaitsModallyForItsAnswer) {
    // The real modal wait, answered from the event loop; a late timer closes it regardless.
    QTimer risposta, sicurezza;
    risposta.setSingleShot(true);
    sicurezza.setSingleShot(true);
    QObject::connect(&risposta, &QTimer::timeout, [] {
        if (auto* s = qobject_cast<frmSuggerisci*>(QApplication::activeModalWidget()))
            QTest::keyClick(s->Combo, Qt::Key_Return);
    });
    QObject::connect(&sicurezza, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->hide();
    });
    // A timer of zero fires only once an event loop runs, which is inside the modal wait, when the
    // list is already the active modal window.
    risposta.start(0);
    sicurezza.start(testenv::kAttesa);
    f().txtCanzoni[2]->setText("");
    f().Suggerisci("Canzoni", "album", f().txtCanzoni[2]);
    EXPECT_EQ(f().txtCanzoni[2]->Text().toLower(), "anime");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The list is a child of the form, so this checks that it was destroyed after the answer and
    // not just hidden.
    EXPECT_TRUE(f().findChildren<frmSuggerisci*>().isEmpty());
    // An empty table opens nothing and a missing one fails quietly.
    crea(colLibri);
    f().Suggerisci("Libri", "titolo", f().txtCanzoni[2]);
    f().Suggerisci("Fumetti", "titolo", f().txtCanzoni[2]);
    EXPECT_EQ(f().txtCanzoni[2]->Text().toLower(), "anime");
}
