/*
 * Gives the screens their fonts, colours and basic controls. FitLabelText shrinks or shortens a
 * label's text to its box and keeps the given size and the whole text in dynamic properties, so
 * that it can run again on the same label. The controls build on Qt widgets: an edit that takes
 * its label along, a picture that caches a copy in screen size, painted shapes, a spinner, and a
 * list that reports keys through callbacks. Named pictures are read from the program's resources.
 */
#include "screens/Controls.h"

#include "screens/DesignStage.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimerEvent>
#include <cmath>

QFont DesignFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(qMax(1, pixelSize));
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutes() {
    QFont::insertSubstitutions("Comic Sans MS", {"Comic Neue", "DejaVu Sans"});
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Segoe UI", {"DejaVu Sans"});
    // The design names carry the style in the family name and the substitutes do not: Solid and
    // Regular both become Font Awesome 5 Free. The weight that IconFont sets then tells the two
    // apart.
    QFont::insertSubstitution("Font Awesome 5 Free Solid", "Font Awesome 5 Free");
    QFont::insertSubstitution("Font Awesome 5 Free Regular", "Font Awesome 5 Free");
    QFont::insertSubstitution("Font Awesome 5 Brands Regular", "Font Awesome 5 Brands");
    QFont::insertSubstitution("Material Design Icons Desktop", "Material Design Icons");
}

QFont IconFont(const QString& designName, int pixelSize) {
    QFont font = DesignFont(designName, pixelSize);
    font.setWeight(designName.endsWith("Solid") ? QFont::Black : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void SetFontColor(QWidget* control, TColor color) {
    if (!control) return;
    QPalette palette = control->palette();
    const QColor c = ToQColor(color);
    // Labels draw with WindowText, edits and lists with Text, buttons with ButtonText; setting all
    // three lets one call serve each of these kinds.
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::Text, c);
    palette.setColor(QPalette::ButtonText, c);
    control->setPalette(palette);
}

namespace {
// Properties a fitted label keeps: the size it was given, the size and text it
// shows, and the whole text.
const char* const GivenPixelSizeProperty = "FitGivenPixelSize";
const char* const FittedPixelSizeProperty = "FitPixelSize";
const char* const FittedTextProperty = "FitShownText";
const char* const FullTextProperty = "FitFullText";
const char* const FitProperty = "FitWay";

// pixelSize() is -1 for a font whose size was set in points; QFontInfo then gives the size in use.
int PixelSizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

QFont WithPixelSize(QFont font, int pixelSize) {
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}

// The size the text takes in `font` within `width`: whole pixels, a pixel
// that the text covers by less than a hundredth not counted.
QSize TextExtent(const QString& text, const QFont& font, int width, bool wrap) {
    const QFontMetricsF metrics(font);
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (wrap) flags |= Qt::TextWordWrap;
    const QSizeF extent = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).size();
    // For example, 100.005 counts as 100 and 100.02 as 101.
    return {static_cast<int>(std::ceil(extent.width() - 0.01)), static_cast<int>(std::ceil(extent.height() - 0.01))};
}

// The room a label gives its text: its box less its margins.
QRect TextRoom(const QLabel* label) {
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

// The width is tested even for wrapped text, because word wrap does not break a single word that
// is wider than the room.
bool Fits(const QString& text, const QFont& font, const QSize& room, bool wrap) {
    const QSize extent = TextExtent(text, font, room.width(), wrap);
    return extent.width() <= room.width() && extent.height() <= room.height();
}

// The lines of the text that `room` holds, broken as the label breaks them
// (at blanks, and inside a word wider than the room, where a line break is
// put in); the last one ends in an ellipsis.
QString ElidedLines(const QString& text, const QFont& font, const QSize& room) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        starts << line.textStart();
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    // A room 128 high with lines of 40 holds 3 lines. A room lower than one line still counts as
    // 1, so that there is a line to shorten.
    const int roomLines = std::max(1, static_cast<int>((room.height() + 0.01) / metrics.height()));
    QString shown;
    for (int i = 0; i + 1 < roomLines && i + 1 < starts.size(); ++i) {
        const QString line = text.mid(starts[i], starts[i + 1] - starts[i]);
        shown += line;
        if (!line.isEmpty() && !line.back().isSpace()) shown += '\n';
    }
    const int last = starts.isEmpty() ? 0 : starts[std::min(roomLines, int(starts.size())) - 1];
    return shown + metrics.elidedText(text.mid(last), Qt::ElideRight, room.width());
}

QString Elided(const QString& text, const QFont& font, const QSize& room, bool wrap, Qt::Alignment alignment) {
    if (wrap) return ElidedLines(text, font, room);
    const Qt::TextElideMode mode = alignment & Qt::AlignRight ? Qt::ElideLeft : Qt::ElideRight;
    return QFontMetricsF(font).elidedText(text, mode, room.width());
}
}  // namespace

