// The gamepad page: the controller kind chosen with Left, Right and Enter,
// stored as "controller", and the help page of that kind with its button
// pictures.
#include "options/OptionsGamepad.h"
#include "tests/OptionPagesFixture.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Starts the program with chosen settings, opens the gamepad page and works it with key presses,
// then reads back the two choice boxes, the option and the help pages. Moving between the boxes
// changes only their colour; Enter sets the check mark, stores the controller and swaps the help
// pages. Those pages are labels and images at fixed positions with nothing that ties a caption to
// its buttons, so the tests rebuild the rows from coordinates. A test calls Start before it uses
// page.
const QString CheckMark = QString(QChar(0xF00C));
// The background of the box that has the focus; the other box has BackColor.
const QColor FocusColor(107, 1, 1);

class GamepadPageTest : public ::testing::Test, public OptionPagesFixture {
protected:
    void SetUp() override { SetUpTree(); }
    void TearDown() override { TearDownTree(); }
    void Start(const QMap<QString, QString>& settings = {}) {
        // The settings have to be written before the start, because the page shows the controller
        // that the program finds then.
        home.WriteSettings(settings);
        StartMain();
        page = qobject_cast<Tfr_optionsGamepad*>(options->fr_optionsGamepad);
        ASSERT_TRUE(page);
        OpenPage(Gamepad);
    }
    static QColor Background(const QWidget* box) { return box->palette().color(QPalette::Base); }
    // The buttons that the images of a help page show; every image must have its picture.
    static QSet<QString> PicturedButtons(QScrollArea* help) {
        // A set, because a button such as LB appears in several rows and should count once.
        QSet<QString> buttons;
        for (const TJvImage* image : help->widget()->findChildren<TJvImage*>()) {
            EXPECT_TRUE(image->HasPicture()) << image->objectName().toStdString();
            EXPECT_EQ(image->size(), QSize(67, 67));
            buttons.insert(Tfr_optionsGamepad::ButtonOf(image));
        }
        return buttons;
    }
    // Whether the help page has a row with that caption and those pictures, left to right.
    static bool HasRow(QScrollArea* help, const QStringList& buttons, const QString& caption) {
        for (const QLabel* label : help->widget()->findChildren<QLabel*>()) {
            // TJvImage is itself a QLabel, so the search for labels also returns the images, and
            // they have to be skipped.
            if (qobject_cast<const TJvImage*>(label) || label->text() != caption) continue;
            QList<const TJvImage*> row;
            for (const TJvImage* image : help->widget()->findChildren<TJvImage*>()) {
                // An image belongs to the row when its top is 8 above the caption's, give or take
                // 1, and it lies less than 300 to the left. The limit keeps the columns apart: a
                // button at 20 is 186 away from its caption at 206, but 986 from the one at 1006.
                if (qAbs(image->y() - (label->y() - 8)) <= 1 && image->x() < label->x() &&
                    label->x() - image->x() < 300) {
                    row << image;
                }
            }
            // Children come in no promised order from left to right, and {"LB", "Y"} has to match
            // in that order.
            std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
            QStringList names;
            for (const TJvImage* image : row) names << Tfr_optionsGamepad::ButtonOf(image);
            // No early false: a caption such as ": Enter" stands in both columns, and a later
            // label may still have the right buttons.
            if (names == buttons) return true;
        }
        return false;
    }

    Tfr_optionsGamepad* page = nullptr;
};

TEST_F(GamepadPageTest, NoControllerStoredShowsXInputWithTheXboxButtons) {
    Start();
    EXPECT_EQ(GetOption("controller"), "xinput");
    EXPECT_EQ(page->ed_xinput->text(), CheckMark);
    EXPECT_EQ(page->ed_directinput->text(), "");
    // isHidden looks at the widget's own state, so the check does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(page->sb_xbox->isHidden());
    EXPECT_TRUE(page->sb_ps->isHidden());
    const QSet<QString> xbox(Tfr_optionsGamepad::XboxButtons.begin(), Tfr_optionsGamepad::XboxButtons.end());
    // Comparing sets works both ways: a button without a picture on the page fails, and so does a
    // picture of a button that is not in the list.
    EXPECT_EQ(PicturedButtons(page->sb_xbox), xbox);
    EXPECT_TRUE(HasRow(page->sb_xbox, {"LB", "Y"}, ": Page Up"));
    EXPECT_TRUE(HasRow(page->sb_xbox, {"MENU"}, ": Show Options"));
    EXPECT_TRUE(HasRow(page->sb_xbox, {"RSTICK"}, ": Delete Series Images"));
    EXPECT_EQ(Background(page->ed_xinput), FocusColor);  // Activate
    EXPECT_EQ(page->ed_xinput->EditLabel->text(), "");
    EXPECT_EQ(page->ed_xinput->font().family(), "Font Awesome 5 Free Solid");
}

