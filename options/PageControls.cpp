/*
 * Builds the labels, signs and group boxes of option pages and restyles or moves them later. Each
 * maker returns a widget that its parent owns, so callers must not delete it while expecting the
 * parent to keep it.
 */
#include "options/PageControls.h"

#include "screens/AppTheme.h"

TJvLabel* MakeOptionLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                          const QString& hint, int pixelSize, bool bold) {
    auto* label = new TJvLabel(caption, parent);
    label->setObjectName(name);
    label->Hint = hint;
    label->setFont(DesignFont("Comic Sans MS", pixelSize, bold));
    label->setGeometry(geometry);
    // The text sets the width, and the designed height is a minimum: a hint 30 high in a geometry
    // 40 high gives 40.
    label->resize(label->sizeHint().expandedTo(QSize(0, geometry.height())));
    return label;
}

QLabel* MakeSignLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                      const QString& hint) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setProperty("Hint", hint);
    label->setFont(DesignFont("Comic Sans MS", 36, true));
    label->move(left, top);
    label->adjustSize();
    label->hide();
    return label;
}

TGroupBox* MakeOptionGroupBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& hint) {
    auto* box = new TGroupBox(parent);
    box->setObjectName(name);
    box->Hint = hint;
    box->setFlat(true);
    box->setStyleSheet("QGroupBox { border: 0; margin: 0; padding: 0; }");
    box->setGeometry(geometry);
    return box;
}

void SetLabelText(QLabel* label, const QString& text) {
    if (!label) return;
    label->setText(text);
    // The current height is the minimum, so new text can narrow the label but not lower it.
    label->resize(label->sizeHint().expandedTo(QSize(0, label->height())));
}

void ApplyThemeToTree(QWidget* root) {
    if (!root) return;
    ApplyThemeToControl(root);
    for (QWidget* child : root->findChildren<QWidget*>()) ApplyThemeToControl(child);
}

void PlaceRightOf(QWidget* label, const QWidget* anchor, int gap) {
    if (!label || !anchor) return;
    // Anchor x 100, width 50 and gap 10 give 160; x counts from the parent, so both widgets need
    // the same one.
    label->move(anchor->x() + anchor->width() + gap, label->y());
}
