// The song tree: nodes from the songs collection, and a title opening its song.

#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "entry/ui/visualizzarecord.h"
#include "music/mp3albero.h"
#include "music/ui/finestremusica.h"
#include "music/ui/frmtreemp3.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Each node as "level:text", children after their parent.
QStringList descrivi(QTreeWidget* albero) {
    QStringList out;
    // Held in a std::function so the lambda can call itself through the captured reference; an
    // auto variable cannot be used inside its own initializer.
    std::function<void(QTreeWidgetItem*, int)> visita = [&](QTreeWidgetItem* i, int livello) {
        out << QStringLiteral("%1:%2").arg(livello).arg(i->text(0));
        for (int k = 0; k < i->childCount(); ++k)
            visita(i->child(k), livello + 1);
    };
    for (int k = 0; k < albero->topLevelItemCount(); ++k)
        visita(albero->topLevelItem(k), 0);
    return out;
}

class Albero : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        InstallaFinestreMusica();
        crea(colCanzoni);
    }
    void TearDown() override {
        // The hook is static and a test's lambda captures its locals by reference, so it is
        // cleared before the next test could call into a stack frame that is gone.
        frmTreeMp3::MostraModale = nullptr;
        Profilo::TearDown();
    }
    int canzone(const char* artista, const char* album, const char* titolo) {
        return aggiungi(colCanzoni, {{"artista", artista}, {"album", album}, {"titolo", titolo}});
    }
};

TEST_F(Albero, ArtistsAlbumsAndTitlesInOrderWithSeparateKeys) {
    const int primo = canzone("vasco", "Albachiara", "A");
    canzone("Liga", "Buon", "Altro");
    canzone("Vasco", "Bollicine", "b");
    canzone("vasco", "Albachiara", "A"); // same artist, album and title: no node
    // Run together, XY with Z and X with YZ both read XYZ; the two songs must still give two
    // separate branches.
    canzone("XY", "Z", "t1");
    canzone("X", "YZ", "t2");
    frmTreeMp3 w;
    w.GeneraTree(w.Tv1);
    EXPECT_EQ(descrivi(w.Tv1).join('|').toStdString(),
              "0:Liga|1:Buon|2:Altro|0:vasco|1:Albachiara|2:A|0:Vasco|1:Bollicine|2:b|"
              "0:X|1:YZ|2:t2|0:XY|1:Z|2:t1");
    // Row 1 is the lower-case vasco, after Liga. Its title node keeps the id of the first song
    // added, not that of the identical fourth one.
    EXPECT_EQ(w.Tv1->topLevelItem(1)->child(0)->child(0)->data(0, frmTreeMp3::RuoloId).toInt(),
              primo);
    EXPECT_EQ(w.windowTitle(), "Riepilogo Musica");
}

TEST_F(Albero, EmptyValuesAndAnEmptyCollection) {
    EXPECT_TRUE(NodiAlbero({}).empty());
    // Each entry is artist, album, title and id. Empty texts still get nodes: the first song makes
    // three, the second reuses its artist and album and adds only T, and the third starts again at
    // level 0. Artist and album nodes carry id 0.
    const auto nodi = NodiAlbero({{"", "", "", 1}, {"", "", "T", 2}, {"A", "", "", 3}});
    QStringList visti;
    for (const NodoAlbero& n : nodi)
        visti << QStringLiteral("%1:%2:%3").arg(n.livello).arg(n.testo).arg(n.id);
    EXPECT_EQ(visti.join('|').toStdString(), "0::0|1::0|2::1|2:T:2|0:A:0|1::0|2::3");
}

TEST_F(Albero, ADoubleClickOnATitleShowsItsSongAfterSavingThePage) {
    ScriviImpostazione(SezioneUtente(), "SaveAlways", "no");
    const int primo = canzone("Liga", "Buon", "Altro");
    const int secondo = canzone("Vasco", "Bollicine", "b");
    f().CaricaSchedeDaDatabase();
    f().setTab(colCanzoni);
    VisualizzaRecord(colCanzoni);
    // This edit stays unsaved on the first song's page; although SaveAlways is no, it must be in
    // that song's row once the tree has moved the page to another song.
    f().txtCanzoni[0]->setText("Modificato");

    int aperte = 0;
    frmTreeMp3::MostraModale = [&](frmTreeMp3& w) {
        ++aperte;
        w.Tv1->setCurrentItem(w.Tv1->topLevelItem(1)); // an artist: nothing happens
        w.Tv1_DblClick();
        EXPECT_EQ(f().txtCanzoni[0]->Text(), "Modificato");
        // Liga sorts first, so row 1 is Vasco, and its first album's first title is the song whose
        // id is in secondo.
        w.Tv1->setCurrentItem(w.Tv1->topLevelItem(1)->child(0)->child(0));
        w.Tv1_DblClick();
    };
    ASSERT_TRUE(f().cmdTreeviewMp3->isEnabled());
    f().cmdTreeviewMp3->click();
    EXPECT_EQ(aperte, 1);
    EXPECT_EQ(f().Tab(), colCanzoni);
    EXPECT_EQ(f().txtCanzoni[0]->Text(), "b");
    EXPECT_EQ(f().txtID->text().toInt(), secondo);
    EXPECT_EQ(riga(colCanzoni, primo)["titolo"].toString(), "Modificato");
}

} // namespace
