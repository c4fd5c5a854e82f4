// Find-similar pictures of the entry window: what each one searches and lists.

#include "entry/simili.h"
#include "entry/ui/visualizzarecord.h"
#include "profilo.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Puts a recorder in place of the window that lists similar records, so a test can examine what
// would have been shown.
class Simili : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        // The hook is static and the lambda holds this fixture's address, so it must be removed
        // before the fixture goes away.
        frmInserimento::FinestraSimili = [this](const DatiSimili& d) { finestre.push_back(d); };
    }
    void TearDown() override {
        // Cleared ahead of the base teardown, so nothing done there can call into this fixture's
        // list.
        frmInserimento::FinestraSimili = nullptr;
        Profilo::TearDown();
    }

    // Shows the collection's page on its first record.
    void mostra(int indice) {
        // Tables may have been created since the window was made, so the pages are loaded again
        // before one is selected.
        f().CaricaSchedeDaDatabase();
        f().setTab(indice);
        VisualizzaRecord(indice);
    }

    // One entry for each window that would have opened, in order. Its size therefore also tells
    // whether a click opened none or more than one.
    std::vector<DatiSimili> finestre;
};

using Righe = std::vector<QStringList>;

// One clickable picture with the search it should start and the list it should hand over.
struct Picture {
    const char* nome;
    int indice;     // in its picture array
    int collezione; // page
    int casella;    // box whose text is searched
    // Column searched. It need not be listed: the address book searches "provincia" but shows
    // names, e-mail and telephone.
    const char* colonna;
    QStringList colonne;
    // Value expected to be passed on with the list: 0 for the two song pictures and -1 for the
    // others.
    int frame;
};

// Finds the widget by its name, using the index just for the three names that are arrays. A name
// in neither group makes at() throw, so a mistyped table entry fails instead of testing the wrong
// picture.
Immagine* immagine(frmInserimento& f, const Picture& p) {
    const QString n = p.nome;
    const auto i = static_cast<size_t>(p.indice);
    if (n == "ImagePLAYlist")
        return f.ImagePLAYlist[i];
    if (n == "ImageLibriPLS")
        return f.ImageLibriPLS[i];
    if (n == "ImageFumettiPLS")
        return f.ImageFumettiPLS[i];
    const std::map<QString, Immagine*> singole = {
        {"ImageFilmPLS", f.ImageFilmPLS},           {"ImageGiochiPLS", f.ImageGiochiPLS},
        {"ImageCartolinePLS", f.ImageCartolinePLS}, {"ImageMonetePLS", f.ImageMonetePLS},
        {"ImageBolliPLS", f.ImageBolliPLS},         {"ImageTelefonoPLS", f.ImageTelefonoPLS},
        {"ImageRubricaPLS", f.ImageRubricaPLS},     {"ImageImmaginiPLS", f.ImageImmaginiPLS}};
    return singole.at(n);
}

const QStringList canzoniArtista = {"artista", "album", "titolo", "durata", "filemp3"};
// Shared by the three comic pictures: the columns stay the same whichever of them is searched,
// unlike songs, where the searched column comes first.
const QStringList fumetti = {"personaggio", "titolo", "disegnatore", "sceneggiatore"};

