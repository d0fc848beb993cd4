#ifndef ZOR_EVENT_TIMELINE_H
#define ZOR_EVENT_TIMELINE_H

#include <QVector>
#include <QtGlobal>

#include <cstddef>
#include <iterator>
#include <vector>

#include "zor_event_export.h"

namespace zor
{
namespace event
{

class Event;

// The scheduler's stored events in due order: by time, equal times in the
// order they were stored. An event's place is fixed by the time it had when
// it was stored. The events sit in blocks of at most kBlockSize entries,
// found by a binary search over the blocks' last times, so storing one event
// costs two searches and a move inside one block, whatever the size of the
// whole. Owns nothing: the scheduler deletes what it takes out.
class ZOR_EVENT_EXPORT EventTimeline
{
public:
    static constexpr std::size_t kBlockSize = 256;

    struct Entry
    {
        qint64 time; // the event's time when it was stored
        Event* event;
    };

    // Walks the events from the earliest on.
    class ConstIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Event*;
        using difference_type = std::ptrdiff_t;
        using pointer = Event* const*;
        using reference = Event*;

        ConstIterator(const EventTimeline* pTimeline, std::size_t pBlock, std::size_t pOffset)
            : mTimeline(pTimeline)
            , mBlock(pBlock)
            , mOffset(pOffset)
        {
        }
        Event* operator*() const { return mTimeline->mBlocks[mBlock][mOffset].event; }
        ConstIterator& operator++()
        {
            if (++mOffset == mTimeline->mBlocks[mBlock].size())
            {
                ++mBlock;
                mOffset = 0;
            }
            return *this;
        }
        bool operator==(const ConstIterator& pOther) const { return mBlock == pOther.mBlock && mOffset == pOther.mOffset; }
        bool operator!=(const ConstIterator& pOther) const { return !(*this == pOther); }

    private:
        const EventTimeline* mTimeline;
        std::size_t mBlock;
        std::size_t mOffset;
    };

    int size() const { return int(mSize); }
    bool isEmpty() const { return mSize == 0; }
    ConstIterator begin() const { return ConstIterator(this, 0, 0); }
    ConstIterator end() const { return ConstIterator(this, mBlocks.size(), 0); }

    // Stores the event after every stored one whose time is less than or
    // equal to its time.
    void insert(Event* pEvent);
    // Stores all of them with the same result as inserting them one after
    // another in their order; many at once are merged in one step.
    void insert(const QVector<Event*>& pEvents);
    // Of the first pCount events, takes out the finished ones and appends
    // them to pTaken in their order; the others keep theirs.
    void takeFinished(int pCount, std::vector<Event*>& pTaken);
    // Takes out every event, appending them to pTaken in their order.
    void takeAll(QVector<Event*>& pTaken);

private:
    using Block = std::vector<Entry>;

    // Replaces the contents with the given entries, already in order.
    void rebuild(const std::vector<Entry>& pEntries);

    // Never an empty block; mLastTimes[i] is the time of mBlocks[i]'s last
    // entry.
    std::vector<Block> mBlocks;
    std::vector<qint64> mLastTimes;
    std::size_t mSize = 0;
};

} // namespace event
} // namespace zor

#endif
