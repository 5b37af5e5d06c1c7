/*
 * Shows a start-up window with a picture, a step text and a bar, and routes progress from item
 * loops to it or to the box behind prog. A caller gets a TProgressTarget from Begin, which picks
 * the window once and sets up its bar, then calls Step for its items. SetupProgress passes its
 * text through SetText, so StepShown is emitted for it too.
 */
#include "screens/SplashScreen.h"

#include "screens/Controls.h"
#include "screens/DesignStage.h"
#include "screens/Progress.h"
#include "core/Messages.h"

#include <QLabel>
#include <QSvgRenderer>
#include <QPainter>

Tfrm_splash* frm_splash = nullptr;

Tfrm_splash::Tfrm_splash(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setObjectName("frm_splash");
    setWindowTitle("frm_splash");
    setFixedSize(489, 347);
    SetBackColor(this, clWhite);

    auto* picture = new QLabel(this);
    picture->setGeometry((489 - 200) / 2, 4, 200, 200);
    QPixmap image(200, 200);
    // A new QPixmap has undefined content, so it is cleared before the SVG is drawn on it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QString(":/pictures/SPLASH.svg"));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    picture->setPixmap(image);

    Label1 = new QLabel("Korlumax", this);
    Label1->setFont(DesignFont("Arial", 72));
    Label1->setGeometry(0, 190, 489, 90);
    Label1->setAlignment(Qt::AlignCenter);
    SetFontColor(Label1, clRed);

    lbl_splash = new QLabel(this);
    lbl_splash->setObjectName("lbl_splash");
    lbl_splash->setFont(DesignFont("Tahoma", 28));
    lbl_splash->setGeometry(8, 275, 473, 38);
    lbl_splash->setAlignment(Qt::AlignCenter);
    SetFontColor(lbl_splash, clBlack);

    progress = new QProgressBar(this);
    progress->setGeometry(8, 316, 473, 26);
    progress->setTextVisible(false);
    // An equal minimum and maximum of 0 makes the bar a busy indicator until SetupProgress sets a
    // real range.
    progress->setRange(0, 0);

    move(DesignScreenRect().center() - rect().center());
}

void Tfrm_splash::SetupProgress(const QString& lblString, int MaxPos) {
    progress->setRange(0, MaxPos == -1 ? 0 : qMax(0, MaxPos));
    progress->setValue(0);
    SetText(lblString);
    LetMessagesRun();
}

void Tfrm_splash::SetText(const QString& text) {
    lbl_splash->setText(text);
    emit StepShown(text);
}

void Tfrm_splash::StepProgress() { progress->setValue(qMin(progress->value() + 1, progress->maximum())); }

TProgressTarget TProgressTarget::Begin(const QString& text, int items) {
    TProgressTarget target;
    if (items < 1) return target;
    if (frm_splash && !frm_splash->isHidden()) {
        target.where_ = Where::Splash;
        // The bar starts at 0, so 5 items give a maximum of 4: the fourth step fills it and
        // StepProgress holds it there on the fifth.
        frm_splash->SetupProgress(text, items - 1);
    } else if (prog && !prog->isHidden()) {
        target.where_ = Where::Box;
        prog->SetupProgress(text, items - 1);
    }
    return target;
}

void TProgressTarget::Step() {
    // The window may be gone since Begin, so its pointer is tested again; with Where::None nothing
    // happens.
    if (where_ == Where::Splash && frm_splash) frm_splash->StepProgress();
    if (where_ == Where::Box && prog) prog->StepProgress();
}

void TProgressTarget::Step(const QString& itemName) {
    if (where_ == Where::Box && prog) {
        prog->ShowItem(itemName);
        prog->StepProgress();
        LetMessagesRun();
    } else {
        Step();
    }
}
