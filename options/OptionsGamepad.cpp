/*
 * Lets the user choose between two controller types and shows the matching help page of button
 * pictures. The constructor lays out both pages from constant tables, and LoadImages later gives
 * each picture its pixmap by the button name stored on it. CreateFrame does its setup once and
 * shows the saved choice. After that MediaKeyDown moves between the two boxes, and Enter stores
 * the choice and switches the page through ShowController. Stops, CurrentStop and boxFocused_
 * share one index: 0 for ed_xinput and 1 for ed_directinput.
 */
#include "options/OptionsGamepad.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "options/PageControls.h"

#include <QHash>
#include <QPixmap>

namespace {
constexpr TColor FocusColor = 0x0001016B;
// A character from Unicode's private-use area: it shows as a check mark only in an icon font,
// which is why the boxes are given one.
const QString CheckMark = QString(QChar(0xF00C));

// One row of a help page: one or two buttons and what they do.
struct THelpRow {
    const char* First;   // null: a caption without a button
    const char* Second;  // null: a single button
    const char* Caption;
};

// Each button name here must also be in PlayStationButtons, because LoadImages loads pictures for
// the names of that list only. The rows appear in table order.
const THelpRow PlayStationProgramRows[] = {
    {"CROSS", nullptr, ": Enter"},         {"CIRCLE", nullptr, ": Back"},
    {"OPTIONS", nullptr, ": Show Options"}, {"TOUCHPAD", nullptr, ": Go to Home Menu"},
    {"L1", "TRIANGLE", ": Page Up"},       {"L1", "CROSS", ": Page Down"},
    {"L1", "SQUARE", ": Home"},            {"L1", "CIRCLE", ": End"},
    {"L3", nullptr, ": Exit program"},     {"R3", nullptr, ": Delete Series Images"},
    {"R1", "TRIANGLE", ": Update Media Info"}, {"R1", "CROSS", ": Play with Exception"},
    {"R1", "CIRCLE", ": Make Favorite"},
};
const THelpRow PlayStationOptionRows[] = {
    {"CROSS", nullptr, ": Enter"}, {"CIRCLE", nullptr, ": Back"},   {"SQUARE", nullptr, ":"},
    {"TRIANGLE", nullptr, ": Edit"}, {"L1", "CROSS", ": Add"},       {"L1", "CIRCLE", ": Delete"},
    {"SHARE", nullptr, ": "},
};
// The same layout for the other page; its names have to be in XboxButtons.
const THelpRow XboxProgramRows[] = {
    {"A", nullptr, ": Enter"},           {"B", nullptr, ": Back"},
    {"WINDOWS", nullptr, ": Go to Home Menu"}, {"MENU", nullptr, ": Show Options"},
    {"LB", "Y", ": Page Up"},           {"LB", "A", ": Page Down"},
    {"LB", "X", ": Home"},              {"LB", "B", ": End"},
    {"LSTICK", nullptr, ": Exit program"}, {"RSTICK", nullptr, ": Delete Series Images"},
    {"RB", "Y", ": Update Media info"}, {"RB", "A", ": Play with Exception"},
    {"RB", "B", ": Make Favorite"},
};
const THelpRow XboxOptionRows[] = {
    {"A", nullptr, ": Enter"}, {"B", nullptr, ": Back"}, {"X", nullptr, ": "},
    {"Y", nullptr, ": Edit"},  {"LB", "A", ": Add"},     {"LB", "B", ": Delete"},
    {nullptr, nullptr, ": "},
};

QLabel* HelpLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setFont(DesignFont("Comic Sans MS", 36, true));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The button's name is kept in the "Button" property, where ButtonOf reads it back, so LoadImages
// does not have to take the object name apart.
TJvImage* ButtonImage(QWidget* parent, const QString& prefix, const char* button, int index, int left, int top) {
    auto* image = new TJvImage(parent);
    image->setObjectName(QString("img_%1_%2_%3").arg(prefix, QString::fromLatin1(button)).arg(index));
    image->setProperty("Button", QString::fromLatin1(button));
    image->setGeometry(left, top, 67, 67);
    return image;
}

// A column of rows: the buttons at `left`, a "+" between two, the caption after.
template <size_t N>
void AddHelpColumn(QWidget* page, const QString& prefix, const char* title, const THelpRow (&rows)[N], int left,
                   int firstTop) {
    // The rows use fixed offsets: the first button covers left to left + 67, the "+" stands at
    // left + 76, a second button covers left + 106 to left + 173, and the caption starts at left +
    // 186 whether there is a second button or not.
    HelpLabel(page, title, left, 10);
    int top = firstTop;
    int index = 0;
    for (const THelpRow& row : rows) {
        // `index` counts buttons, not rows. On the first PlayStation column four single buttons
        // take 1 to 4, so the L1 and TRIANGLE of the fifth row become 5 and 6.
        if (row.First) ButtonImage(page, prefix, row.First, ++index, left, top);
        if (row.First && row.Second) {
            HelpLabel(page, "+", left + 76, top + 8);
            ButtonImage(page, prefix, row.Second, ++index, left + 106, top);
        }
        HelpLabel(page, row.Caption, left + 186, top + 8);
        // Thirteen rows starting at 83 put the last one at 83 + 12 * 65 = 863; its button ends at
        // 930, inside the 945 of the page's content.
        top += 65;
    }
}

QScrollArea* HelpPage(QWidget* parent, const char* name) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    box->setGeometry(0, 132, 1500, 945);
    // Has no parent until setWidget, which makes the scroll box its owner. The box starts hidden;
    // ShowController decides which of the two pages is seen.
    auto* content = new QWidget;
    content->resize(1480, 945);
    box->setWidget(content);
    SetBackColor(box, clWindow);
    box->hide();
    return box;
}
}  // namespace

