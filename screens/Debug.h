#pragma once
// The debug window: every line logged in this run.
#include <QWidget>

class QPlainTextEdit;

class Tfrm_debug : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_debug(QWidget* parent = nullptr);
    ~Tfrm_debug() override;
    QPlainTextEdit* Memo1;
};

extern Tfrm_debug* frm_debug;

// Ctrl+A on the screens: shows the debug window on top; nothing before it exists.
void ShowDebugWindow();
