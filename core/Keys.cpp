/*
 * Translates keys and modifiers between Qt and the virtual-key vocabulary, in both directions.
 * Letters, digits and F1 to F12 are computed by their offset within a contiguous range, and other
 * keys are looked up in one table shared by both directions. KeyPressOf joins the key and modifier
 * translations for an event.
 */
#include "core/Keys.h"

#include <QKeyEvent>
#include <utility>

namespace {
// Order matters where two Qt keys share a code: VKToQtKey returns the first match, so VK_RETURN
// gives Key_Return and VK_MEDIA_PLAY_PAUSE gives Key_MediaTogglePlayPause.
constexpr std::pair<int, TKey> KeyTable[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN},
    {Qt::Key_VolumeUp, VK_VOLUME_UP},
    {Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK},
    {Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK},
    {Qt::Key_MediaStop, VK_MEDIA_STOP},
    {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_Back, VK_BROWSER_BACK},
};
}  // namespace

TKey QtKeyToVK(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<TKey>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<TKey>('0' + (qtKey - Qt::Key_0));
    // Key_F5 lies 4 past Key_F1 and gives 112 + 4 = 116, so the codes in between need no constant.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<TKey>(VK_F1 + (qtKey - Qt::Key_F1));
    for (const auto& [qt, code] : KeyTable) {
        if (qt == qtKey) return code;
    }
    return 0;
}

int VKToQtKey(TKey key) {
    if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
    if (key >= '0' && key <= '9') return Qt::Key_0 + (key - '0');
    if (key >= VK_F1 && key <= VK_F12) return Qt::Key_F1 + (key - VK_F1);
    for (const auto& [qt, code] : KeyTable) {
        if (code == key) return qt;
    }
    return 0;
}

// Modifiers other than these three, such as the keypad flag, are dropped and do not come back
// through ShiftToQtModifiers.
TShiftState QtModifiersToShift(Qt::KeyboardModifiers modifiers) {
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    return shift;
}

Qt::KeyboardModifiers ShiftToQtModifiers(TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift) modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl) modifiers |= Qt::ControlModifier;
    if (shift & ssAlt) modifiers |= Qt::AltModifier;
    return modifiers;
}

// An unknown key gives Key 0 but still carries its modifiers.
TKeyPress KeyPressOf(const QKeyEvent& event) {
    return {QtKeyToVK(event.key()), QtModifiersToShift(event.modifiers())};
}