const QStringList Tfr_optionsGamepad::PlayStationButtons{"CROSS", "CIRCLE", "SQUARE", "TRIANGLE", "R1",      "L1",
                                                         "OPTIONS", "SHARE", "TOUCHPAD", "L3",     "R3"};
const QStringList Tfr_optionsGamepad::XboxButtons{"A", "B", "X", "Y", "LB", "RB", "MENU", "WINDOWS", "LSTICK",
                                                  "RSTICK"};

QString Tfr_optionsGamepad::ButtonOf(const QWidget* image) {
    return image ? image->property("Button").toString() : QString();
}

Tfr_optionsGamepad::Tfr_optionsGamepad(QWidget* parent) : TOptionPage(parent) {
    setObjectName("fr_optionsGamepad");
    setGeometry(302, 0, 1618, 1080);
    hide();

    Label1 = HelpLabel(this, "X-Input", 12, 15);
    Label1->setObjectName("Label1");
    Label1->setFont(DesignFont("Comic Sans MS", 48, true));
    // HelpLabel measured the caption in its own smaller font, so the size has to be taken again
    // after the font change.
    Label1->adjustSize();
    Label2 = HelpLabel(this, "Direct Input", 418, 15);
    Label2->setObjectName("Label2");
    Label2->setFont(DesignFont("Comic Sans MS", 48, true));
    Label2->adjustSize();

    sb_ps = HelpPage(this, "sb_ps");
    AddHelpColumn(sb_ps->widget(), "ps", "Program Buttons", PlayStationProgramRows, 20, 83);
    AddHelpColumn(sb_ps->widget(), "ps", "Options Buttons", PlayStationOptionRows, 820, 83);
    sb_xbox = HelpPage(this, "sb_xbox");
    AddHelpColumn(sb_xbox->widget(), "xbox", "Program Buttons", XboxProgramRows, 20, 84);
    AddHelpColumn(sb_xbox->widget(), "xbox", "Options Buttons", XboxOptionRows, 820, 84);

    const auto box = [this](const char* name, int left) {
        auto* edit = new TLabeledEdit(this);
        edit->setObjectName(name);
        edit->setProperty("Hint", "nav");
        edit->setGeometry(left, 20, 53, 53);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFont(IconFont("Font Awesome 5 Free Solid", 48));
        edit->setTextMargins(0, 0, 0, 0);
        edit->setFrame(false);
        return edit;
    };
    // The order of creation matters: CreateFrame collects the stops in child order, so this box
    // becomes stop 0 and the next one stop 1, as MediaKeyDown expects.
    ed_xinput = box("ed_xinput", 216);
    ed_directinput = box("ed_directinput", 716);
}

