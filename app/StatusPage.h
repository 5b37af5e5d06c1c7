#pragma once
// The player's status page ("/variables.html"): elements whose id names a
// field of the record (platform/StatusPageIds.h) hold that field's text.
#include "core/HttpClient.h"
#include "library/AppTypes.h"

#include <QByteArray>
#include <QString>

// A real page is a few kilobytes; a larger one is not the player's.
constexpr qsizetype MaxStatusPageBytes = 64 * 1024;

// How long one read of the player's status page may take: a poll starts
// every second (one at a time), so a player that hangs gives up its poll
// before the next one is due.
constexpr int MPCStatusTimeoutMs = 500;

// Fills the record from the page: each wanted id is read once, from the last
// element in page order that has it; other ids are ignored. positionRead
// tells whether "position" held a number. False, with nothing filled, for a
// page larger than MaxStatusPageBytes.
bool ReadStatusPage(const QByteArray& page, TMPCStatus& status, bool& positionRead);

// The page's address: the "player_status" service and "/variables.html".
QString PlayerStatusUrl();
// The request the status poll makes: short time-outs, and no reply larger
// than a player's page.
THttpRequest PlayerStatusRequest();
// The status that a poll's outcome gives. False when the request failed or
// the reply is not a player's page (the record is then as far as it was
// filled).
bool ReadStatusReply(const THttpOutcome& outcome, TMPCStatus& status, bool& positionRead);
// Reads the player's status page now (the caller waits, letting messages
// run): false when it does not answer or is not a player's page.
bool ReadPlayerStatus(TMPCStatus& status, bool& positionRead);
