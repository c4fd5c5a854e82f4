/*
 * Checks the import of picture files, from the search on disk to the stored records, and the
 * folder dialog that starts it. The fixture lays out a small tree of files, and a queued callback
 * answers the dialog with a folder, a type and the subfolder choice. The search and the title rule
 * are tested directly; the other fixture tests run the whole import and then read the table and
 * the messages. The last test opens the dialog alone and watches its folder tree.
 */
#include "import_profilo.h"

#include "entry/conversioni.h"
#include "exchange/importaimmagini.h"
#include "exchange/ui/frmimportaimmagini.h"
#include "exchange/ui/importazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// Keeps the root of the picture tree, which every test can search without changing it.
class ImportImmagini : public ProfiloImport {
protected:
    void SetUp() override {
        // The base class goes first, as the files below are written into the test's own folder.
        ProfiloImport::SetUp();
        radice = testenv::root() + "/foto";
        // The endings mix upper and lower case on purpose, and e.png and x.JPEG are there to be
        // passed over: no type tried below finds them.
        for (const char* f : {"b.BMP", "a.jpg", "c.Gif", "d.wmf", "e.png", "x.JPEG", "sub/f.bmp",
                              "sub/g.JpG", "sub/profondo/h.bmp"})
            testenv::writeFile(QStringLiteral("foto/") + f, "img");
    }
    QStringList relativi(const QStringList& percorsi) const {
        QStringList r;
        for (const QString& p : percorsi)
            r << QDir(radice).relativeFilePath(p);
        return r;
    }
    // Answers the dialog with a folder, a file type and the subfolder choice.
    void scegli(const QString& cartella, int tipo, bool sotto) {
        // Captures by copy, because the callback runs only when the dialog is shown, after scegli
        // has returned and its arguments are gone.
        risposte.push_back([=](QDialog& d) {
            auto& w = dynamic_cast<frmImportaImmagini&>(d);
            w.setCartella(cartella);
            w.Combo1->setCurrentIndex(tipo);
            w.Check1->setChecked(sotto);
            w.cmdOK->click();
        });
    }
    QString radice;
};