TEST_F(GamepadPageTest, RightThenEnterChoosesDirectInputWithThePlayStationButtons) {
    Start();
    Press(VK_RIGHT);
    EXPECT_EQ(CurrentStop, 1);
    EXPECT_EQ(Background(page->ed_directinput), FocusColor);
    EXPECT_EQ(Background(page->ed_xinput), ToQColor(BackColor));
    EXPECT_EQ(GetOption("controller"), "xinput");  // nothing stored before Enter
    Press(VK_RETURN);
    // The option in use and the stored setting must both change, or the choice would be lost at
    // the next start.
    EXPECT_EQ(GetOption("controller"), "direct");
    EXPECT_EQ(StoredValue("controller"), "direct");
    EXPECT_EQ(page->ed_directinput->text(), CheckMark);
    EXPECT_EQ(page->ed_xinput->text(), "");
    EXPECT_FALSE(page->sb_ps->isHidden());
    EXPECT_TRUE(page->sb_xbox->isHidden());
    const QSet<QString> ps(Tfr_optionsGamepad::PlayStationButtons.begin(), Tfr_optionsGamepad::PlayStationButtons.end());
    EXPECT_EQ(PicturedButtons(page->sb_ps), ps);
    EXPECT_TRUE(HasRow(page->sb_ps, {"L1", "CIRCLE"}, ": End"));
    EXPECT_TRUE(HasRow(page->sb_ps, {"TOUCHPAD"}, ": Go to Home Menu"));
    EXPECT_TRUE(HasRow(page->sb_ps, {"SHARE"}, ": "));

    Press({VK_RIGHT, VK_LEFT, VK_RETURN});  // Right on the last box: nothing
    EXPECT_EQ(CurrentStop, 0);
    EXPECT_EQ(StoredValue("controller"), "xinput");
    EXPECT_FALSE(page->sb_xbox->isHidden());
}

TEST_F(GamepadPageTest, LeftStaysOnThePageAndBLeavesIt) {
    Start();
    // With two boxes side by side these keys have nowhere to go from the first one. Left in
    // particular must not lead back to the category column.
    Press({VK_LEFT, VK_UP, VK_DOWN});
    EXPECT_TRUE(InCategory);
    EXPECT_EQ(CurrentStop, 0);
    Press('B');
    EXPECT_FALSE(InCategory);
    EXPECT_EQ(Background(page->ed_xinput), ToQColor(BackColor));
    Press(VK_DOWN);  // the category column has the keys again
    EXPECT_EQ(CurrentCategory, 4);
}

TEST_F(GamepadPageTest, AnUnknownControllerShowsNoChoiceUntilEnter) {
    // The value matches neither kind, so there is no mark and no help page. The focus is still on
    // the first box, which is why Enter alone stores xinput.
    Start({{"controller", "joystick"}});
    EXPECT_EQ(page->ed_xinput->text(), "");
    EXPECT_EQ(page->ed_directinput->text(), "");
    EXPECT_TRUE(page->sb_xbox->isHidden());
    EXPECT_TRUE(page->sb_ps->isHidden());
    Press(VK_RETURN);
    EXPECT_EQ(StoredValue("controller"), "xinput");
    EXPECT_FALSE(page->sb_xbox->isHidden());
}

TEST_F(GamepadPageTest, ThemeRecoloursTheHelpPages) {
    Start();
    SetThemeColors(true);
    // Setting the colours does not repaint widgets that already exist; this call passes them on.
    ApplyThemeToAll();
    for (const QLabel* label : page->sb_xbox->widget()->findChildren<QLabel*>()) {
        if (!qobject_cast<const TJvImage*>(label)) EXPECT_EQ(ColorOf(label), ToQColor(clWhite));
    }
    EXPECT_EQ(ColorOf(page->Label1), ToQColor(clWhite));
}

