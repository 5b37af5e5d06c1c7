/*
 * Drives a small frameless progress window that stays on top while a caller works through a list.
 * The caller shows it with ShowProgressBox, gives it a heading and a step count through
 * SetupProgress, then calls ShowItem and StepProgress as its loop runs. HideProgressBox ends the
 * run and puts the resting texts back for the next one. The box and its callers share the global
 * prog, and the show and hide functions do nothing while it is null.
 */
#include "screens/Progress.h"

#include "screens/Controls.h"
#include "screens/DesignStage.h"
#include "screens/ScreenHost.h"
#include "core/Messages.h"

#include <QLabel>
#include <QPainter>

Tprog* prog = nullptr;

namespace {
constexpr TColor BorderColor = 0x00404040;
constexpr int BorderWidth = 2;
}  // namespace

Tprog::Tprog(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName("prog");
    setWindowTitle("Updating!");
    setFixedSize(476, 103);
    SetBackColor(this, clWhite);

    Label1 = new QLabel("Updating Media!", this);
    Label1->setFont(DesignFont("Tahoma", 36));
    Label1->setGeometry(0, 4, 476, 46);
    Label1->setAlignment(Qt::AlignCenter);

    bar = new QProgressBar(this);
    bar->setGeometry(7, 54, 461, 17);
    bar->setTextVisible(false);

    Label2 = new QLabel("Updating:", this);
    Label2->setFont(DesignFont("Tahoma", 21));
    Label2->setGeometry(7, 75, 110, 26);

    lbl_show = new QLabel(this);
    lbl_show->setObjectName("lbl_show");
    lbl_show->setFont(DesignFont("Tahoma", 21));
    lbl_show->setGeometry(115, 75, 355, 26);

    for (QLabel* label : {Label1, Label2, lbl_show}) SetFontColor(label, clBlack);
    SetFittedText(Label1, Label1->text());
    hide();
}

void Tprog::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Its edge keeps the white box apart from a white screen beneath.
    QPainter painter(this);
    // A pen is centred on its path, so half its width would fall outside the box. Insetting by 2 /
    // 2 = 1 keeps the whole edge inside the 476 x 103 box.
    painter.setPen(QPen(ToQColor(BorderColor), BorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = BorderWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void Tprog::showEvent(QShowEvent* event) {
    // Placed anew at each show, so the box follows a main window that has moved or changed size
    // since.
    PlaceOverBottomBar();
    QWidget::showEvent(event);
}

// At the foot of the main window, over the bottom bar's place for news
// between the counters and the clock: clear of the lists and tiles of both
// layouts' home screens.
void Tprog::PlaceOverBottomBar() {
    QRect window;
    if (ScreenHostInst) {
        window = ScreenHostInst->geometry();
    } else {
        window = DesignScreenRect();
    }
    if (window.isEmpty()) return;
    int centre = window.center().x();
    if (ScreenHostInst && ScreenHostInst->pnl_info) {
        if (const QWidget* news = ScreenHostInst->pnl_info->findChild<QWidget*>("lbl_update")) {
            centre = DesignMapToGlobal(news, news->rect().center()).x();
        }
    }
    // QRect::bottom() is the last row inside the window, hence the + 1: for a window from 0 to
    // 1079 the top is 1079 + 1 - 103 = 977.
    move(centre - width() / 2, window.bottom() + 1 - height());
}

void Tprog::SetupProgress(const QString& lblString, int MaxPos) {
    Label2->hide();
    lbl_show->hide();
    SetFittedText(Label1, lblString);
    // A negative count becomes 0. Range 0 to 0 is Qt's busy indicator, and StepProgress then stays
    // at 0.
    bar->setRange(0, qMax(0, MaxPos));
    bar->setValue(0);
    LetMessagesRun();
}

void Tprog::ResetScreen() {
    Label2->show();
    lbl_show->show();
    SetFittedText(Label1, "Updating Media!");
    bar->setValue(0);
}

QString ShortItemName(const QString& name) { return name.size() >= 48 ? name.left(47) + ".." : name; }

void Tprog::ShowItem(const QString& name) {
    SetFittedText(lbl_show, ShortItemName(name));
    Label2->show();
    lbl_show->show();
}

void Tprog::StepProgress() { bar->setValue(qMin(bar->value() + 1, bar->maximum())); }

void ShowProgressBox(bool withoutActivating) {
    if (!prog) return;
    // Qt reads this attribute when the window is shown, so it must be set before show().
    prog->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    prog->show();
}

void HideProgressBox() {
    if (!prog) return;
    // Hidden first, so the reset is not seen.
    prog->hide();
    prog->ResetScreen();
}
