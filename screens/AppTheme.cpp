/*
 * Holds the current theme, layout and colours as globals and paints controls with them. Settings
 * are loaded into the globals first; the screen host then has the controls themed from them, and
 * the choice is written back to the settings. Setting the colours alone repaints nothing, so a
 * change of theme while running needs a refresh afterwards.
 */
#include "screens/AppTheme.h"

#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/IniFile.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <SimpleIni.h>

TTheme ThemeKind = TTheme::Default;
TKorluLayout LayoutKind = TKorluLayout::Classic;
// All colours are 0 until SetThemeColors has run, so it must come before any control is painted.
TColor FontColor = 0;
TColor BackColor = 0;
TColor SelFontColor = 0;
TColor SelBackColor = 0;
TColor HighlightColor = 0;
TColor PanelColor = 0;
TColor ButtonTextColor = 0;

namespace {
constexpr TColor DarkRed = 0x0001016B;

void SetFontFamily(QWidget* control, const QString& family) {
    // Starts from the control's own font, so size and weight survive the change of family.
    QFont font = control->font();
    font.setFamily(family);
    control->setFont(font);
}
}  // namespace

void LoadThemeSettings() {
    CSimpleIniA ini;
    LoadIniFile(ini, SettingsFile());
    const QString theme = QString::fromUtf8(ini.GetValue("settings", "theme", "default"));
    const QString layout = QString::fromUtf8(ini.GetValue("settings", "layout", "classic"));
    SetThemeColors(theme == "dark");
    // Any other value leaves LayoutKind as it is, which is classic at program start; an unknown
    // theme name counts as the default theme.
    if (layout == "modern") SetLayoutKind(TKorluLayout::Modern);
}

void SetThemeColors(bool dark) {
    ThemeKind = dark ? TTheme::Dark : TTheme::Default;
    FontColor = dark ? clWhite : clBlack;
    BackColor = dark ? clBlack : clWhite;
    HighlightColor = dark ? DarkRed : clRed;
    SelFontColor = clWhite;
    SelBackColor = DarkRed;
    PanelColor = 0x00D7D7D7;
    ButtonTextColor = clWindowText;
}

void SetLayoutKind(TKorluLayout kind) { LayoutKind = kind; }

void SaveTheme() {
    // These words must match the ones LoadThemeSettings compares with, or the choice is lost at
    // the next start.
    const QString value = ThemeKind == TTheme::Dark ? "dark" : "default";
    Tfr_options::setOption("theme", value);
    Tfr_options::SaveIniOption("settings", "theme", value);
}

void SaveLayout() {
    const QString value = LayoutKind == TKorluLayout::Modern ? "modern" : "classic";
    Tfr_options::setOption("layout", value);
    Tfr_options::SaveIniOption("settings", "layout", value);
}

// Call SetThemeColors first: both the painting and the saved name are taken from the globals it
// sets.
void RefreshThemeColors() {
    if (ScreenHostInst) ScreenHostInst->RecolourNewestLabels();
    ApplyThemeToAll();
    SaveTheme();
}

// The order of the tests matters, because qobject_cast also accepts subclasses: special labels and
// edits are tried before the plain Qt classes, whose branches would otherwise catch any that
// derive from them.
void ApplyThemeToControl(QWidget* control) {
    if (!control) return;
    if (auto* label = qobject_cast<TJvLabel*>(control)) {
        // Icon labels keep their font, since their symbols exist only in it.
        if (label->font().family() != "Font Awesome 5 Free Solid") SetFontFamily(label, "Comic Sans MS");
        SetFontColor(label, FontColor);
        label->ShadowColor = FontColor;
    } else if (auto* plain = qobject_cast<QLabel*>(control)) {
        SetFontFamily(plain, "Comic Sans MS");
        SetFontColor(plain, FontColor);
    } else if (auto* scroll = qobject_cast<QScrollArea*>(control)) {
        SetFontFamily(scroll, "Comic Sans MS");
        SetFontColor(scroll, FontColor);
        SetBackColor(scroll, BackColor);
    } else if (auto* labeled = qobject_cast<TLabeledEdit*>(control)) {
        // The width serves as a mark here: edits exactly 53 or 65 wide keep their own font.
        // Resizing one changes how it is themed.
        if (labeled->width() != 53 && labeled->width() != 65) SetFontFamily(labeled, "Comic Sans MS");
        SetFontColor(labeled, FontColor);
        SetBackColor(labeled, BackColor);
        SetFontFamily(labeled->EditLabel, "Comic Sans MS");
        SetFontColor(labeled->EditLabel, FontColor);
    } else if (auto* jvEdit = qobject_cast<TJvEdit*>(control)) {
        SetFontFamily(jvEdit, "Comic Sans MS");
        SetFontColor(jvEdit, FontColor);
        SetBackColor(jvEdit, BackColor);
        jvEdit->DisabledColor = BackColor;
        jvEdit->DisabledTextColor = FontColor;
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->width() != 53) SetFontFamily(edit, "Comic Sans MS");
        SetFontColor(edit, FontColor);
        SetBackColor(edit, BackColor);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        SetFontColor(group, FontColor);
    } else if (control->inherits("TNFRListBox")) {
        SetFontColor(control, FontColor);
        SetBackColor(control, BackColor);
    }
}

// Must follow the theming of the label, because ApplyThemeToControl sets the same two colours back
// to FontColor.
void HighlightOptionLabel(QWidget* control) {
    if (auto* label = qobject_cast<TJvLabel*>(control)) {
        SetFontColor(label, HighlightColor);
        label->ShadowColor = HighlightColor;
    }
}

void ApplyThemeToAll() {
    if (ScreenHostInst) ScreenHostInst->ApplyTheme();
}
