#include "zor_base_notifier.h"

namespace zor
{
namespace base
{

Notifier::Notifier() = default;

Notifier::~Notifier()
{
    mListeners.clear();
}

QVector<Listener*>& Notifier::listeners()
{
    ++mChanges;
    return mListeners;
}

void Notifier::registerListener(Listener* pListener)
{
    mListeners.append(pListener);
}

void Notifier::unregisterListener(Listener* pListener)
{
    for (qsizetype i = mListeners.size() - 1; i >= 0; --i)
    {
        if (mListeners[i] == pListener)
            mListeners.remove(i);
    }
    ++mChanges;
}

void Notifier::notifyListeners()
{
    const QVector<Listener*> snapshot = mListeners;
    const unsigned long long changesAtStart = mChanges;
    for (Listener* listener : snapshot)
    {
        if (!listener)
            continue;
        // After a possible removal, call only listeners still registered: one
        // unregistered during this pass may already be gone.
        if (mChanges != changesAtStart && !mListeners.contains(listener))
            continue;
        listener->notify();
    }
}

} // namespace base
} // namespace zor
