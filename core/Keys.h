#pragma once
// The key vocabulary of the screens: Windows virtual-key codes and a shift
// state. Qt key events are turned into these once, in one table.
#include <QFlags>
#include <QtCore/qnamespace.h>
#include <cstdint>

class QKeyEvent;

using TKey = std::uint16_t;

enum TShiftFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
};
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

namespace vk {
constexpr TKey VK_BACK = 8;
constexpr TKey VK_TAB = 9;
constexpr TKey VK_RETURN = 13;
constexpr TKey VK_SHIFT = 16;
constexpr TKey VK_CONTROL = 17;
constexpr TKey VK_MENU = 18;  // Alt
constexpr TKey VK_PAUSE = 19;
constexpr TKey VK_ESCAPE = 27;
constexpr TKey VK_SPACE = 32;
constexpr TKey VK_PRIOR = 33;  // PageUp
constexpr TKey VK_NEXT = 34;   // PageDown
constexpr TKey VK_END = 35;
constexpr TKey VK_HOME = 36;
constexpr TKey VK_LEFT = 37;
constexpr TKey VK_UP = 38;
constexpr TKey VK_RIGHT = 39;
constexpr TKey VK_DOWN = 40;
constexpr TKey VK_INSERT = 45;
constexpr TKey VK_DELETE = 46;
constexpr TKey VK_F1 = 112;
constexpr TKey VK_F4 = 115;
constexpr TKey VK_F12 = 123;
constexpr TKey VK_VOLUME_MUTE = 173;
constexpr TKey VK_VOLUME_DOWN = 174;
constexpr TKey VK_VOLUME_UP = 175;
constexpr TKey VK_MEDIA_NEXT_TRACK = 176;
constexpr TKey VK_MEDIA_PREV_TRACK = 177;
constexpr TKey VK_MEDIA_STOP = 178;
constexpr TKey VK_MEDIA_PLAY_PAUSE = 179;
constexpr TKey VK_BROWSER_BACK = 166;
}  // namespace vk
using namespace vk;

// The virtual-key code of a Qt key (letters as upper-case 'A'..'Z', digits as
// '0'..'9'); 0 for keys the screens do not know.
TKey QtKeyToVK(int qtKey);
// The Qt key of a virtual-key code, for synthesising key events; 0 when none.
int VKToQtKey(TKey key);
TShiftState QtModifiersToShift(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ShiftToQtModifiers(TShiftState shift);

struct TKeyPress {
    TKey Key = 0;
    TShiftState Shift;
};
TKeyPress KeyPressOf(const QKeyEvent& event);
