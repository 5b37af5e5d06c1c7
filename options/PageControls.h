#pragma once
// Making the designed controls of the option pages: labels in "Comic Sans MS"
// with their Hint words, the "<" and ">" signs, and frameless group boxes.
#include "screens/Controls.h"

#include <QLabel>
#include <QRect>
#include <QString>

// A label of an option page. Its size grows to fit its text.
TJvLabel* MakeOptionLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                          const QString& hint, int pixelSize, bool bold);
// A plain label: the "<" and ">" signs beside a value, hidden.
QLabel* MakeSignLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                      const QString& hint = QString());
// A group box without frame or title.
TGroupBox* MakeOptionGroupBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& hint);
// Gives the label its text and the size that fits it.
void SetLabelText(QLabel* label, const QString& text);
// The theme colours for the control and every control inside it.
void ApplyThemeToTree(QWidget* root);
// Places `label` `gap` pixels right of `anchor`'s right edge.
void PlaceRightOf(QWidget* label, const QWidget* anchor, int gap);
