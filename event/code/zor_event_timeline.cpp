#include "zor_event_timeline.h"

#include <algorithm>

#include "zor_event.h"

namespace zor
{
namespace event
{

namespace
{

bool earlier(const EventTimeline::Entry& pA, const EventTimeline::Entry& pB)
{
    return pA.time < pB.time;
}

bool timeBefore(qint64 pTime, const EventTimeline::Entry& pEntry)
{
    return pTime < pEntry.time;
}

} // namespace

void EventTimeline::insert(Event* pEvent)
{
    const Entry entry{pEvent->time(), pEvent};
    ++mSize;
    // The first block that holds a later event; every block before it holds
    // only events due at the same time or before.
    const std::size_t b = std::size_t(std::upper_bound(mLastTimes.begin(), mLastTimes.end(), entry.time) - mLastTimes.begin());
    if (b == mBlocks.size())
    {
        // Due after everything stored: the common case of a growing time.
        if (mBlocks.empty() || mBlocks.back().size() == kBlockSize)
        {
            mBlocks.emplace_back();
            mBlocks.back().reserve(kBlockSize);
            mLastTimes.push_back(entry.time);
        }
        mBlocks.back().push_back(entry);
        mLastTimes.back() = entry.time;
        return;
    }
    std::size_t place = std::size_t(std::upper_bound(mBlocks[b].begin(), mBlocks[b].end(), entry.time, timeBefore) - mBlocks[b].begin());
    std::size_t target = b;
    if (mBlocks[b].size() == kBlockSize)
    {
        // Split in halves; the entry goes into the half its place is in,
        // never last in it (the upper half's last event is later).
        const std::size_t half = kBlockSize / 2;
        Block upper;
        upper.reserve(kBlockSize);
        upper.assign(mBlocks[b].begin() + std::ptrdiff_t(half), mBlocks[b].end());
        mBlocks[b].resize(half);
        mLastTimes[b] = mBlocks[b].back().time;
        mBlocks.insert(mBlocks.begin() + std::ptrdiff_t(b) + 1, std::move(upper));
        mLastTimes.insert(mLastTimes.begin() + std::ptrdiff_t(b) + 1, mBlocks[b + 1].back().time);
        if (place >= half)
        {
            target = b + 1;
            place -= half;
        }
    }
    // Before a later event of the block: its last time stays.
    mBlocks[target].insert(mBlocks[target].begin() + std::ptrdiff_t(place), entry);
}

void EventTimeline::insert(const QVector<Event*>& pEvents)
{
    const std::size_t count = std::size_t(pEvents.size());
    // A merge touches every stored event: worth it only when the new ones
    // are not few against them.
    if (count <= 16 || count * 32 < mSize)
    {
        for (Event* event : pEvents)
            insert(event);
        return;
    }
    std::vector<Entry> added;
    added.reserve(count);
    for (Event* event : pEvents)
        added.push_back(Entry{event->time(), event});
    std::stable_sort(added.begin(), added.end(), earlier);
    std::vector<Entry> stored;
    stored.reserve(mSize);
    for (const Block& block : mBlocks)
        stored.insert(stored.end(), block.begin(), block.end());
    std::vector<Entry> merged(stored.size() + added.size());
    // Stored events come before new ones of the same time.
    std::merge(stored.begin(), stored.end(), added.begin(), added.end(), merged.begin(), earlier);
    rebuild(merged);
}

void EventTimeline::rebuild(const std::vector<Entry>& pEntries)
{
    // Blocks three quarters full leave room for later insertions.
    const std::size_t fill = kBlockSize * 3 / 4;
    mBlocks.clear();
    mLastTimes.clear();
    for (std::size_t first = 0; first < pEntries.size(); first += fill)
    {
        const std::size_t last = std::min(first + fill, pEntries.size());
        mBlocks.emplace_back();
        mBlocks.back().reserve(kBlockSize);
        mBlocks.back().assign(pEntries.begin() + std::ptrdiff_t(first), pEntries.begin() + std::ptrdiff_t(last));
        mLastTimes.push_back(pEntries[last - 1].time);
    }
    mSize = pEntries.size();
}

void EventTimeline::takeFinished(int pCount, std::vector<Event*>& pTaken)
{
    std::size_t left = std::size_t(std::max(pCount, 0));
    std::size_t b = 0;
    bool emptied = false;
    for (; left > 0 && b < mBlocks.size(); ++b)
    {
        Block& block = mBlocks[b];
        const std::size_t looked = std::min(left, block.size());
        std::size_t kept = 0;
        for (std::size_t i = 0; i < looked; ++i)
        {
            if (block[i].event->finished())
                pTaken.push_back(block[i].event);
            else
                block[kept++] = block[i];
        }
        left -= looked;
        if (kept == looked)
            continue;
        mSize -= looked - kept;
        block.erase(block.begin() + std::ptrdiff_t(kept), block.begin() + std::ptrdiff_t(looked));
        if (block.empty())
            emptied = true;
        else
            mLastTimes[b] = block.back().time;
    }
    if (!emptied)
        return;
    // Close up over the blocks that were looked at.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < b; ++i)
    {
        if (mBlocks[i].empty())
            continue;
        if (kept != i)
        {
            mBlocks[kept] = std::move(mBlocks[i]);
            mLastTimes[kept] = mLastTimes[i];
        }
        ++kept;
    }
    mBlocks.erase(mBlocks.begin() + std::ptrdiff_t(kept), mBlocks.begin() + std::ptrdiff_t(b));
    mLastTimes.erase(mLastTimes.begin() + std::ptrdiff_t(kept), mLastTimes.begin() + std::ptrdiff_t(b));
}

void EventTimeline::takeAll(QVector<Event*>& pTaken)
{
    pTaken.reserve(pTaken.size() + qsizetype(mSize));
    for (const Block& block : mBlocks)
        for (const Entry& entry : block)
            pTaken.append(entry.event);
    mBlocks.clear();
    mLastTimes.clear();
    mSize = 0;
}

} // namespace event
} // namespace zor
