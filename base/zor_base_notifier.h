#ifndef ZOR_BASE_NOTIFIER_H
#define ZOR_BASE_NOTIFIER_H

#include <QVector>

#include "zor_base_export.h"

namespace zor
{
namespace base
{

// Observer interface declared in this header only. A program
// derives its listeners from it.
class ZOR_BASE_EXPORT Listener
{
public:
    virtual void notify() = 0;
    virtual ~Listener() = default;
};

// Keeps a list of listeners (in registration order, duplicates allowed) and
// calls each of them on notifyListeners(). It never owns its listeners.
// No locks: a notifier belongs to one thread at a time.
class ZOR_BASE_EXPORT Notifier
{
public:
    Notifier();
    virtual ~Notifier();

    // Modifiable reference to the listener list.
    QVector<Listener*>& listeners();

    // Appends the pointer (no test for duplicates).
    void registerListener(Listener* pListener);
    // Removes every occurrence of the pointer; an unknown pointer changes
    // nothing.
    void unregisterListener(Listener* pListener);

    // Calls notify() on each listener registered at the start of the pass, in
    // registration order. The pass walks a snapshot, so a listener may
    // register or unregister listeners (itself included) meanwhile: a
    // listener unregistered during the pass and not yet called is skipped; a
    // listener registered during the pass is first called on the next pass.
    // Null entries are skipped.
    virtual void notifyListeners();

protected:
    QVector<Listener*> mListeners;

private:
    // Counts the calls that may have removed listeners (unregisterListener and
    // handing out listeners()), so a pass checks membership only after such a
    // change.
    unsigned long long mChanges = 0;
};

} // namespace base
} // namespace zor

#endif
