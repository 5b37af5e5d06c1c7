#include "screens/Youtube.h"

Tfr_youtube* fr_youtube = nullptr;

namespace {
// Right of the Modern menu column, above the bottom bar.
constexpr int ContentLeft = 500, ContentWidth = 1420, ContentHeight = 1024;
}  // namespace

Tfr_youtube::Tfr_youtube(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_youtube");
    setGeometry(ContentLeft, 0, ContentWidth, ContentHeight);
    setFrameShape(QFrame::NoFrame);
    hide();
    fr_youtube = this;
}

Tfr_youtube::~Tfr_youtube() {
    if (fr_youtube == this) fr_youtube = nullptr;
}