void Tfr_optionsGamepad::LoadImages() {
    // Each picture is loaded once and shared by all images of that button; L1 alone appears in six
    // rows. A name missing from both lists would get an empty pixmap.
    QHash<QString, QPixmap> pictures;
    for (const QStringList* names : {&PlayStationButtons, &XboxButtons}) {
        for (const QString& name : *names) {
            pictures.insert(name, QPixmap::fromImage(LoadResourcePicture(name, QSize(67, 67))));
        }
    }
    for (QScrollArea* page : {sb_ps, sb_xbox}) {
        for (TJvImage* image : page->widget()->findChildren<TJvImage*>()) {
            image->SetPicture(pictures.value(ButtonOf(image)));
        }
    }
}

void Tfr_optionsGamepad::CreateFrame() {
    if (!built_) {
        ed_xinput->EditLabel->clear();
        ed_directinput->EditLabel->clear();
        Stops.clear();
        for (auto* edit : findChildren<TLabeledEdit*>(Qt::FindDirectChildrenOnly)) {
            if (edit->property("Hint").toString() == "nav") Stops.append(edit);
        }
        // Runs after the stops are collected and before the fonts below are set, so that the icon
        // font has the last word and the check mark can be drawn.
        SetOptionColor();
        for (TLabeledEdit* edit : {ed_xinput, ed_directinput}) {
            edit->setFont(IconFont("Font Awesome 5 Free Solid", edit->font().pixelSize()));
        }
        // The stored option is read only on this first opening; later changes made here reach the
        // page through ShowController directly.
        ShowController(GetOption("controller"));
        built_ = true;
    }
    FolderEditing = false;
    show();
}

// Any value other than "xinput" or "direct" clears both boxes and hides both pages.
void Tfr_optionsGamepad::ShowController(const QString& controller) {
    const bool xinput = controller == "xinput";
    const bool direct = controller == "direct";
    ed_xinput->setText(xinput ? CheckMark : QString());
    ed_directinput->setText(direct ? CheckMark : QString());
    sb_xbox->setHidden(!xinput);
    sb_ps->setHidden(!direct);
}

void Tfr_optionsGamepad::SetBoxFocused(int stop, bool focused) {
    // Does nothing before CreateFrame has filled Stops. The flag and the colour are set together
    // so that 'B' can rely on the flag.
    if (stop < 0 || stop >= Stops.size()) return;
    boxFocused_[stop] = focused;
    SetBackColor(Stops[stop], focused ? FocusColor : BackColor);
}

void Tfr_optionsGamepad::Activate() { SetBoxFocused(0, true); }

void Tfr_optionsGamepad::MediaKeyDown(TKey Key) {
    switch (Key) {
        case VK_RIGHT:
            if (CurrentStop == 0) {
                // The old box is unpainted before the new one is painted, and CurrentStop follows;
                // there is no wrapping past either box.
                SetBoxFocused(0, false);
                SetBoxFocused(1, true);
                CurrentStop = 1;
            }
            break;
        case VK_LEFT:
            if (CurrentStop == 1) {
                SetBoxFocused(1, false);
                SetBoxFocused(0, true);
                CurrentStop = 0;
            }
            break;
        case VK_RETURN: {
            // Stop 0 stores "xinput" and stop 1 "direct", the same words ShowController compares
            // with. The value goes to the settings and to the option in use before the page is
            // updated.
            if (CurrentStop != 0 && CurrentStop != 1) break;
            const QString controller = CurrentStop == 1 ? "direct" : "xinput";
            Tfr_options::SaveIniOption("settings", "controller", controller);
            Tfr_options::setOption("controller", controller);
            ShowController(controller);
            break;
        }
        case 'B':
            // Flips the recorded state, which takes the highlight off a focused box.
            if (CurrentStop == 0 || CurrentStop == 1) SetBoxFocused(CurrentStop, !boxFocused_[CurrentStop]);
            InCategory = false;
            break;
        default:
            break;
    }
}

void Tfr_optionsGamepad::SetOptionColor() {
    ApplyThemeToTree(this);
    // The theme pass covers the boxes as well, so neither counts as focused afterwards, until
    // Activate or an arrow key marks one again.
    for (int stop = 0; stop < 2; ++stop) boxFocused_[stop] = false;
}
