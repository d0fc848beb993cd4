/*
 * Stacks borrowed widgets by plain geometry, without a Qt layout. A new list is reparented here,
 * then placed from the top down, and the container is sized to fit; an event filter on a scroll
 * viewport repeats the placing at each new width. Entries deleted or reparented elsewhere are
 * passed over.
 */
#include "MultipleView.h"

#include <QEvent>
#include <QSet>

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
            // recalcView reads the width from the view itself, so the new one is set first.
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
    // Detached because ~QWidget deletes the children it still has.
    for (QWidget* view : subviews())
        view->setParent(nullptr);
}

QList<QWidget*> MultipleView::subviews() const
{
    QList<QWidget*> views;
    views.reserve(views_.size());
    for (const QPointer<QWidget>& view : views_) {
        if (view && view->parentWidget() == this)
            views.append(view);
    }
    return views;
}

void MultipleView::setSubviews(const QList<QWidget*>& views)
{
    const QSet<QWidget*> kept(views.begin(), views.end());
    for (QWidget* view : subviews()) {
        if (!kept.contains(view))
            view->setParent(nullptr);
    }
    views_.clear();
    views_.reserve(views.size());
    for (QWidget* view : views) {
        if (view->parentWidget() != this) {
            view->setParent(this);
            // setParent hides a widget, so a newcomer has to be shown.
            view->show();
        }
        views_.append(view);
    }
    recalcView();
}

void MultipleView::recalcView()
{
    const int width = this->width();
    double y = 0.0;
    for (QWidget* view : subviews()) {
        view->setGeometry(view->x(), static_cast<int>(y), width, view->height());
        // Heights 20 and 30 give positions 0 and 22 and a total of 54, with the gap after the last
        // view included.
        y += view->height() + 2.0;
    }
    resize(width, static_cast<int>(y));
}

void MultipleView::followWidthOf(QWidget* viewport) { new WidthFollower(viewport, this); }
