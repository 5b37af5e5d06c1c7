#include "library/AppTypes.h"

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
