// Where the Window menu's arrangements place child windows, worked out without windows.

#include "platform/widgets/vista.h"
#include "support/vista_prova.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Finestre = std::vector<IngombroFinestra>;

// Converted to std::string so that a rectangle can be streamed into a failure message.
std::string testo(const QRect& r) {
    return vistaprova::testo(r).toStdString();
}

// Takes the window's own size first, while the struct it fills holds the minimum first.
IngombroFinestra finestra(QSize propria, QSize minima = QSize(328, 228)) {
    return {minima, propria};
}

} // namespace

TEST(Disposizione, TilesShareTheAreaWithoutCoveringOneAnother) {
    // Spare room is split evenly: widths 600 and 340 leave 60 of 1000, so both grow by 30. When
    // room is short, windows under the even share keep their size and the others divide the rest:
    // 200 stays 200 and the two of 900 get 400. An indivisible pixel goes to the first, as in 424,
    // 423, 423 for 1270.
    const struct {
        const char* nome;
        QRect area;
        Finestre finestre;
        // True starts from a single row, false from a single column. Minimum sizes decide when
        // that is given up: four times 328 is 1312, more than 1020, so two rows are used; three
        // times 228 is 684, more than 620, so two columns are used.
        bool fiancoAFianco;
        std::vector<QRect> attesi; // empty: only the rules below
    } casi[] = {
        {"two that fit keep their own widths and share what is left",
         QRect(0, 0, 1000, 600),
         {finestra({600, 500}), finestra({340, 400})},
         true,
         {QRect(0, 0, 630, 600), QRect(630, 0, 370, 600)}},
        {"three too wide for their own widths are cut back alike",
         QRect(0, 0, 1270, 880),
         {finestra({700, 560}), finestra({608, 500}), finestra({505, 380})},
         true,
         {QRect(0, 0, 424, 880), QRect(424, 0, 423, 880), QRect(847, 0, 423, 880)}},
        {"a narrow window keeps its width while the wide ones are cut back",
         QRect(0, 0, 1000, 600),
         {finestra({900, 500}), finestra({200, 300}, {200, 200}), finestra({900, 500})},
         true,
         {QRect(0, 0, 400, 600), QRect(400, 0, 200, 600), QRect(600, 0, 400, 600)}},
        {"four that one row cannot hold at their minimum go into two rows",
         QRect(0, 0, 1020, 620),
         {finestra({700, 560}), finestra({608, 500}), finestra({505, 380}), finestra({600, 620})},
         true,
         {QRect(0, 0, 510, 310), QRect(510, 0, 510, 310), QRect(0, 310, 505, 310),
          QRect(505, 310, 515, 310)}},
        {"three one above the other that one column cannot hold go into two columns",
         QRect(0, 0, 1020, 620),
         {finestra({700, 560}), finestra({608, 500}), finestra({505, 380})},
         false,
         {QRect(0, 0, 515, 310), QRect(0, 310, 515, 310), QRect(515, 0, 505, 620)}},
        {"one above the other, each the whole width",
         QRect(10, 20, 900, 700),
         {finestra({600, 300}), finestra({500, 300})},
         false,
         {QRect(10, 20, 900, 350), QRect(10, 370, 900, 350)}},
        {"the area's origin is kept", QRect(5, 7, 700, 500), {finestra({600, 400})}, true, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const std::vector<QRect> r = DisposizioneAffiancata(c.area, c.finestre, c.fiancoAFianco);
        // Stops the test on a wrong count, because the loop below indexes the windows by the
        // result's positions.
        ASSERT_EQ(r.size(), c.finestre.size());
        // Tiles that lie inside the area, do not overlap and add up to its surface leave no gap,
        // so these checks together prove a full cover even for a case without expected rectangles.
        long coperta = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_TRUE(c.area.contains(r[i])) << testo(r[i]);
            EXPECT_GE(r[i].width(), c.finestre[i].minima.width()) << testo(r[i]);
            EXPECT_GE(r[i].height(), c.finestre[i].minima.height()) << testo(r[i]);
            for (size_t j = i + 1; j < r.size(); ++j)
                EXPECT_FALSE(r[i].intersects(r[j])) << testo(r[i]) << " and " << testo(r[j]);
            coperta += static_cast<long>(r[i].width()) * r[i].height();
            if (!c.attesi.empty()) {
                EXPECT_EQ(r[i], c.attesi[i]) << testo(r[i]);
            }
        }
        EXPECT_EQ(coperta, static_cast<long>(c.area.width()) * c.area.height());
    }
}

// In 500x300 neither two minimum widths (656) nor two minimum heights (456) fit, so the windows
// have to overlap. Overlap is therefore not checked here, but the minimum size and staying inside
// the area still hold.
TEST(Disposizione, AnAreaTooSmallForAnyGridKeepsEachWindowAtItsMinimumInsideIt) {
    const QRect area(0, 0, 500, 300);
    const Finestre finestre(3, finestra({600, 400}));
    for (bool fiancoAFianco : {true, false}) {
        SCOPED_TRACE(fiancoAFianco);
        for (const QRect& r : DisposizioneAffiancata(area, finestre, fiancoAFianco)) {
            EXPECT_GE(r.width(), 328) << testo(r);
            EXPECT_GE(r.height(), 228) << testo(r);
            EXPECT_TRUE(area.contains(r)) << testo(r);
        }
    }
    // No windows gives an empty result.
    EXPECT_TRUE(DisposizioneAffiancata(area, {}, true).empty());
}

// Windows start one step further right and down than the one before and keep their own size unless
// it runs past the area or falls below the minimum. The third window of the second case starts at
// 56,56, which leaves 744x544 of 800x600.
TEST(Disposizione, ACascadeKeepsOwnSizesAndEveryTitleInSight) {
    const struct {
        const char* nome;
        QRect area;
        Finestre finestre;
        std::vector<QRect> attesi;
    } casi[] = {
        {"own sizes, one step apart",
         QRect(0, 0, 1000, 700),
         {finestra({600, 400}), finestra({500, 300})},
         {QRect(0, 0, 600, 400), QRect(28, 28, 500, 300)}},
        {"a window larger than the steps leave is cut back to fit",
         QRect(0, 0, 800, 600),
         {finestra({600, 400}), finestra({600, 400}), finestra({900, 700})},
         {QRect(0, 0, 600, 400), QRect(28, 28, 600, 400), QRect(56, 56, 744, 544)}},
        {"a window left smaller than its minimum gets its minimum",
         QRect(0, 0, 800, 600),
         {finestra({608, 28}), finestra({600, 400})},
         {QRect(0, 0, 608, 228), QRect(28, 28, 600, 400)}},
        {"steps shorten where the area cannot hold the last window at its minimum",
         QRect(0, 0, 400, 300),
         {finestra({600, 400}), finestra({600, 400}), finestra({600, 400}), finestra({600, 400})},
         {QRect(0, 0, 400, 300), QRect(24, 24, 376, 276), QRect(48, 48, 352, 252),
          QRect(72, 72, 328, 228)}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // 28 is the longest step, not a fixed one. In the last case 400 - 328 and 300 - 228 both
        // leave 72 for three steps, so they shrink to 24 and the fourth window lands at 72,72 with
        // exactly its minimum size.
        const std::vector<QRect> r = DisposizioneSovrapposta(c.area, c.finestre, 28);
        ASSERT_EQ(r.size(), c.attesi.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i], c.attesi[i]) << testo(r[i]);
            EXPECT_TRUE(c.area.contains(r[i])) << testo(r[i]);
        }
    }
}