// Every row of a help column, top to bottom: its buttons joined by "+" and
// its caption, and the rows' tops.
struct HelpColumnCase {
    const char* Name;
    bool Xbox;
    // The x of the title and the left edge of the column's buttons; captions start 186 further
    // right, at 206 or 1006.
    int Left;
    const char* Title;
    // The y of the first row's buttons. Rows follow each other every 65.
    int FirstTop;
    QStringList Rows;
};

class GamepadHelpColumns : public GamepadPageTest, public ::testing::WithParamInterface<HelpColumnCase> {};

TEST_P(GamepadHelpColumns, RowsInOrderWithTheirButtons) {
    const HelpColumnCase& c = GetParam();
    Start();
    QWidget* help = (c.Xbox ? page->sb_xbox : page->sb_ps)->widget();
    const int captionLeft = c.Left + 186;
    QList<const QLabel*> captions;
    bool titled = false;
    for (const QLabel* label : help->findChildren<QLabel*>()) {
        if (qobject_cast<const TJvImage*>(label)) continue;
        if (label->x() == c.Left && label->text() == c.Title) titled = true;
        // Captions are found by their x alone, so a row without any button is still listed.
        if (label->x() == captionLeft) captions << label;
    }
    EXPECT_TRUE(titled);
    std::sort(captions.begin(), captions.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QStringList rows;
    QList<int> tops, expectedTops;
    for (const QLabel* caption : captions) {
        QList<const TJvImage*> images;
        for (const TJvImage* image : help->findChildren<TJvImage*>()) {
            // Only images between the column's left edge and its captions count, which keeps the
            // buttons of the other column out.
            if (image->y() == caption->y() - 8 && image->x() >= c.Left && image->x() < captionLeft) images << image;
        }
        std::sort(images.begin(), images.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList buttons;
        for (const TJvImage* image : images) buttons << Tfr_optionsGamepad::ButtonOf(image);
        // The caption brings its own colon, so LB and Y with ": Page Up" give "LB+Y: Page Up".
        rows << buttons.join('+') + caption->text();
        tops << caption->y() - 8;
        // The size is read before the value is added, so the first row is expected at FirstTop:
        // 83, 148, 213 and so on. A gap or two rows at one height would break the series.
        expectedTops << c.FirstTop + 65 * static_cast<int>(expectedTops.size());
    }
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(tops, expectedTops);
}

// The texts are compared to the last blank: "SQUARE:" ends at the colon, while "SHARE: " has a
// blank after it.
INSTANTIATE_TEST_SUITE_P(
    Table, GamepadHelpColumns,
    ::testing::Values(
        HelpColumnCase{"PlayStationProgram", false, 20, "Program Buttons", 83,
                       {"CROSS: Enter", "CIRCLE: Back", "OPTIONS: Show Options", "TOUCHPAD: Go to Home Menu",
                        "L1+TRIANGLE: Page Up", "L1+CROSS: Page Down", "L1+SQUARE: Home", "L1+CIRCLE: End",
                        "L3: Exit program", "R3: Delete Series Images", "R1+TRIANGLE: Update Media Info",
                        "R1+CROSS: Play with Exception", "R1+CIRCLE: Make Favorite"}},
        HelpColumnCase{"PlayStationOptions", false, 820, "Options Buttons", 83,
                       {"CROSS: Enter", "CIRCLE: Back", "SQUARE:", "TRIANGLE: Edit", "L1+CROSS: Add",
                        "L1+CIRCLE: Delete", "SHARE: "}},
        HelpColumnCase{"XboxProgram", true, 20, "Program Buttons", 84,
                       {"A: Enter", "B: Back", "WINDOWS: Go to Home Menu", "MENU: Show Options", "LB+Y: Page Up",
                        "LB+A: Page Down", "LB+X: Home", "LB+B: End", "LSTICK: Exit program",
                        "RSTICK: Delete Series Images", "RB+Y: Update Media info", "RB+A: Play with Exception",
                        "RB+B: Make Favorite"}},
        // The last row has a caption and no button.
        HelpColumnCase{"XboxOptions", true, 820, "Options Buttons", 84,
                       {"A: Enter", "B: Back", "X: ", "Y: Edit", "LB+A: Add", "LB+B: Delete", ": "}}),
    CaseName());
}  // namespace
