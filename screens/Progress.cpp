#include "screens/Progress.h"

#include "screens/Controls.h"
#include "core/Messages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

Tprog* prog = nullptr;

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
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    hide();
}

void Tprog::SetupProgress(const QString& lblString, int MaxPos) {
    Label2->hide();
    lbl_show->hide();
    Label1->setText(lblString);
    bar->setRange(0, qMax(0, MaxPos));
    bar->setValue(0);
    LetMessagesRun();
}

void Tprog::ResetScreen() {
    Label2->show();
    lbl_show->show();
    Label1->setText("Updating Media!");
    bar->setValue(0);
}

QString ShortItemName(const QString& name) { return name.size() >= 48 ? name.left(47) + ".." : name; }

void Tprog::ShowItem(const QString& name) {
    lbl_show->setText(ShortItemName(name));
    Label2->show();
    lbl_show->show();
}

void Tprog::StepProgress() { bar->setValue(qMin(bar->value() + 1, bar->maximum())); }

void ShowProgressBox(bool withoutActivating) {
    if (!prog) return;
    prog->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    prog->show();
}

void HideProgressBox() {
    if (!prog) return;
    prog->hide();
    prog->ResetScreen();
}
