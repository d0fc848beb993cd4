// A host of the installed libraries: agents of its own class in a space searched by an n-tree,
// one update, their neighbours read back; a library error caught as the base exception; an
// event of its own class run by the scheduler thread and seen by a listener.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "zor_base_exception.h"
#include "zor_event.h"
#include "zor_event_listener.h"
#include "zor_event_manager.h"
#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_exception.h"
#include "zor_space_manager.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"

namespace
{

int sFailures = 0;

void check(bool pOk, const char* pWhat)
{
    if (!pOk)
    {
        std::fprintf(stderr, "consumer: %s\n", pWhat);
        ++sFailures;
    }
}

zor::math::Vector<float> point(float pX, float pY)
{
    zor::math::Vector<float> position(2);
    position[0] = pX;
    position[1] = pY;
    return position;
}

class Agent : public zor::space::SpaceObject
{
public:
    explicit Agent(const zor::math::Vector<float>& pPosition)
        : zor::space::SpaceObject(pPosition)
    {}
};

class Ping : public zor::event::Event
{
public:
    explicit Ping(std::atomic<int>* pRuns)
        : mRuns(pRuns)
    {
        setTime(0.0, zor::event::RelativeTime);
    }
    Event* copy() const override { return new Ping(mRuns); }
    Event* copy(double) const override { return new Ping(mRuns); }
    void execute() override
    {
        ++*mRuns;
        mFinished = true;
    }

private:
    std::atomic<int>* mRuns;
};

class PingListener : public zor::event::EventListener
{
public:
    // told on the host's thread when the event is added and on the scheduler's before it runs
    void notify(zor::event::Event* pEvent) override { mSeen += dynamic_cast<Ping*>(pEvent) != nullptr; }
    std::atomic<int> mSeen{0};
};

void spaces()
{
    using namespace zor::space;
    SpaceManager* manager = SpaceManager::get();
    manager->addSpace(new Space("flock", new NTreeAlg(2)));

    // on a line at 0, 1 and 3: the first agent's neighbours are the second, then the third
    Agent agentA(point(0, 0));
    Agent agentB(point(1, 0));
    Agent agentC(point(3, 0));
    for (Agent* agent : {&agentA, &agentB, &agentC})
    {
        manager->addObject("flock", agent, true, new NeighborGroupAlg(10.0f, 5, false));
    }
    manager->update();

    check(agentA.neighborCount("flock") == 2, "the first agent has two neighbours");
    if (agentA.neighborCount("flock") == 2)
    {
        check(agentA.neighbor("flock", 0) == &agentB, "the nearest neighbour comes first");
        check(agentA.neighbor("flock", 1) == &agentC, "the farther neighbour comes second");
        check(agentA.neighborRelation("flock", 1)->distance() == 3.0f, "the distance is read back");
    }

    bool caught = false;
    try
    {
        manager->space("no such space");
    }
    catch (const zor::base::Exception& pException)
    {
        caught = dynamic_cast<const SpaceException*>(&pException) != nullptr;
    }
    check(caught, "an unknown space raises a SpaceException, caught as the base exception");

    manager->removeSpaces();
    SpaceManager::destroy();
}

void events()
{
    std::atomic<int> runs{0};
    PingListener listener;
    Ping prototype(&runs);
    {
        zor::event::EventManager manager;
        manager.addEventListener(&prototype, &listener);
        manager.addEvent(new Ping(&runs));
        // the scheduler thread runs it within a pass or two; the bound only ends a hang
        for (int i = 0; i < 5000 && runs == 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    check(runs == 1, "the scheduler thread runs the event once");
    check(listener.mSeen == 2, "the listener of the event's class is told of it when it is added and when it runs");
}

}

int main()
{
    spaces();
    events();
    if (sFailures == 0)
    {
        std::printf("consumer: spaces and events work for a host\n");
    }
    return sFailures == 0 ? 0 : 1;
}