// Results are grouped by type first, in the order bmp, jpg, gif, wmf, and only within a type does
// the folder come before its subfolders. That is why sub/f.bmp precedes a.jpg.
TEST_F(ImportImmagini, TypesInOrderAndSubfoldersAfterTheFolder) {
    const struct {
        const char* nome;
        int tipo;
        bool sotto;
        QStringList attesi;
    } casi[] = {
        {"tipo di file", 0, false, {"b.BMP", "a.jpg", "c.Gif", "d.wmf"}},
        {"tutti con sottocartelle",
         1,
         true,
         {"b.BMP", "sub/f.bmp", "sub/profondo/h.bmp", "a.jpg", "sub/g.JpG", "c.Gif", "d.wmf"}},
        {"solo jpg", 3, true, {"a.jpg", "sub/g.JpG"}},
        {"solo wmf", 5, false, {"d.wmf"}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(relativi(CercaImmagini(radice, ModelliImmagini(c.tipo), c.sotto)), c.attesi)
            << c.nome;
}

TEST_F(ImportImmagini, TitleIsTheNameWithoutItsExtension) {
    // Only the last ending goes: x.y.BMP keeps its inner dot, and a name that is nothing but an
    // ending leaves an empty title.
    EXPECT_EQ(TitoloImmagine("/a/vacanze 2001.jpg"), "vacanze 2001");
    EXPECT_EQ(TitoloImmagine("/a/x.y.BMP"), "x.y");
    EXPECT_EQ(TitoloImmagine("/a/.gif"), "");
}

TEST_F(ImportImmagini, FillsANewPicturesCollection) {
    scegli(radice, 1, true);
    EXPECT_EQ(ImportaImmagini(nullptr), colImmagini);
    EXPECT_TRUE(f().TabVisible(colImmagini));
    EXPECT_EQ(f().Tab(), colImmagini);
    const std::vector<int> righe = ids(colImmagini);
    ASSERT_EQ(righe.size(), 8u); // the page's first record, then seven pictures
    // Rows follow the search order, so the first picture is b.BMP and the seventh, at position 7,
    // is d.wmf.
    const QVariantMap a = riga(colImmagini, righe[1]);
    EXPECT_EQ(a["immagine"], radice + "/b.BMP");
    EXPECT_EQ(a["titolo"], "b");
    EXPECT_EQ(a["data"].toDateTime(), Oggi());
    EXPECT_EQ(a["data_inserimento"].toDateTime(), Oggi());
    EXPECT_EQ(a["luogo"], "");
    EXPECT_EQ(a["descrizione"], "");
    EXPECT_EQ(riga(colImmagini, righe[7])["titolo"], "d");
    EXPECT_EQ(script->count("msgbox"), 0);
}

// A path longer than the column keeps no record (it would have lost its file) and is told.
TEST_F(ImportImmagini, APathTooLongForItsColumnIsLeftOutAndTold) {
    const QString cartella = testenv::root() + "/lunghi";
    // Two folders of 100 letters carry most of the length, as common file systems limit a single
    // name to 255 bytes.
    QString sotto = QString(100, u'a') + '/' + QString(100, u'b') + '/';
    // The 5 stands for the slash after cartella and the four characters of .jpg, which brings the
    // path to exactly 275. If the test folder is itself very long, at least one letter remains and
    // the path is longer still.
    const QString lungo =
        cartella + '/' + sotto +
        QString(std::max<qsizetype>(275 - cartella.size() - sotto.size() - 5, 1), u'c') + ".jpg";
    ASSERT_GE(lungo.size(), 275);
    // writeFile wants a path relative to the test folder, so the full one is converted back.
    testenv::writeFile(QDir(testenv::root()).relativeFilePath(lungo), "img");
    testenv::writeFile("lunghi/corto.jpg", "img");
    scegli(cartella, 3, true);
    EXPECT_EQ(ImportaImmagini(nullptr), colImmagini);
    const std::vector<int> righe = ids(colImmagini);
    ASSERT_EQ(righe.size(), 2u); // the page's first record, then the short one
    EXPECT_EQ(riga(colImmagini, righe[1])["immagine"], cartella + "/corto.jpg");
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Importazione terminata");
    // The skipped file is both counted and named with its full path, and the short one beside it
    // is still imported.
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Importato 1 record.\r\nNon importati: 1\r\n\r\nNon inserito: " + lungo +
                  " (percorso troppo lungo)");
    EXPECT_EQ(stato[1], "Record 1 di 2");
}

TEST_F(ImportImmagini, NothingFoundOrCancelledWritesNothing) {
    // The pictures lie one level down in foto, so a search of the test folder without subfolders
    // finds none.
    scegli(testenv::root(), 0, false);
    EXPECT_EQ(ImportaImmagini(nullptr), 0);
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nessuna Immagine trovata!");

    risposte.push_back([](QDialog& d) { dynamic_cast<frmImportaImmagini&>(d).cmdCancel->click(); });
    EXPECT_EQ(ImportaImmagini(nullptr), 0);
    // No table was created by either attempt. The single message below is the one from the empty
    // search; cancelling says nothing.
    EXPECT_EQ(conta(colImmagini), -1);
    EXPECT_EQ(script->count("msgbox"), 1);
}

} // namespace

// Needs no profile, only a folder tree deep enough that the chosen folder would lie below the
// visible part.
TEST(FinestraImmagini, ThePreselectedFolderIsScrolledIntoView) {
    // The working folder is preselected: deep down, after many folders that sort first.
    const QString radice = testenv::root() + "/album";
    // Two digits with a leading zero make the order by name follow the numbers, so c77 comes after
    // 77 others.
    for (int i = 0; i < 80; ++i)
        QDir().mkpath(radice + QStringLiteral("/c%1").arg(i, 2, 10, QChar('0')));
    const QString scelta = radice + "/c77/foto";
    QDir().mkpath(scelta);
    const QString prima = QDir::currentPath();
    // The dialog takes its starting folder from the working folder when it is built. That setting
    // belongs to the whole process, so it is put back right after the constructor.
    QDir::setCurrent(scelta);
    frmImportaImmagini w;
    QDir::setCurrent(prima);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
    EXPECT_EQ(w.Cartella(), scelta);
    // The row must lie entirely inside the visible area; a row showing only in part does not
    // count.
    const auto inVista = [&w] {
        const QModelIndex i = w.Dir1->currentIndex();
        return i.isValid() && w.Dir1->viewport()->rect().contains(w.Dir1->visualRect(i));
    };
    // The tree fills in the background; the folder stays in view as it does.
    EXPECT_TRUE(QTest::qWaitFor(inVista, 60000));
    // Being in view once is not enough, since folders loaded later can push the row away. A short
    // pause lets more of them arrive before the second look.
    QTest::qWait(200);
    EXPECT_TRUE(inVista());
}
