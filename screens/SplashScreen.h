#pragma once
// The start-up splash: what start-up is loading, with a progress bar.
#include <QProgressBar>
#include <QWidget>

class QLabel;

class Tfrm_splash : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_splash(QWidget* parent = nullptr);

    // Starts a step: text, bar at 0 with the given maximum (-1: 0).
    void SetupProgress(const QString& lblString, int MaxPos);
    // The step text alone.
    void SetText(const QString& text);
    // One bar step of the caller's loop.
    void StepProgress();

    QLabel* Label1;
    QLabel* lbl_splash;
    QProgressBar* progress;

signals:
    // Every step text, as it is shown.
    void StepShown(const QString& text);
};

extern Tfrm_splash* frm_splash;

// Reports a list-building step on the splash while it is visible, else on the
// "Updating!" box while that is visible, else nowhere.
class TProgressTarget {
public:
    // Sets up the step when there is at least one item.
    static TProgressTarget Begin(const QString& text, int items);
    void Step();
    void Step(const QString& itemName);  // the "Updating!" box shows the name

private:
    enum class Where { None, Splash, Box } where_ = Where::None;
};
