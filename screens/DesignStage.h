#pragma once
// The screens are laid out in 1920x1080 design pixels. On a TV smaller than
// that, each window of ours is drawn at its design size and shown scaled down
// in a window of the screen's size, its stage. Qt's own scale factor is not
// used below 1: there, parts of its paints never reach the screen. Above 1
// it scales the whole program well, and no window has a stage.
//
// A design window keeps its design geometry: its place is in design pixels of
// the screen (DesignScreenRect), its size as designed. Its stage, a real
// window with the design window's flags and title, follows it: shown, hidden,
// moved, resized and retitled with it; keys and mouse clicks on the stage
// reach the design window's controls under the pointer and in focus.
#include <QPoint>
#include <QRect>
#include <QSize>

class QEvent;
class QObject;
class QWidget;
class QWindow;

// The scale of the stages: the screen over the design, when below 1; 1 when
// windows show as they are.
double DesignStageScale();
// Chosen once at start, before the first window is made; tests set it too.
// A scale of 1 or more means no stages.
void SetDesignStageScale(double scale);

// The stage scale for a screen of width x height: the uniform scale that fits
// the design onto it, when below 1 (never below the smallest size the main
// window accepts, 1189x669); else 1.
double StageScaleForScreen(int width, int height);

// Puts a top-level design window on a stage of its own (nothing when windows
// show unscaled). Call it before the window is first shown. The stage lives
// as long as the design window.
void StageWindow(QWidget* window);
// Whether a design window is shown on a stage.
bool IsStaged(const QWidget* window);
// The window the desktop shows for a design window: its stage, else itself.
QWidget* ShownWindow(QWidget* window);
// The platform window that real key events for a design window go to.
QWindow* KeyWindowOf(QWidget* window);

// A design window shown over the whole screen; it gets the whole screen in
// design pixels.
void ShowWindowFullScreen(QWidget* window);
// A design window comes to the front of our windows, its stage with it.
void RaiseWindow(QWidget* window);
// A design window takes the keys.
void ActivateDesignWindow(QWidget* window);

// The size in pixels of the screen that the box of `control` takes: its own
// size, or on a stage its size scaled down. A picture made at this size is
// shown as it is.
QSize ScreenSizeOf(const QWidget* control);
// The same for `size` design pixels of the window of `control`.
QSize ScreenSizeOf(const QWidget* control, const QSize& size);

// The screen in design pixels.
QRect DesignScreenRect();
// A point of `widget` in design pixels of the screen.
QPoint DesignMapToGlobal(const QWidget* widget, const QPoint& point);

// Whether `receiver` is a step of a stage's own on the way of an event to the
// design window (the stage's view, its scene, the item that holds the design
// window): an event that passes there is on its way to that window's controls.
bool IsStageStep(const QObject* receiver);
