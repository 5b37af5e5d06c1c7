#pragma once
// The Modern layout's YouTube page: an empty frame that stands in the content
// area while the menu's "Youtube" entry is selected. The channels themselves
// open in the banner grid (TYoutubeHandler).
#include <QFrame>

class Tfr_youtube : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_youtube(QWidget* parent = nullptr);
    ~Tfr_youtube() override;

    // The frame holds nothing to build or free.
    void CreateFrame() {}
    void DestroyFrame() {}
    void Show() { show(); }
    void Hide() { hide(); }
};

// The page on the main window (made with it).
extern Tfr_youtube* fr_youtube;