int TextLineHeight(const QFont& font) { return TextExtent(QStringLiteral("Xg"), font, 0, false).height(); }

QString FullLabelText(const QLabel* label) {
    // A label that still shows what the last fit put there has its whole text in the property. Any
    // other text was set since then and is itself the whole one.
    const QString shown = label->text();
    return shown == label->property(FittedTextProperty).toString() ? label->property(FullTextProperty).toString()
                                                                   : shown;
}

// Each call starts from the given size and the whole text, not from the last result, so a label
// whose box has grown gets its larger text back.
void FitLabelText(QLabel* label) {
    if (!label) return;
    const QString text = FullLabelText(label);
    const int current = PixelSizeOf(label->font());
    const QVariant fitted = label->property(FittedPixelSizeProperty);
    // A font size equal to the last fitted one is the fit's own work, so the stored size holds: a
    // label given 33 and shrunk to 25 starts at 33 again. Any other size was set since and becomes
    // the given one.
    const int given = fitted.isValid() && fitted.toInt() == current
                          ? label->property(GivenPixelSizeProperty).toInt()
                          : current;
    const QSize room = TextRoom(label).size();
    const bool wrap = label->wordWrap();
    const auto fit = static_cast<TTextFit>(label->property(FitProperty).toInt());
    int smallest = 1;
    // Two thirds of the given size, rounded up: 40 gives 82 / 3 = 27. A text of one character,
    // such as an icon glyph, is held by neither limit and may shrink down to 1, as shortening
    // would leave nothing of it.
    if (text.size() > 1 && fit == TTextFit::ShrinkThenShorten) smallest = (given * 2 + 2) / 3;
    if (text.size() > 1 && fit == TTextFit::Shorten) smallest = given;
    int size = given;
    while (size > smallest && !Fits(text, WithPixelSize(label->font(), size), room, wrap)) --size;
    QString shown = text;
    // Shortened, and smaller only when not even one line of the text fits.
    while (!Fits(shown, WithPixelSize(label->font(), size), room, wrap)) {
        // Cut anew from the whole text at each size, since a smaller font may let more of it show.
        // Size 1 ends the loop even when the box has no room at all.
        shown = Elided(text, WithPixelSize(label->font(), size), room, wrap, label->alignment());
        if (size == 1 || Fits(shown, WithPixelSize(label->font(), size), room, wrap)) break;
        --size;
    }
    const QFont font = WithPixelSize(label->font(), size);
    label->setProperty(GivenPixelSizeProperty, given);
    label->setProperty(FittedPixelSizeProperty, size);
    label->setProperty(FullTextProperty, text);
    label->setProperty(FittedTextProperty, shown);
    if (label->font() != font) label->setFont(font);
    if (label->text() != shown) label->setText(shown);
}

void SetFittedText(QLabel* label, const QString& text, TTextFit fit) {
    if (!label) return;
    label->setProperty(FitProperty, static_cast<int>(fit));
    label->setText(text);
    FitLabelText(label);
}

