// Pictures on a stage (a screen smaller than the design) land where the
// label would put them on a full-size screen, only smaller: a stretched one
// fills its box, one at its own size sits where its alignment puts it.
#include "screens/Controls.h"
#include "screens/DesignStage.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TPlaceCase {
    const char* Name;
    bool Stretched;
    Qt::Alignment Alignment;
    QRect Expected;  // where the red picture shows on the stage, at scale 0.5
};

class StagePicture : public ::testing::TestWithParam<TPlaceCase> {
protected:
    void SetUp() override { SetDesignStageScale(0.5); }
    void TearDown() override { SetDesignStageScale(1); }
};

// The smallest rectangle of clearly red points.
QRect RedArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

TEST_P(StagePicture, LandsWhereTheLabelPutsIt) {
    const TPlaceCase& c = GetParam();
    auto window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 400, 200);
    window->setStyleSheet("background: black");
    StageWindow(window.get());
    ASSERT_TRUE(IsStaged(window.get()));
    auto* image = new TJvImage(window.get());
    image->setGeometry(100, 40, 200, 100);
    image->setScaledContents(c.Stretched);
    image->setAlignment(c.Alignment);
    QPixmap red(80, 40);
    red.fill(Qt::red);
    image->SetPicture(red);
    window->show();

    const QImage shown = ShownWindow(window.get())->grab().toImage();
    const QRect area = RedArea(shown);
    // One point of give on each edge for the stage's rounding.
    EXPECT_LE(std::abs(area.left() - c.Expected.left()), 1) << c.Name;
    EXPECT_LE(std::abs(area.top() - c.Expected.top()), 1) << c.Name;
    EXPECT_LE(std::abs(area.right() - c.Expected.right()), 1) << c.Name;
    EXPECT_LE(std::abs(area.bottom() - c.Expected.bottom()), 1) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Places, StagePicture,
    ::testing::Values(TPlaceCase{"Stretched", true, Qt::AlignCenter, QRect(50, 20, 100, 50)},
                      TPlaceCase{"Centred", false, Qt::AlignCenter, QRect(80, 35, 40, 20)},
                      TPlaceCase{"TopLeft", false, Qt::AlignLeft | Qt::AlignTop, QRect(50, 20, 40, 20)},
                      TPlaceCase{"BottomRight", false, Qt::AlignRight | Qt::AlignBottom, QRect(110, 50, 40, 20)}),
    [](const ::testing::TestParamInfo<TPlaceCase>& info) { return std::string(info.param.Name); });

}  // namespace