const std::vector<Picture> pictures = {
    {"ImagePLAYlist", 0, colCanzoni, 1, "artista", canzoniArtista, 0},
    {"ImagePLAYlist",
     1,
     colCanzoni,
     2,
     "album",
     {"album", "artista", "titolo", "durata", "filemp3"},
     0},
    {"ImageFilmPLS", 0, colFilm, 2, "regista", {"regista", "titolo", "attori"}, -1},
    {"ImageGiochiPLS", 0, colVideoGiochi, 1, "produttore", {"produttore", "titolo", "anno"}, -1},
    {"ImageCartolinePLS", 0, colCartoline, 2, "stato", {"stato", "paese", "data"}, -1},
    {"ImageMonetePLS", 0, colMonete, 0, "paese", {"paese", "valore_legale", "anno"}, -1},
    {"ImageBolliPLS", 0, colFrancobolli, 0, "paese", {"paese", "valore_legale", "anno"}, -1},
    {"ImageTelefonoPLS",
     0,
     colSchedeTelefoniche,
     2,
     "paese",
     {"paese", "tiratura", "descrizione"},
     -1},
    {"ImageRubricaPLS",
     0,
     colRubrica,
     5,
     "provincia",
     {"cognome", "nome", "email", "telefono_casa"},
     -1},
    {"ImageLibriPLS", 0, colLibri, 1, "autore", {"autore", "titolo", "collana"}, -1},
    {"ImageLibriPLS", 1, colLibri, 5, "collana", {"autore", "titolo", "collana"}, -1},
    {"ImageImmaginiPLS", 0, colImmagini, 1, "luogo", {"titolo", "luogo", "data"}, -1},
    {"ImageFumettiPLS", 0, colFumetti, 0, "personaggio", fumetti, -1},
    {"ImageFumettiPLS", 1, colFumetti, 6, "disegnatore", fumetti, -1},
    {"ImageFumettiPLS", 2, colFumetti, 7, "sceneggiatore", fumetti, -1},
};

// Every picture: the edited (unsaved) text of its box is searched without regard to case,
// a quote in it included; the stored values are listed in the collection's order under the
// column names, and the page stays on its record.
TEST_F(Simili, EachPictureListsTheRecordsSharingItsBoxsValue) {
    for (const Picture& p : pictures) {
        SCOPED_TRACE(std::string(p.nome) + "(" + std::to_string(p.indice) + ")");
        const bool provincia = QString(p.colonna) == "provincia"; // two letters at most
        // The three spellings differ just in case and contain a quote. Searching "D'AMICO" must
        // find both "D'Amico" and "d'amico", and a quote that ended the text early would lose
        // them.
        const QString uno = provincia ? "L'" : "D'Amico";
        const QString due = provincia ? "l'" : "d'amico";
        const QString cercato = provincia ? "l'" : "D'AMICO";
        const QString altro = provincia ? "RM" : "Rossi";
        // Songs, books and comics have several pictures, so their table already exists on later
        // rounds and is emptied instead.
        if (!DatabaseCorrente.TableExists(NomeCollezione(p.collezione)))
            crea(p.collezione);
        else
            DatabaseCorrente.Execute("DELETE FROM " + dao::QuoteName(NomeCollezione(p.collezione)));
        // The page must open the new rows, not go on with a recordset from the previous picture.
        ChiudiRecordsetCollezione(p.collezione);
        // The non-matching value goes in first, so the page stands on a record that is not in the
        // result. The lone "D" catches a search by prefix or one cut off at the quote.
        aggiungi(p.collezione, {{p.colonna, altro}});
        aggiungi(p.collezione, {{p.colonna, uno}});
        aggiungi(p.collezione, {{p.colonna, "D"}});
        aggiungi(p.collezione, {{p.colonna, due}});
        mostra(p.collezione);
        dao::Recordset* rs = RecordsetCollezione(p.collezione);
        ASSERT_NE(rs, nullptr);
        const QString id = rs->Fields("id").Value().toString();
        // Changes the box alone. The click has to search this text and not the stored value of the
        // current record.
        f().Casella(p.collezione, p.casella)->setText(cercato);
        finestre.clear();

        QTest::mouseClick(immagine(f(), p), Qt::LeftButton);

        ASSERT_EQ(finestre.size(), 1u);
        const DatiSimili& d = finestre[0];
        EXPECT_EQ(d.colonne, p.colonne);
        EXPECT_EQ(d.frame, p.frame);
        // Is -1 when the searched column is not listed. For "provincia" both expected rows are
        // then four empty strings, while for "regista" they are "D'Amico" and "d'amico", each
        // followed by two empty ones.
        const qsizetype dove = p.colonne.indexOf(p.colonna);
        Righe attese;
        for (const QString& v : {uno, due}) {
            QStringList r;
            for (qsizetype j = 0; j < p.colonne.size(); ++j)
                r << (j == dove ? v : QString());
            attese.push_back(r);
        }
        EXPECT_EQ(d.righe, attese);
        // The lookup must not move the page's own recordset, which still stands on the first row.
        EXPECT_EQ(rs->AbsolutePosition(), 0);
        EXPECT_EQ(rs->Fields("id").Value().toString(), id);
        EXPECT_EQ(f().txtID->text(), id);
        // The search text was never saved.
        EXPECT_EQ(riga(p.collezione, id.toInt()).value(p.colonna).toString(), altro);
    }
}

