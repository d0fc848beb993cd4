// A container that stacks its subviews one under the other at its own width, 2 pixels apart,
// and takes the height they need. It shows views that others own: it never deletes a subview,
// also not when it is destroyed itself. Whoever changes a subview's height calls recalcView().
// Replacing the list touches only the views that come or go, so a list rebuilt after every
// added item stays cheap.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class MultipleView : public QWidget {
    Q_OBJECT
public:
    explicit MultipleView(QWidget* parent = nullptr);
    ~MultipleView() override;

    // Qt's coordinates already grow downwards from the top edge.
    static bool isFlipped() { return true; }

    // The subviews become `views`, in that order, and are laid out.
    void setSubviews(const QList<QWidget*>& views);
    QList<QWidget*> subviews() const;
    void recalcView();
    // Keeps this view as wide as `viewport` (a scroll area's) whenever that is resized.
    void followWidthOf(QWidget* viewport);

    QSize sizeHint() const override { return size(); }

private:
    QList<QPointer<QWidget>> views_;  // in stacking order; a view deleted elsewhere drops out
};
