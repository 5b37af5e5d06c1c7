#pragma once
// The gamepad page of the options screen: how the gamepad is read, X-Input
// or Direct Input (the option "controller", "xinput" or "direct", read by
// the gamepad mapping on every button event), with a help page of what each
// button does: Xbox buttons for X-Input, PlayStation buttons for Direct Input.
#include "screens/Controls.h"
#include "options/OptionsMenu.h"

#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QStringList>

class Tfr_optionsGamepad : public TOptionPage {
    Q_OBJECT
public:
    explicit Tfr_optionsGamepad(QWidget* parent);

    void CreateFrame() override;
    void Activate() override;
    void MediaKeyDown(TKey Key) override;
    void SetOptionColor() override;
    // Loads the button pictures once and gives them to every image of both
    // help pages that shows that button.
    void LoadImages() override;

    // The button pictures of each help page, by name.
    static const QStringList PlayStationButtons;
    static const QStringList XboxButtons;
    // The button an image of a help page shows (its "Button" property).
    static QString ButtonOf(const QWidget* image);

    QLabel* Label1;
    QLabel* Label2;
    QScrollArea* sb_ps;
    QScrollArea* sb_xbox;
    TLabeledEdit* ed_xinput;
    TLabeledEdit* ed_directinput;

    QList<TLabeledEdit*> Stops;

private:
    // Shows the check mark and the help page of "xinput" or "direct"; any
    // other value shows neither.
    void ShowController(const QString& controller);
    void SetBoxFocused(int stop, bool focused);

    bool built_ = false;
    bool boxFocused_[2] = {false, false};
};