// A and D hold an empty director and are found. B has none stored, so its null does not match, and
// C holds another name.
TEST_F(Simili, AnEmptyBoxFindsEmptyTextsButNotNull) {
    crea(colFilm);
    aggiungi(colFilm, {{"titolo", "A"}, {"regista", ""}});
    aggiungi(colFilm, {{"titolo", "B"}});
    aggiungi(colFilm, {{"titolo", "C"}, {"regista", "Fellini"}});
    aggiungi(colFilm, {{"titolo", "D"}, {"regista", ""}, {"attori", "X; Y"}});
    mostra(colFilm);
    f().txtFilm[2]->setText("");
    QTest::mouseClick(f().ImageFilmPLS, Qt::LeftButton);
    ASSERT_EQ(finestre.size(), 1u);
    EXPECT_EQ(finestre[0].righe, (Righe{{"", "A", ""}, {"", "D", "X; Y"}}));

    // No match: the columns and no rows, no message.
    f().txtFilm[2]->setText("Kubrick");
    QTest::mouseClick(f().ImageFilmPLS, Qt::LeftButton);
    ASSERT_EQ(finestre.size(), 2u);
    EXPECT_EQ(finestre[1].colonne, (QStringList{"regista", "titolo", "attori"}));
    EXPECT_TRUE(finestre[1].righe.empty());
}

// The search text is whatever the first record put in the box. Numbers are listed with a decimal
// comma and without grouping or exponent, a missing year is empty, and a date at midnight shows no
// time.
TEST_F(Simili, ValuesShowInTheUsersFormNullAsEmpty) {
    crea(colMonete);
    aggiungi(colMonete, {{"paese", "Italia"}, {"valore_legale", 0.5}});
    aggiungi(colMonete, {{"paese", "ITALIA"}, {"valore_legale", 1000000.0}, {"anno", 1999}});
    crea(colCartoline);
    aggiungi(
        colCartoline,
        {{"stato", "Francia"}, {"paese", "Nizza"}, {"data", QDateTime(QDate(2001, 7, 4), {})}});
    mostra(colMonete);
    QTest::mouseClick(f().ImageMonetePLS, Qt::LeftButton);
    mostra(colCartoline);
    QTest::mouseClick(f().ImageCartolinePLS, Qt::LeftButton);
    // Both clicks are recorded in one list, coins first and postcards second.
    ASSERT_EQ(finestre.size(), 2u);
    EXPECT_EQ(finestre[0].righe, (Righe{{"Italia", "0,5", ""}, {"ITALIA", "1000000", "1999"}}));
    EXPECT_EQ(finestre[1].righe, (Righe{{"Francia", "Nizza", "04/07/2001"}}));
}

// A lookup the engine refuses (a listed column the table lacks) opens no window and leaves
// the recordset usable.
TEST_F(Simili, ARefusedLookupOpensNoWindow) {
    crea(colFilm);
    aggiungi(colFilm, {{"regista", "Fellini"}});
    auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colFilm));
    try {
        // Called directly because a picture asks just for its own columns. The arguments are the
        // searched column with its text, then the columns to list.
        f().VisualizzaDATISimili(*rs, {"regista", "fellini"}, {"regista", "budget"}, -1);
        // Reached just when no exception came, which would mean the unknown column was accepted.
        ADD_FAILURE() << "the lookup went through";
    } catch (const dao::DaoError& e) {
        EXPECT_EQ(e.Number(), dao::err::ItemNotFound);
    }
    EXPECT_TRUE(finestre.empty());
    // Reading through the same recordset proves that the refused query did not close or spoil it.
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("regista").Value().toString(), "Fellini");
}

} // namespace
