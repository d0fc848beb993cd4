/*
 * Checks how a MultipleView lays out the widgets handed to setSubviews: stacked from the top in
 * list order, as wide as the container, with a gap of two after each, the container's height
 * following from the sum. Heights are read from the widgets, so a height changed later is picked
 * up through recalcView. The tests own the widgets through unique_ptr, and the container only
 * borrows them.
 */
#include "MultipleView.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The y of 500 and the width of 10 match no expected geometry, so a widget the layout skipped
// would fail the checks.
std::unique_ptr<QWidget> viewOfHeight(int height, int x = 0)
{
    auto view = std::make_unique<QWidget>();
    view->setGeometry(x, 500, 10, height);
    return view;
}

TEST(MultipleView, StacksSubviewsAtItsWidthTwoApart)
{
    MultipleView container;
    container.resize(300, 10);
    auto first = viewOfHeight(25, 7);
    auto second = viewOfHeight(55);
    container.setSubviews({first.get(), second.get()});

    EXPECT_EQ(first->geometry(), QRect(7, 0, 300, 25));  // x survives, y and width are set
    EXPECT_EQ(second->geometry(), QRect(0, 27, 300, 55));
    EXPECT_EQ(container.size(), QSize(300, 84));  // with the gap after the last one
    EXPECT_EQ(container.subviews(), QList<QWidget*>({first.get(), second.get()}));
    EXPECT_TRUE(MultipleView::isFlipped());
}

TEST(MultipleView, NewListReplacesAndReordersAndEmptyListGivesHeightZero)
{
    MultipleView container;
    container.resize(200, 0);
    auto a = viewOfHeight(10);
    auto b = viewOfHeight(20);
    auto c = viewOfHeight(30);
    container.setSubviews({a.get(), b.get(), c.get()});
    container.setSubviews({c.get(), a.get()});
    EXPECT_EQ(container.subviews(), QList<QWidget*>({c.get(), a.get()}));
    EXPECT_EQ(b->parentWidget(), nullptr);
    // c takes 30 plus the gap of 2, so a starts at 32, and 32 + 10 + 2 makes the height 44.
    EXPECT_EQ(a->y(), 32);
    EXPECT_EQ(container.height(), 44);

    container.setSubviews({});
    EXPECT_EQ(container.size(), QSize(200, 0));
}

TEST(MultipleView, RecalcAfterASubviewChangedItsHeight)
{
    MultipleView container;
    container.resize(100, 0);
    auto a = viewOfHeight(10);
    auto b = viewOfHeight(10);
    container.setSubviews({a.get(), b.get()});
    a->resize(a->width(), 40);
    container.recalcView();
    EXPECT_EQ(b->y(), 42);
    EXPECT_EQ(container.height(), 54);
}

TEST(MultipleView, NeverDeletesTheViewsItShows)
{
    auto view = viewOfHeight(10);
    // QPointer turns null when its widget is deleted, so it can be asked safely after the
    // container is gone.
    QPointer<QWidget> watched = view.get();
    {
        MultipleView container;
        container.setSubviews({view.get()});
    }
    EXPECT_FALSE(watched.isNull());
    EXPECT_EQ(view->parentWidget(), nullptr);
}

}  // namespace
