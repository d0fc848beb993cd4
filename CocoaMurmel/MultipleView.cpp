#include "MultipleView.h"

#include <QEvent>

namespace {

class WidthFollower : public QObject {
public:
    WidthFollower(QWidget* viewport, MultipleView* view) : QObject(view), viewport_(viewport), view_(view)
    {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            view_->resize(viewport_->width(), view_->height());
            view_->recalcView();
        }
        return false;
    }

private:
    QWidget* viewport_;
    MultipleView* view_;
};

}  // namespace

MultipleView::MultipleView(QWidget* parent) : QWidget(parent) {}

MultipleView::~MultipleView()
{
    for (QWidget* view : subviews())
        view->setParent(nullptr);
}

QList<QWidget*> MultipleView::subviews() const
{
    return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void MultipleView::setSubviews(const QList<QWidget*>& views)
{
    for (QWidget* view : subviews()) {
        if (!views.contains(view))
            view->setParent(nullptr);
    }
    // Re-parenting puts each view at the end of the children, so the order becomes the list's.
    for (QWidget* view : views) {
        view->setParent(nullptr);
        view->setParent(this);
        view->show();
    }
    recalcView();
}

void MultipleView::recalcView()
{
    const int width = this->width();
    double y = 0.0;
    for (QWidget* view : subviews()) {
        view->setGeometry(view->x(), static_cast<int>(y), width, view->height());
        y += view->height() + 2.0;
    }
    resize(width, static_cast<int>(y));
}

void MultipleView::followWidthOf(QWidget* viewport) { new WidthFollower(viewport, this); }
