#include "screens/DesignStage.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

constexpr int DesignWidth = 1920, DesignHeight = 1080;
// The smallest window the screens are made for.
constexpr int SmallestWidth = 1189, SmallestHeight = 669;

double stageScale = 1;

// The real window that shows one design window scaled down.
class TDesignStage : public QGraphicsView {
public:
    TDesignStage(QWidget* design, double scale) : design_(design) {
        setWindowFlags(design->windowFlags());
        setObjectName(design->objectName() + "_stage");
        setWindowTitle(design->windowTitle());
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FollowBackground();
        // Shapes are not smoothed: a control's edge at a fraction of a pixel
        // would show the stage's black through the seam with its neighbour.
        setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setTransform(QTransform::fromScale(scale, scale));
        // One item, drawn as the design window asks: no index to keep, no
        // painter state to save around it.
        setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
        setScene(new QGraphicsScene(this));
        scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
        // A window not shown yet stays hidden: the scene would show it.
        if (design->isHidden()) design->hide();
        // The proxy takes the design window; it gives it up (and goes) when
        // the design window is deleted, which deletes the stage in turn.
        scene()->addWidget(design);
        design->installEventFilter(this);
        QObject::connect(design, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        FollowGeometry();
    }

    void ShowFullScreen() {
        fullScreen_ = true;
        design_->setGeometry(DesignScreenRect());
        design_->show();
        showFullScreen();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != design_) return false;
        switch (event->type()) {
        case QEvent::Show:
            FollowGeometry();
            if (!fullScreen_) show();
            break;
        case QEvent::Hide:
            hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            FollowGeometry();
            break;
        case QEvent::WindowTitleChange:
            setWindowTitle(design_->windowTitle());
            break;
        case QEvent::PaletteChange:
            FollowBackground();
            break;
        default:
            break;
        }
        return false;
    }

    // The desktop closes the stage (a window manager's close): the design
    // window decides.
    void closeEvent(QCloseEvent* event) override {
        if (design_) event->setAccepted(design_->close());
    }

private:
    // The window's place on the screen is whole pixels, its scaled design
    // rarely is: the part of a pixel at its edge shows the design's colour.
    void FollowBackground() {
        if (design_) setBackgroundBrush(design_->palette().color(QPalette::Window));
    }

    void FollowGeometry() {
        if (!design_) return;
        const QRect design = design_->geometry();
        setSceneRect(design);
        if (fullScreen_) return;
        const double scale = transform().m11();
        const int left = int(std::lround(design.x() * scale));
        const int top = int(std::lround(design.y() * scale));
        // The last design row and column stay whole.
        setGeometry(left, top, int(std::ceil(design.width() * scale)), int(std::ceil(design.height() * scale)));
    }

    QPointer<QWidget> design_;
    bool fullScreen_ = false;
};

TDesignStage* StageOf(const QWidget* window) {
    if (!window) return nullptr;
    const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
    if (!proxy || !proxy->scene()) return nullptr;
    for (QGraphicsView* view : proxy->scene()->views()) {
        if (auto* stage = dynamic_cast<TDesignStage*>(view)) return stage;
    }
    return nullptr;
}

QRect ScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, DesignWidth, DesignHeight);
}

}  // namespace

double DesignStageScale() { return stageScale; }

void SetDesignStageScale(double scale) { stageScale = scale > 0 && scale < 1 ? scale : 1; }

double StageScaleForScreen(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    const double fit = std::min(double(width) / DesignWidth, double(height) / DesignHeight);
    if (fit >= 1) return 1;
    return std::max(fit, std::max(double(SmallestWidth) / DesignWidth, double(SmallestHeight) / DesignHeight));
}

void StageWindow(QWidget* window) {
    if (!window || stageScale >= 1 || !window->isWindow() || StageOf(window)) return;
    new TDesignStage(window, stageScale);
}

bool IsStaged(const QWidget* window) { return StageOf(window) != nullptr; }

QWidget* ShownWindow(QWidget* window) {
    if (TDesignStage* stage = StageOf(window)) return stage;
    return window;
}

QWindow* KeyWindowOf(QWidget* window) {
    QWidget* shown = ShownWindow(window);
    return shown ? shown->windowHandle() : nullptr;
}

void ShowWindowFullScreen(QWidget* window) {
    if (!window) return;
    if (TDesignStage* stage = StageOf(window)) {
        stage->ShowFullScreen();
    } else {
        window->showFullScreen();
    }
}

void RaiseWindow(QWidget* window) {
    if (!window) return;
    window->raise();
    if (TDesignStage* stage = StageOf(window)) stage->raise();
}

void ActivateDesignWindow(QWidget* window) {
    if (!window) return;
    if (TDesignStage* stage = StageOf(window)) stage->activateWindow();
    window->activateWindow();
}

QSize ScreenSizeOf(const QWidget* control) { return control ? ScreenSizeOf(control, control->size()) : QSize(); }

QSize ScreenSizeOf(const QWidget* control, const QSize& size) {
    if (!control || !IsStaged(control->window())) return size;
    return QSize(qMax(1, int(std::lround(size.width() * stageScale))), qMax(1, int(std::lround(size.height() * stageScale))));
}

QRect DesignScreenRect() {
    const QRect screen = ScreenRect();
    if (stageScale >= 1) return screen;
    return QRect(int(std::lround(screen.x() / stageScale)), int(std::lround(screen.y() / stageScale)),
                 int(std::lround(screen.width() / stageScale)), int(std::lround(screen.height() / stageScale)));
}

QPoint DesignMapToGlobal(const QWidget* widget, const QPoint& point) {
    if (!widget) return point;
    const QWidget* window = widget->window();
    if (!IsStaged(window)) return widget->mapToGlobal(point);
    return window->pos() + widget->mapTo(window, point);
}

bool IsStageStep(const QObject* receiver) {
    if (!receiver) return false;
    if (qobject_cast<const QGraphicsScene*>(receiver) || qobject_cast<const QGraphicsProxyWidget*>(receiver))
        return true;
    for (const QObject* object = receiver; object; object = object->parent()) {
        if (dynamic_cast<const TDesignStage*>(object)) return true;
    }
    return false;
}
