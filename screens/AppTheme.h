#pragma once
// Theme (Default or Dark) and layout kind (Classic or Modern), with the
// colours every screen reads when it creates or recolours a control.
#include "core/Colors.h"

class QWidget;

enum class TTheme { Default = 0, Dark = 1 };
enum class TKorluLayout { Classic = 0, Modern = 1 };

extern TTheme ThemeKind;
extern TKorluLayout LayoutKind;
extern TColor FontColor;
extern TColor BackColor;
extern TColor SelFontColor;
extern TColor SelBackColor;
extern TColor HighlightColor;
extern TColor PanelColor;
extern TColor ButtonTextColor;

void LoadThemeSettings();
void SetThemeColors(bool dark);
void SetLayoutKind(TKorluLayout kind);
void SaveTheme();
void SaveLayout();
void RefreshThemeColors();
void ApplyThemeToControl(QWidget* control);
void HighlightOptionLabel(QWidget* control);
void ApplyThemeToAll();
