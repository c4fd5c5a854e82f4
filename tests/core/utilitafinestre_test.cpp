/*
 * Checks finding windows, by pointer and by title, and a folder search that fills a list box. The
 * title test changes one window's title between searches, then adds a beacon standing for another
 * program, so each answer depends on the steps before it.
 */
#include "core/ui/utilitafinestre.h"
#include "platform/instance.h"
#include "support/testenv.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(UtilitaFinestre, FormCaricatoComparesTheVeryWindow) {
    // On the heap so that it can be deleted midway; its child goes with it.
    auto* finestra = new QWidget;
    auto* figlia = new QWidget(finestra);
    QWidget altra;
    EXPECT_TRUE(FormCaricato(finestra));
    EXPECT_TRUE(FormCaricato(figlia)); // a window inside a frame window counts too
    EXPECT_TRUE(FormCaricato(&altra)); // hidden, but loaded
    EXPECT_FALSE(FormCaricato(nullptr));
    // Becomes null when the window is deleted, so the last check passes null rather than a stale
    // address.
    QPointer<QWidget> tenuta = finestra;
    delete finestra;
    EXPECT_FALSE(FormCaricato(tenuta));
}

TEST(UtilitaFinestre, TrovaFinestraInThisProgramAndAnother) {
    QWidget finestra;
    finestra.setWindowTitle("PLUS for Velmora 1.0");
    QWidget senzaTitolo;
    // With false a part of the title is enough; with true the whole title must match, so the
    // missing "1.0" makes the third search fail.
    EXPECT_TRUE(TrovaFinestra("PLUS for Velmora", false));
    EXPECT_FALSE(TrovaFinestra("Plus for Velmora", false)); // case counts
    EXPECT_FALSE(TrovaFinestra("PLUS for Velmora", true));
    EXPECT_TRUE(TrovaFinestra("PLUS for Velmora 1.0", true));
    finestra.setWindowTitle("Altro");
    EXPECT_FALSE(TrovaFinestra("PLUS for Velmora", false));

    // Another program's window announces itself through the runtime folder.
    instance::WindowBeacon faro("Calcolatrice - PLUS for Velmora", {});
    // No window here has the text any more, so the match comes from the beacon, in the middle of
    // whose title it stands.
    EXPECT_TRUE(TrovaFinestra("PLUS for Velmora", false));
    EXPECT_FALSE(TrovaFinestra("PLUS for Velmora", true));
}

TEST(UtilitaFinestre, FolderSearchIntoAListBoxAppends) {
    const QString radice = testenv::root() + "/musica";
    // Written in the order b, a, while the list below must show a first.
    testenv::writeFile("musica/b.mp3", "x");
    testenv::writeFile("musica/a.mp3", "x");
    QListWidget lista;
    lista.addItem("primo");
    QString cartella = radice;
    qint64 file = 0, cartelle = 0;
    CercaFileInCartella(cartella, "*.mp3", file, cartelle, true, &lista);
    // The entry already there plus the two files found; the file count at the end leaves that
    // entry out.
    ASSERT_EQ(lista.count(), 3);
    EXPECT_EQ(lista.item(0)->text(), "primo");
    EXPECT_EQ(lista.item(1)->text(), radice + "/a.mp3");
    EXPECT_EQ(lista.item(2)->text(), radice + "/b.mp3");
    EXPECT_EQ(file, 2);
}
