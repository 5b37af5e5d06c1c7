#include "library/AppTypes.h"

#include "shell/Errors.h"

#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// Draws items as usual but without the focus frame.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};
}  // namespace

TNFRListBox::TNFRListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new NoFocusFrameDelegate(this));
    setFrameShape(QFrame::NoFrame);
}

QString GetLanguageName(const QString& localeName) {
    // Locale names compare without case ("EN" is "en").
    const QLocale locale(localeName.trimmed().toLower());
    if (localeName.trimmed().isEmpty() || locale.language() == QLocale::C ||
        locale.language() == QLocale::AnyLanguage) {
        return "Unknown Language";
    }
    QString name = QLocale::languageToString(locale.language());
    if (name.isEmpty()) return "Unknown Language";
    // "English (United States)" gives "English".
    const qsizetype bracket = name.indexOf('(');
    if (bracket >= 0) name = name.left(std::max<qsizetype>(0, bracket - 1));
    return name;
}

QString GetResolutionLabel(const QString& width) {
    bool ok = false;
    const int w = width.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QString("'%1' is not a valid integer value").arg(width));
    QString text = width;
    if (w >= 3800 && w <= 3840) {
        text = "3840";
    } else if (w <= 800) {
        text = "640";
    }
    if (text == "3840") return "2160p";
    if (text == "1920") return "1080p";
    if (text == "1280") return "720p";
    if (text == "640") return "480p";
    return {};
}
