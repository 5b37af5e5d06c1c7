#pragma once
// Reading the X server's top-level windows and its active window, for the
// window search (platform/WindowSearch.h). The reads go through one
// connection per thread that stays open from read to read, and all the
// questions of one read are sent before the first answer is awaited, so a
// read costs a few round trips to the server whatever the number of windows.
// A server that went away is noticed at the next read, which connects afresh;
// no server gives no windows.
#include "platform/WindowSearch.h"

#include <QByteArray>
#include <vector>

// The top-level windows of X server `displayName` (such as ":0"): the window
// manager's _NET_CLIENT_LIST, or without one the root's children (or, inside
// a frame without a WM_CLASS, the frame's first child that has one).
std::vector<TWindowInfo> ReadTopLevelWindows(const QByteArray& displayName);

// The window with the keyboard: the window manager's _NET_ACTIVE_WINDOW when
// a running manager supports it, otherwise the top-level window that holds the
// input focus; NoWindow when none.
TWindowHandle ReadActiveWindow(const QByteArray& displayName);
