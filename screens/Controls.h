#pragma once
// Control classes the screens are designed with, and the helpers that give
// them the fonts and colours of the design.
#include "core/Colors.h"
#include "core/Keys.h"

#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QWidget>
#include <functional>

// A font of the design: family as designed ("Tahoma", "Comic Sans MS",
// "Arial" are mapped to installed fonts at start), size in design pixels.
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);

// Maps the designed Windows font names to fonts a Linux desktop has, and the
// designed names of the embedded icon fonts to the families they register.
void InstallFontSubstitutes();

// A font of an embedded icon font by its designed name ("Font Awesome 5 Free
// Solid", "Font Awesome 5 Free Regular", "Font Awesome 5 Brands Regular",
// "Material Design Icons Desktop"). The family keeps the designed name; the
// solid icons share their registered family with the regular ones and are
// told apart by weight.
QFont IconFont(const QString& designName, int pixelSize);

// Text and background colours of any control.
void SetFontColor(QWidget* control, TColor color);
void SetBackColor(QWidget* control, TColor color);
QColor FontColorOf(const QWidget* control);

// Text that fits its box. The fonts the screens run with are not the ones
// the designed sizes were made for, so a label's text is set in the largest
// font size, up to the size the label was given, at which the whole text fits
// the label's box by the font's metrics: the width of its line (or of each
// line it breaks into at blanks, for a label that wraps) and the height of
// ascent and descent of its lines.
//
// Names of any length (typed texts, folder, channel and video names) are
// shortened instead below two thirds of the given size: they keep that size
// and end in an ellipsis (start with one when right-aligned, as a typed text
// shows its end); a word wider than the box is broken. A label whose size is
// worked out by a rule of its own is shortened at that size.
enum class TTextFit { Shrink, ShrinkThenShorten, Shorten };

// The height of one line of text in `font`: its ascent and descent.
int TextLineHeight(const QFont& font);
// Sets a label's text and fits it to the label's box; the way to fit is kept
// for the label's later fittings.
void SetFittedText(QLabel* label, const QString& text, TTextFit fit = TTextFit::Shrink);
// Fits a label's text again: after its text was set, or its box or its font
// changed. A font size set on the label since it was last fitted becomes the
// most its text gets.
void FitLabelText(QLabel* label);
// The text given to a label, whole also when the label shows it shortened.
QString FullLabelText(const QLabel* label);

// A label with a shadow colour; icon labels use an icon font by name.
class TJvLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    TColor ShadowColor = 0;
    QString Hint;  // navigation-stop words of the option pages
};

// A group box with the navigation-stop words of the option pages.
class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
    QString Hint;
};

// The Hint of a control: of a TJvLabel or TGroupBox, else its "Hint" property.
QString ControlHint(const QWidget* control);

// An edit box with its own colours when disabled.
class TJvEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    TColor DisabledColor = clWindow;
    TColor DisabledTextColor = clWindowText;
};

// An edit box with a caption label above it, or on its left.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class TLabelPosition { Above, Left };
    explicit TLabeledEdit(QWidget* parent = nullptr);
    QLabel* EditLabel;
    TLabelPosition LabelPosition = TLabelPosition::Above;
    int LabelSpacing = 3;
    // Gives the label its place beside the edit: above it as large as its
    // text, or on its left in the room up to the parent's edge, the text
    // against the edit and fitted to that room.
    void PlaceLabel();

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// A picture control: stretched to its size, hidden while it has no picture
// only when the screen says so.
class TJvImage : public QLabel {
    Q_OBJECT
public:
    explicit TJvImage(QWidget* parent = nullptr);
    void SetPicture(const QPixmap& picture);
    void SetPicture(const QImage& picture);
    void Clear();
    bool HasPicture() const { return !pixmap().isNull(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // On a stage the picture is drawn scaled down: scaled once for its
    // place on the screen, not at every paint.
    QPixmap staged_;
    qint64 stagedKey_ = 0;
};

// A filled shape (the designed TJvShape): a rectangle or a rounded
// rectangle in the brush colour, outlined in the pen colour.
enum TShapeType { stRectangle, stRoundRect };
class TJvShape : public QWidget {
    Q_OBJECT
public:
    explicit TJvShape(QWidget* parent = nullptr);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TColor BrushColor() const { return brush_; }
    void SetBrushColor(TColor color);
    TColor PenColor() const { return pen_; }
    void SetPenColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TShapeType shape_ = stRectangle;
    TColor brush_ = clWhite;
    TColor pen_ = clBlack;
};

// An animated "loading" indicator drawn by the program (the designed GIF).
class TLoadingAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TLoadingAnimation(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int angle_ = 0;
    int timer_ = 0;
};

// Pictures of one size picked by index (a designed image list). An index
// without a picture draws nothing.
class TImageList {
public:
    QSize Size;
    QList<QPixmap> Pictures;
    QIcon Icon(int index) const;
};

// A list whose items carry an image index, with key and double-click events
// that the screens bind to their handlers, as designed lists have them. A
// key-down handler that sets the key to 0 keeps the list from acting on it.
class TKorluList : public QListWidget {
    Q_OBJECT
public:
    explicit TKorluList(QWidget* parent = nullptr);

    std::function<void(TKey& key, TShiftState shift)> OnKeyDown;
    std::function<void(TKey& key, TShiftState shift)> OnKeyUp;
    std::function<void()> OnDblClick;
    // Typing a letter selects the next item that begins with it; off for the
    // lists that swallow typed keys.
    bool TypeAhead = true;
    const TImageList* Images = nullptr;

    QListWidgetItem* AddItem(const QString& caption, int imageIndex);
    static int ImageIndex(const QListWidgetItem* item);
    int ImageIndex(int row) const;
    // Every row this many pixels high (0: as the font and icon need).
    void SetItemHeight(int height);
    // The highest selected row; -1 when none is selected.
    int LastSelectedRow() const;
    // Selects one row alone and makes it the current one.
    void SelectRow(int row);

    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The shift state each key went down with: its key-up keeps it also when
    // the modifier was let go first, as remotes and xdotool do with chords.
    QHash<TKey, TShiftState> shiftAtKeyDown_;
};

// Loads one of our pictures by name (PNG or SVG; SVG drawn at its own size or
// at `size`); an empty image when a resource is missing.
QImage LoadResourcePicture(const QString& name, QSize size = QSize());
