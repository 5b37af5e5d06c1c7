#pragma once
// The "Updating!" box of a library refresh or list rebuild.
#include <QProgressBar>
#include <QWidget>

class QLabel;

class Tprog : public QWidget {
    Q_OBJECT
public:
    explicit Tprog(QWidget* parent = nullptr);

    void SetupProgress(const QString& lblString, int MaxPos);
    void ResetScreen();
    // One item of the caller's loop: shows the item's name (shortened) and the
    // "Updating:" caption.
    void ShowItem(const QString& name);
    void StepProgress();
    // Puts the box at the foot of the main window.
    void PlaceOverBottomBar();

    QLabel* Label1;
    QProgressBar* bar;
    QLabel* Label2;
    QLabel* lbl_show;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

extern Tprog* prog;

// Shows the box (withoutActivating keeps the focus where it is); hides it
// again and leaves it in its resting look.
void ShowProgressBox(bool withoutActivating);
void HideProgressBox();

// The text the box shows for an item: the first 47 characters and ".." when the
// name has 48 or more.
QString ShortItemName(const QString& name);
