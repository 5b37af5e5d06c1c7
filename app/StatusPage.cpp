#include "app/StatusPage.h"

#include "core/Errors.h"
#include "core/Services.h"
#include "platform/StatusPageIds.h"

#include <QLocale>
#include <gumbo.h>
#include <array>
#include <cstring>
#include <vector>

namespace {
int FieldOfId(const char* id) {
    for (int field = 0; field < StatusElementCount; ++field) {
        if (std::strcmp(id, StatusElementIds[field]) == 0) return field;
    }
    return -1;
}

const GumboVector* ChildrenOf(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return &node->v.element.children;
    return nullptr;
}

// Calls visit for every node under root (root included), in page order.
template <typename TVisit>
void WalkInPageOrder(const GumboNode* root, TVisit visit) {
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        visit(node);
        if (const GumboVector* children = ChildrenOf(node)) {
            for (unsigned int i = children->length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
}

// The text of an element: its text and that of every element inside it, in order.
QString ElementText(const GumboNode* element) {
    QByteArray text;
    WalkInPageOrder(element, [&text](const GumboNode* node) {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
            text += node->v.text.text;
    });
    return QString::fromUtf8(text);
}

qint64 IntegerOrZero(const QString& text, bool* read = nullptr) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (read) *read = ok;
    return ok ? value : 0;
}

void SetStatusField(TMPCStatus& status, int field, const QString& text, bool& positionRead) {
    switch (field) {
    case seFile:
        // The page is UTF-8, read as such: the name comes out as the player has it.
        status.FileName = text;
        break;
    case seFilePath: status.FilePath = text; break;
    case seFileDir: status.FileDir = text; break;
    case seState: {
        bool ok = false;
        const int state = text.trimmed().toInt(&ok);
        if (ok && state == 0) status.State = TMPCState::mpcStopped;
        if (ok && state == 1) status.State = TMPCState::mpcPaused;
        if (ok && state == 2) status.State = TMPCState::mpcPlaying;
        break;
    }
    case seStateString: status.StateStr = text; break;
    case sePosition: status.PositionMS = IntegerOrZero(text, &positionRead); break;
    case sePositionString: status.PositionStr = text; break;
    case seDuration: status.DurationMS = IntegerOrZero(text); break;
    case seDurationString: status.DurationStr = text; break;
    case seVolume: status.Volume = int(IntegerOrZero(text)); break;
    case seMuted: status.Muted = text == "1"; break;
    case sePlaybackRate: {
        bool ok = false;
        // Written in the C locale, whatever the user's number format.
        const double rate = QLocale::c().toDouble(text.trimmed(), &ok);
        status.PlaybackRate = ok ? rate : 1;
        break;
    }
    case seFileSize: status.FileSize = text; break;
    default: break;
    }
}
}  // namespace

bool ReadStatusPage(const QByteArray& page, TMPCStatus& status, bool& positionRead) {
    if (page.size() > MaxStatusPageBytes) return false;
    // Gumbo keeps a copy of the open elements with every parse error it
    // records: on a page of unclosed elements that alone is quadratic.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, page.constData(), size_t(page.size()));
    if (!output) return false;
    // One pass finds the element of each field; only those are read, so
    // elements nested in each other cost no more than the page itself.
    std::array<const GumboNode*, StatusElementCount> elements{};
    WalkInPageOrder(output->document, [&elements](const GumboNode* node) {
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
        const GumboAttribute* id = gumbo_get_attribute(&node->v.element.attributes, "id");
        const int field = id ? FieldOfId(id->value) : -1;
        if (field >= 0) elements[field] = node;
    });
    for (int field = 0; field < StatusElementCount; ++field) {
        if (elements[field]) SetStatusField(status, field, ElementText(elements[field]), positionRead);
    }
    gumbo_destroy_output(&options, output);
    return true;
}

QString PlayerStatusUrl() { return ServiceSetting("player_status") + "/variables.html"; }

THttpRequest PlayerStatusRequest() {
    THttpRequest request;
    request.ConnectTimeoutMs = MPCStatusTimeoutMs;
    request.TimeoutMs = MPCStatusTimeoutMs;
    request.MaxReplyBytes = MaxStatusPageBytes;
    return request;
}

bool ReadStatusReply(const THttpOutcome& outcome, TMPCStatus& status, bool& positionRead) {
    positionRead = false;
    return outcome.Ok && ReadStatusPage(outcome.Reply.Body, status, positionRead);
}

bool ReadPlayerStatus(TMPCStatus& status, bool& positionRead) {
    positionRead = false;
    try {
        return ReadStatusPage(IdHTTP().Get(PlayerStatusUrl(), PlayerStatusRequest()).Body, status, positionRead);
    } catch (const EHttpError&) {
        return false;
    }
}
