#pragma once
// The player's status page ("/variables.html"): elements whose id names a
// field of the record (platform/StatusPageIds.h) hold that field's text.
#include "library/AppTypes.h"

#include <QByteArray>

// A real page is a few kilobytes; a larger one is not the player's.
constexpr qsizetype MaxStatusPageBytes = 64 * 1024;

// Fills the record from the page: each wanted id is read once, from the last
// element in page order that has it; other ids are ignored. positionRead
// tells whether "position" held a number. False, with nothing filled, for a
// page larger than MaxStatusPageBytes.
bool ReadStatusPage(const QByteArray& page, TMPCStatus& status, bool& positionRead);