void SetBackColor(QWidget* control, TColor color) {
    if (!control) return;
    QPalette palette = control->palette();
    const QColor c = ToQColor(color);
    palette.setColor(QPalette::Window, c);
    palette.setColor(QPalette::Base, c);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

QColor FontColorOf(const QWidget* control) { return control->palette().color(QPalette::WindowText); }

QString ControlHint(const QWidget* control) {
    if (const auto* label = qobject_cast<const TJvLabel*>(control)) return label->Hint;
    if (const auto* group = qobject_cast<const TGroupBox*>(control)) return group->Hint;
    return control ? control->property("Hint").toString() : QString();
}

// The label is a child of the edit's parent, as it lies outside the edit's own box. It therefore
// does not move, show or hide with the edit by itself; the event handlers below see to that.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), EditLabel(new QLabel(parent)) {}

void TLabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
    if (LabelPosition == TLabelPosition::Left) {
        // Against the edit, in the room from the edge of the parent: a name
        // of any length.
        EditLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The room ends LabelSpacing before the edit; the max keeps the width from going negative
        // when the edit lies close to the parent's edge.
        EditLabel->setGeometry(0, y(), std::max(0, x() - LabelSpacing), height());
        SetFittedText(EditLabel, FullLabelText(EditLabel), TTextFit::ShrinkThenShorten);
    } else {
        EditLabel->adjustSize();
        EditLabel->move(x(), y() - EditLabel->height() - LabelSpacing);
    }
}

void TLabeledEdit::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    EditLabel->show();
}

void TLabeledEdit::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    EditLabel->hide();
}

TJvImage::TJvImage(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TJvImage::SetPicture(const QPixmap& picture) { setPixmap(picture); }

void TJvImage::SetPicture(const QImage& picture) { setPixmap(QPixmap::fromImage(picture)); }

void TJvImage::Clear() { clear(); }

namespace {
// A picture scaled to `size` as the stage would draw it. Bilinear: an
// area-averaging scale costs several times as much, and pages of new posters
// would wait for it.
QPixmap ScaledForStage(const QPixmap& picture, const QSize& size) {
    QPixmap scaled(size);
    if (picture.hasAlphaChannel()) scaled.fill(Qt::transparent);
    QPainter scaler(&scaled);
    scaler.setCompositionMode(QPainter::CompositionMode_Source);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
    scaler.drawPixmap(scaled.rect(), picture);
    return scaled;
}
}  // namespace

void TJvImage::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    const double scale = IsStaged(window()) ? DesignStageScale() : 1;
    if (picture.isNull() || scale >= 1) {
        QLabel::paintEvent(event);
        return;
    }
    // Where the label draws it: over its whole box, or at its own size where
    // the alignment puts it.
    const QRect box = contentsRect();
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), this->alignment());
    const QRect place = hasScaledContents()
                            ? box
                            : QStyle::alignedRect(layoutDirection(), alignment, picture.deviceIndependentSize().toSize(), box);
    const QSize size = ScreenSizeOf(this, place.size());
    // The scaled copy is kept until the size on the screen or the picture changes; cacheKey()
    // changes when the pixmap's contents do.
    if (staged_.size() != size || stagedKey_ != picture.cacheKey()) {
        stagedKey_ = picture.cacheKey();
        // A picture made for its place on the screen (the grid decodes its
        // posters so) is drawn as it is.
        staged_ = picture.size() == size ? picture : ScaledForStage(picture, size);
    }
    // Already at the screen's size: copied point for point.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The painter still scales, so the target is given in design units: at scale 0.5 a copy of 100
    // by 50 is drawn to 200 by 100, which becomes 100 by 50 again on the screen.
    painter.drawPixmap(QRectF(place.topLeft(), QSizeF(size) / scale), staged_, QRectF(staged_.rect()));
}

void TJvImage::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    emit clicked();
}

TJvShape::TJvShape(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void TJvShape::SetShape(TShapeType shape) {
    shape_ = shape;
    update();
}

void TJvShape::SetBrushColor(TColor color) {
    brush_ = color;
    update();
}

void TJvShape::SetPenColor(TColor color) {
    pen_ = color;
    update();
}

void TJvShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, shape_ == stRoundRect);
    painter.setPen(QPen(ToQColor(pen_), 1));
    painter.setBrush(ToQColor(brush_));
    // A pen 1 wide covers half a pixel on each side of its path, so a box 100 wide runs from 0.5
    // to 99.5 and the outline stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (shape_ == stRoundRect) {
        // The corner radius of a designed rounded shape: a quarter of its shorter side.
        const qreal radius = qMin(width(), height()) / 4.0;
        painter.drawRoundedRect(box, radius, radius);
    } else {
        painter.drawRect(box);
    }
}

TLoadingAnimation::TLoadingAnimation(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(100, 100);
}

void TLoadingAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen of 10 reaches 5 beyond the circle. At 100 by 100 the circle is 84 wide with 8 free
    // around it, of which the pen takes 5.
    const int size = qMin(width(), height()) - 16;
    const QRectF box((width() - size) / 2.0, (height() - size) / 2.0, size, size);
    QPen track(QColor(200, 200, 200, 90), 10);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(QColor(0x6B, 0x01, 0x01), 10, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negative start turns the
    // arc clockwise as angle_ grows; it spans 100 degrees.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

void TLoadingAnimation::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return;
    // 12 degrees every 33 ms make a full turn in 30 steps, about one second.
    angle_ = (angle_ + 12) % 360;
    update();
}

void TLoadingAnimation::showEvent(QShowEvent*) {
    // The timer runs only while the control shows; 0 means that none is running, so a repeated
    // show does not start a second one.
    if (!timer_) timer_ = startTimer(33);
}

void TLoadingAnimation::hideEvent(QHideEvent*) {
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Pictures.size() || Pictures[index].isNull()) return QIcon();
    return QIcon(Pictures[index]);
}

namespace {
constexpr int ImageIndexRole = Qt::UserRole + 1;

class TItemHeightDelegate : public QStyledItemDelegate {
public:
    TItemHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};
}  // namespace

void TKorluList::SetItemHeight(int height) {
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(height > 0 ? new TItemHeightDelegate(height, this) : new QStyledItemDelegate(this));
    // A view does not delete the delegate that is replaced, so the old one is removed here, but
    // only when this list is its parent.
    if (old && old->parent() == this) old->deleteLater();
}

TKorluList::TKorluList(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QListWidgetItem* TKorluList::AddItem(const QString& caption, int imageIndex) {
    auto* item = new QListWidgetItem(caption, this);
    item->setData(ImageIndexRole, imageIndex);
    if (Images) item->setIcon(Images->Icon(imageIndex));
    return item;
}

int TKorluList::ImageIndex(const QListWidgetItem* item) {
    if (!item) return -1;
    bool ok = false;
    const int index = item->data(ImageIndexRole).toInt(&ok);
    // An item that never got an index holds no number and reports -1, as a null item does.
    return ok ? index : -1;
}

int TKorluList::ImageIndex(int row) const { return ImageIndex(item(row)); }

int TKorluList::LastSelectedRow() const {
    for (int row = count() - 1; row >= 0; --row) {
        if (item(row)->isSelected()) return row;
    }
    return -1;
}

void TKorluList::SelectRow(int row) {
    if (row < 0 || row >= count()) return;
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
}

void TKorluList::keyboardSearch(const QString& search) {
    if (TypeAhead) QListWidget::keyboardSearch(search);
}

void TKorluList::keyPressEvent(QKeyEvent* event) {
    TKeyPress press = KeyPressOf(*event);
    shiftAtKeyDown_.insert(press.Key, press.Shift);
    if (OnKeyDown) OnKeyDown(press.Key, press.Shift);
    // A handler that sets the key to 0 has used it up, so the list does not act on it as well.
    if (press.Key == 0) {
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TKorluList::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        TKeyPress release = KeyPressOf(*event);
        if (const auto down = shiftAtKeyDown_.constFind(release.Key); down != shiftAtKeyDown_.cend()) {
            // The release reports the modifiers of the press: when Ctrl is let go before D, the
            // release of D still carries Ctrl. A release without a noted press keeps its own.
            release.Shift = *down;
            shiftAtKeyDown_.erase(down);
        }
        if (OnKeyUp) OnKeyUp(release.Key, release.Shift);
    }
    QListWidget::keyReleaseEvent(event);
}

void TKorluList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (OnDblClick) OnDblClick();
}

QImage LoadResourcePicture(const QString& name, QSize size) {
    const QString png = ":/pictures/" + name + ".png";
    // A PNG wins over an SVG of the same name; with neither, an empty image comes back. Without a
    // valid size the picture keeps its own.
    if (QFile::exists(png)) {
        QImage image(png);
        return size.isValid() ? image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image;
    }
    const QString svg = ":/pictures/" + name + ".svg";
    if (!QFile::exists(svg)) return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    const QSize target = size.isValid() ? size : renderer.defaultSize();
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
