// The notifier and listener.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zor_base_notifier.h"

using zor::base::Listener;
using zor::base::Notifier;

namespace {

// Writes its name into a log shared by the listeners of one test, so the log shows who was called
// and in what order. It keeps a reference to the log, so the log has to outlive it.
struct Recorder : Listener
{
    Recorder(std::vector<std::string>& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    void notify() override
    {
        // The name goes in before the action runs, so a call is on record even when the action
        // unregisters this listener or clears itself.
        log.push_back(name);
        if (action)
            action();
    }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

struct DestructionWatch : Listener
{
    explicit DestructionWatch(bool& destroyed)
        : destroyed(destroyed)
    {
    }
    ~DestructionWatch() override { destroyed = true; }
    void notify() override {}
    bool& destroyed;
};

using Log = std::vector<std::string>;

} // namespace

TEST(NotifierTest, EmptyListCallsNothing)
{
    Notifier notifier;
    EXPECT_TRUE(notifier.listeners().isEmpty());
    notifier.notifyListeners();
}

TEST(NotifierTest, OrderOfCallsIsOrderOfRegistration)
{
    Log log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Notifier notifier;
    notifier.registerListener(&b);
    notifier.registerListener(&a);
    notifier.registerListener(&c);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"b", "a", "c"}));
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"b", "a", "c", "b", "a", "c"}));
}

TEST(NotifierTest, RegisteredTwiceNotifiedTwiceAndOneUnregisterRemovesBoth)
{
    Log log;
    Recorder a(log, "a"), b(log, "b");
    Notifier notifier;
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.registerListener(&a);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "b", "a"}));
    // One call takes out positions 0 and 2 of [a, b, a], so registrations are not counted and need
    // no matching number of unregister calls.
    notifier.unregisterListener(&a);
    EXPECT_EQ(notifier.listeners(), (QVector<Listener*>{&b}));
    log.clear();
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"b"}));
}

TEST(NotifierTest, AdjacentDuplicatesAllRemoved)
{
    Log log;
    Recorder a(log, "a"), b(log, "b");
    Notifier notifier;
    notifier.registerListener(&a);
    notifier.registerListener(&a);
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.registerListener(&a);
    // Neighbouring equal entries catch a removal loop that steps on after erasing: in [a, a, a, b,
    // a], erasing position 0 moves the next a there, and going on to position 1 would leave it
    // behind.
    notifier.unregisterListener(&a);
    EXPECT_EQ(notifier.listeners(), (QVector<Listener*>{&b}));
}

TEST(NotifierTest, UnregisteringAnUnknownListenerChangesNothing)
{
    Log log;
    Recorder a(log, "a"), b(log, "b"), stranger(log, "s");
    Notifier notifier;
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.unregisterListener(&stranger);
    EXPECT_EQ(notifier.listeners(), (QVector<Listener*>{&a, &b}));
    Notifier empty;
    empty.unregisterListener(&stranger);
    EXPECT_TRUE(empty.listeners().isEmpty());
}

TEST(NotifierTest, ListenersIsModifiable)
{
    Log log;
    Recorder a(log, "a"), b(log, "b");
    Notifier notifier;
    notifier.listeners().append(&a);
    notifier.listeners().prepend(&b);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"b", "a"}));
}

TEST(NotifierTest, DestroyingANotifierDeletesNoListener)
{
    bool destroyed = false;
    DestructionWatch watch(destroyed);
    {
        Notifier notifier;
        notifier.registerListener(&watch);
        // Registered twice, so an owning notifier would even delete twice. The flag is read while
        // the watch still lives, so its own end of scope cannot have set it.
        notifier.registerListener(&watch);
    }
    EXPECT_FALSE(destroyed);
}

TEST(NotifierTest, NullListenerIsSkipped)
{
    Log log;
    Recorder a(log, "a"), b(log, "b");
    Notifier notifier;
    notifier.registerListener(&a);
    notifier.registerListener(nullptr);
    notifier.registerListener(&b);
    // The null entry is stored and counted like the others; it is passed over during the pass, not
    // refused at registration.
    EXPECT_EQ(notifier.listeners().size(), 3);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "b"}));
}

// ---- Changes during a pass (decision: the pass walks a snapshot) ----

TEST(NotifierPassTest, ListenerUnregistersItselfWithoutSkippingTheNext)
{
    Log log;
    Notifier notifier;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    // b stands at position 1 when it removes itself, and c slides from 2 to 1. A walk by index
    // over the live list would go on to 2, past the end, and miss c.
    b.action = [&] { notifier.unregisterListener(&b); };
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.registerListener(&c);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    log.clear();
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "c"}));
}

TEST(NotifierPassTest, ListenerUnregistersAnEarlierOneWithoutSkippingTheNext)
{
    Log log;
    Notifier notifier;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    b.action = [&] { notifier.unregisterListener(&a); };
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.registerListener(&c);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST(NotifierPassTest, ListenerUnregisteredAndDestroyedLaterInThePassIsNotCalled)
{
    Log log;
    Notifier notifier;
    Recorder a(log, "a"), c(log, "c");
    auto* doomed = new Recorder(log, "doomed");
    // doomed is still in the pass's snapshot when it is deleted, so the pass has to look for its
    // address in the live list before calling it. Unregistering comes before the delete so that
    // the live list holds no dangling address.
    a.action = [&] {
        notifier.unregisterListener(doomed);
        delete doomed;
        doomed = nullptr;
    };
    notifier.registerListener(&a);
    notifier.registerListener(doomed);
    notifier.registerListener(&c);
    notifier.notifyListeners(); // must not touch the deleted listener (ASan)
    EXPECT_EQ(log, (Log{"a", "c"}));
}

TEST(NotifierPassTest, ListenerUnregistersEveryone)
{
    Log log;
    Notifier notifier;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    // a removes its own entry too while its notify() is running; b and c, though in the snapshot,
    // are then no longer registered and get no call.
    a.action = [&] {
        notifier.unregisterListener(&a);
        notifier.unregisterListener(&b);
        notifier.unregisterListener(&c);
    };
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.registerListener(&c);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a"}));
    EXPECT_TRUE(notifier.listeners().isEmpty());
}

TEST(NotifierPassTest, ListenerRegisteredDuringAPassIsCalledFromTheNextPass)
{
    Log log;
    Notifier notifier;
    Recorder a(log, "a"), late(log, "late");
    a.action = [&] {
        notifier.registerListener(&late);
        // This must stay the last statement, as it destroys the running lambda together with its
        // captures. Without it, the second pass would register late once more.
        a.action = nullptr;
    };
    notifier.registerListener(&a);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a"}));
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"a", "a", "late"}));
}

TEST(NotifierPassTest, DerivedNotifierMayOverrideThePass)
{
    struct Reversed : Notifier
    {
        void notifyListeners() override
        {
            // This override walks the live list, without a snapshot or a null check, so it suits
            // only non-null listeners that leave the list alone.
            for (auto it = mListeners.rbegin(); it != mListeners.rend(); ++it)
                (*it)->notify();
        }
    };
    Log log;
    Recorder a(log, "a"), b(log, "b");
    Reversed reversed;
    Notifier& notifier = reversed;
    notifier.registerListener(&a);
    notifier.registerListener(&b);
    notifier.notifyListeners();
    EXPECT_EQ(log, (Log{"b", "a"}));
}
