// Spaces and their manager: membership, the update cycle, the algorithm base with its resize
// tests, the space errors and the text forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_exception.h"
#include "zor_space_manager.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbors.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"
#include "space_test_support.h"

using namespace zor::space;
using zor::math::Vector;

namespace
{

// Records what a space hands its algorithm.
class RecordingAlg : public SpaceAlg
{
public:
    // The box constructor makes a space of fixed size, the dimension constructor one that grows
    // with its members. The tests pick between the two by the argument type, which is why
    // dimensions are written with a u suffix.
    RecordingAlg(const Vector<float>& pMinPos, const Vector<float>& pMaxPos) : SpaceAlg(pMinPos, pMaxPos) {}
    RecordingAlg(unsigned int pDim) : SpaceAlg(pDim) {}

    // The call is counted before it is passed on, so a resize that the base refuses would count as
    // well. Passing it on is needed: without it the box would stay put, and the tests that read
    // minPos and maxPos back from the space would fail.
    void resize(const Vector<float>& pMinPos, const Vector<float>& pMaxPos) override
    {
        ++resizeCount;
        SpaceAlg::resize(pMinPos, pMaxPos);
    }
    // The list is replaced on each call, while calls keeps growing over several updates. After two
    // updates visible holds the members of the second one and calls reads "SNSN". The base version
    // is not called, so no search structure is built.
    void updateStructure(QVector<SpaceProxyObject*>& pObjects) override
    {
        calls += "S";
        visible.clear();
        for (SpaceProxyObject* proxy : pObjects) visible.push_back(proxy->spaceObject());
    }
    // Nothing is searched here and no relation is touched, so a change to a member's neighbours
    // during an update cannot come from this algorithm.
    void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override
    {
        calls += "N";
        searched.clear();
        for (SpaceProxyObject* proxy : pObjects) searched.push_back(proxy->spaceObject());
    }

    int resizeCount = 0;
    std::string calls;
    std::vector<SpaceObject*> visible;
    std::vector<SpaceObject*> searched;
};

// Cuts the function name out of the info text. The label "\nfunction: " is 11 characters long,
// newline and trailing space included, so adding 11 to its position lands on the first character
// of the name, and the name ends at the next newline. If the label changes, the 11 must change
// with it.
std::string functionOf(const zor::base::Exception& pException)
{
    const QString text = pException.info();
    const qsizetype start = text.indexOf("\nfunction: ") + 11;
    return text.mid(start, text.indexOf('\n', start) - start).toStdString();
}

// Runs the statement and compares type, message and reporting function of the exception. The
// expected type text is looked up by code in the registry, so callers name the code and not its
// text. The checks are EXPECT, so one wrong part does not hide the others. An exception that is no
// SpaceException leaves the macro uncaught and ends the test.
#define EXPECT_SPACE_ERROR(statement, code, text, function)                                     \
    try                                                                                          \
    {                                                                                            \
        statement;                                                                               \
        ADD_FAILURE() << "no exception from " #statement;                                        \
    }                                                                                            \
    catch (const SpaceException& exception)                                                      \
    {                                                                                            \
        EXPECT_EQ(exception.type(), zor::base::Exception::sExceptionTypes.value(code));         \
        EXPECT_EQ(exception.message(), QString(text));                                           \
        EXPECT_EQ(functionOf(exception), function);                                              \
    }

// The type text comes from a registry shared by the exception classes, so codes of the base class
// resolve here as well as the space codes.
TEST(SpaceException, TypeTextsAndRegistry)
{
    SpaceException empty;
    EXPECT_EQ(empty.type(), "");
    EXPECT_EQ(empty.message(), "");

    // The last two rows are not space codes: one is known to the base registry, the other to
    // nobody, and an unknown code gives a fallback text instead of an error.
    const struct { const char* code; const char* type; } cases[] = {
        {"ERR_SPACE_SIZE", "Space Size Error"},
        {"ERR_SPACE_DIM", "Space Dimension Error"},
        {"ERR_UNKNOWN_SPACE", "Space Not Found Error"},
        {"ERR_DUPLICATE_SPACE", "Space Already Exists Error"},
        {"ERR_SPACE_OBJECT_STORE", "Space Object Store Error"},
        {"ERR_SPACE", "Generic Space Error"},
        {"ERR_NAME_UNKNOWN", "Name Unknown"},
        {"ERR_NOBODY_REGISTERED_THIS", "Unknown Exception"},
    };
    for (const auto& c : cases)
    {
        SpaceException exception(c.code, "message", "file", "function", 7);
        EXPECT_EQ(exception.type(), c.type) << c.code;
        EXPECT_EQ(exception.message(), "message");
    }
    // Without a code the type is the generic one of the base class, "Generic Error", not the
    // "Generic Space Error" that ERR_SPACE stands for.
    SpaceException generic("message", "file", "function", 7);
    EXPECT_EQ(generic.type(), "Generic Error");

    zor::base::Exception base("ERR_NAME_UNKNOWN", "lost", "file", "lookup", 3);
    SpaceException passedOn(base);
    EXPECT_EQ(passedOn.type(), "Name Unknown");
    EXPECT_EQ(passedOn.info(), base.info());

    // The size is taken after several space exceptions were already built, so registration on
    // first use is over by then. Fifty more must add no entries; a constructor that inserted its
    // texts anew each time into a multi-valued table would show up here.
    const int before = zor::base::Exception::sExceptionTypes.size();
    for (int i = 0; i < 50; ++i) SpaceException("ERR_SPACE_DIM", "m", "f", "g", i);
    EXPECT_EQ(zor::base::Exception::sExceptionTypes.size(), before);
    EXPECT_EQ(zor::base::Exception::sExceptionTypes.value("ERR_SPACE_OBJECT_STORE"), "Space Object Store Error");

    // caught as the base class too
    EXPECT_THROW(throw SpaceException("ERR_SPACE", "m", "f", "g", 1), zor::base::Exception);
}

TEST(SpaceAlg, Construction)
{
    SpaceAlg plain;
    EXPECT_EQ(plain.dim(), 3u);
    EXPECT_FALSE(plain.fixedSize());

    // A growing space starts with both corners at the origin, not with an empty or undefined box.
    // The origin therefore stays inside the box however the members are placed.
    SpaceAlg growing(2u);
    EXPECT_FALSE(growing.fixedSize());
    EXPECT_EQ(growing.info(), "minPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");

    // The two corners fix the size and also give the dimension, here 2 from two components. The
    // maximum of 1e7 pins the number format of the text form, which switches to exponent notation:
    // 1e+07.
    SpaceAlg fixed(vec({-1.5f, 0.0f}), vec({2.0f, 1e7f}));
    EXPECT_TRUE(fixed.fixedSize());
    EXPECT_EQ(fixed.dim(), 2u);
    EXPECT_EQ(fixed.info(), "minPos [ -1.5 0  ]\nmaxPos [ 2 1e+07  ]\n");

    // The permanent algorithm has its own default dimension, 2 where the plain base has 3, and
    // puts its class name in front of the inherited text.
    PermanentNeighborsAlg permanent;
    EXPECT_EQ(permanent.dim(), 2u);
    EXPECT_FALSE(permanent.fixedSize());
    EXPECT_EQ(permanent.info(), "PermanentNeighborsAlg\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");
    EXPECT_TRUE(PermanentNeighborsAlg(vec({0.0f}), vec({1.0f})).fixedSize());
    EXPECT_EQ(PermanentNeighborsAlg(4u).dim(), 4u);
}

TEST(SpaceAlg, ResizeTestsInOrder)
{
    // A null code marks a box that must be accepted; otherwise code and message are what the
    // refusal must report.
    struct Case
    {
        const char* name;
        bool fixed;
        unsigned int dim;
        Vector<float> min, max;
        const char* code;
        QString message;
    };
    const Vector<float> inverted5 = vec({5.0f, 5.0f});
    const Vector<float> ones = vec({1.0f, 1.0f});
    // Several rows break two rules at once to pin the order of the tests: fixed size first, then
    // the dimension of min, then that of max, then inversion. With min of 2 and max of 1
    // components in a space of 3, the message has to name the 2. Inversion is refused when min
    // exceeds max on all axes, so (5, 0) to (1, 1) passes because the second axis is in order.
    const Case cases[] = {
        {"fixed, same box", true, 2, vec({0.0f, 0.0f}), vec({1.0f, 1.0f}), "ERR_SPACE_SIZE", "space size is fixed and cannot be resized"},
        {"fixed, wrong dimension too", true, 2, vec({0.0f}), vec({1.0f}), "ERR_SPACE_SIZE", "space size is fixed and cannot be resized"},
        {"min of wrong dimension", false, 3, vec({0.0f, 0.0f}), vec({1.0f}), "ERR_SPACE_DIM", "dimension of min pos (2) doesn't match space dimension (3)"},
        {"max of wrong dimension", false, 3, vec({0.0f, 0.0f, 0.0f}), vec({1.0f}), "ERR_SPACE_DIM", "dimension of max pos (1) doesn't match space dimension (3)"},
        {"inverted on every axis", false, 2, inverted5, ones, "ERR_SPACE_SIZE",
         QString("minimum space position (%1) is larger than maximum space position (%2)").arg(inverted5.info(), ones.info())},
        {"inverted on one axis", false, 2, vec({5.0f, 0.0f}), ones, nullptr, ""},
        {"min equals max", false, 2, ones, ones, nullptr, ""},
        {"ordinary", false, 2, vec({-2.0f, -3.0f}), vec({4.0f, 5.0f}), nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fixed cases start from the unit square and ignore dim; the others start from the origin
        // box of the given dimension.
        std::unique_ptr<SpaceAlg> alg(c.fixed ? new SpaceAlg(vec({0.0f, 0.0f}), vec({1.0f, 1.0f})) : new SpaceAlg(c.dim));
        // The text form holds both corners, so comparing it before and after shows that a refused
        // resize moved neither of them.
        const QString before = alg->info();
        if (c.code != nullptr)
        {
            EXPECT_SPACE_ERROR(alg->resize(c.min, c.max), c.code, c.message, "resize");
            EXPECT_EQ(alg->info(), before);
        }
        else
        {
            alg->resize(c.min, c.max);
            // An accepted box is stored as given, even when one axis is inverted: the corners are
            // neither swapped nor clamped.
            for (unsigned int d = 0; d < c.dim; ++d)
            {
                EXPECT_EQ(alg->minPos()[d], c.min[d]);
                EXPECT_EQ(alg->maxPos()[d], c.max[d]);
            }
        }
    }
}

class SpaceManagerTest : public ::testing::Test
{
protected:
    // The manager is one object for the whole test program. Destroying it after each test keeps
    // spaces from leaking into the next one, where a second "a" would be refused as a duplicate.
    void TearDown() override { SpaceManager::destroy(); }
};

TEST_F(SpaceManagerTest, SingletonLifeCycle)
{
    SpaceManager::destroy();  // without a manager: nothing happens
    SpaceManager* manager = SpaceManager::get();
    EXPECT_EQ(SpaceManager::get(), manager);
    manager->addSpace(new Space("a", new SpaceAlg(2u)));
    SpaceManager::destroy();
    // The check is on the contents and not on the pointer, since a new manager may be placed at
    // the address of the destroyed one.
    EXPECT_TRUE(SpaceManager::get()->spaceNames().isEmpty());
    EXPECT_FALSE(SpaceManager::get()->checkSpace("a"));
}

TEST_F(SpaceManagerTest, NamesAndErrors)
{
    SpaceManager* manager = SpaceManager::get();
    Space* a = new Space("a", new SpaceAlg(2u));
    manager->addSpace(a);
    manager->addSpace(new Space("b", new SpaceAlg(2u)));
    EXPECT_EQ(manager->spaceNames(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(manager->space("a"), a);
    EXPECT_TRUE(manager->checkSpace("b"));

    Space duplicate("a", new SpaceAlg(2u));  // stays ours when refused
    // Object and policy can live on the stack because the calls below are refused before anything
    // is taken over. If a refused call kept or deleted the policy, it would do so to a local
    // variable.
    SpaceObject object(2u);
    NeighborGroupAlg policy;
    EXPECT_SPACE_ERROR(manager->addSpace(&duplicate), "ERR_DUPLICATE_SPACE", "Space : a Already Exists", "addSpace");
    EXPECT_SPACE_ERROR(manager->removeSpace("x"), "ERR_UNKNOWN_SPACE", "Space : x Not Found", "removeSpace");
    EXPECT_SPACE_ERROR(manager->space("x"), "ERR_UNKNOWN_SPACE", "Space : x Not Found", "space");
    EXPECT_SPACE_ERROR(manager->addObject("x", &object, true, &policy), "ERR_UNKNOWN_SPACE", "Space : x Not Found", "addObject");
    EXPECT_SPACE_ERROR(manager->removeObject("x", &object), "ERR_UNKNOWN_SPACE", "Space : x Not Found", "removeObject");
    // None of the refused calls may leave a trace: the names and their order are unchanged and the
    // object has no group for "x".
    EXPECT_EQ(manager->spaceNames(), (QList<QString>{"a", "b"}));
    EXPECT_FALSE(object.checkNeighborGroup("x"));

    // An accepted policy is handed over for good, so it is created on the heap and the test does
    // not delete it.
    manager->addObject("a", &object, true, new NeighborGroupAlg());
    EXPECT_TRUE(a->checkObject(&object));
    manager->removeObject("a", &object);
    EXPECT_FALSE(a->checkObject(&object));

    // Removing the space while the object is still a member has to release that membership too.
    // The object outlives the space and must end up without any neighbour group that refers to it.
    manager->addObject("a", &object, true, nullptr);
    manager->removeSpace("a");
    EXPECT_FALSE(manager->checkSpace("a"));
    EXPECT_FALSE(object.checkNeighborGroup("a"));
    EXPECT_EQ(object.neighbors()->neighborGroupCount(), 0u);
}

TEST_F(SpaceManagerTest, UpdatesSpacesInInsertionOrder)
{
    std::string order;
    // Adds its letter to a shared string when its space is updated, so the string shows the order
    // of the updates. mOrder refers to a local of the test body, and TearDown destroys the spaces
    // after that local is gone, so nothing run during destruction may use it.
    class Tracing : public SpaceAlg
    {
    public:
        Tracing(std::string& pOrder, char pName) : SpaceAlg(1u), mOrder(pOrder), mName(pName) {}
        void updateStructure(QVector<SpaceProxyObject*>&) override { mOrder += mName; }
        std::string& mOrder;
        char mName;
    };
    SpaceManager* manager = SpaceManager::get();
    manager->addSpace(new Space("A", new Tracing(order, 'A')));
    manager->addSpace(new Space("B", new Tracing(order, 'B')));
    manager->update();
    EXPECT_EQ(order, "AB");

    // The name "A" is free again after the removal, and the new space goes to the end instead of
    // taking the old place. The lower-case letter tells the new algorithm from the removed one,
    // hence "Ba".
    manager->removeSpace("A");
    manager->addSpace(new Space("A", new Tracing(order, 'a')));
    order.clear();
    manager->update();
    EXPECT_EQ(order, "Ba");
}

TEST_F(SpaceManagerTest, ResizeErrorEndsTheUpdatePass)
{
    // A growing algorithm whose resize fails, to see how far an update gets once an error is
    // thrown. structureCount stays 0 as long as the structure step is not reached.
    class Refusing : public SpaceAlg
    {
    public:
        Refusing() : SpaceAlg(1u) {}
        void resize(const Vector<float>&, const Vector<float>&) override { throw SpaceException("ERR_SPACE_SIZE", "refused", __FILE__, "resize", __LINE__); }
        void updateStructure(QVector<SpaceProxyObject*>&) override { ++structureCount; }
        int structureCount = 0;
    };
    SpaceManager* manager = SpaceManager::get();
    Refusing* first = new Refusing();
    Refusing* second = new Refusing();
    manager->addSpace(new Space("first", first));
    manager->addSpace(new Space("second", second));
    // The position 3 lies outside the starting box from 0 to 0, so the update has to call resize
    // and meets the error. A member at 0 would not trigger it.
    SpaceObject object(vec({3.0f}));
    manager->addObject("first", &object, true, nullptr);

    // The exception passes through the space and the manager to the caller. The first space stops
    // before its structure step because resizing comes first. The second has no members and would
    // not need a resize, so its count of 0 shows that the pass ended at the error.
    EXPECT_THROW(manager->update(), SpaceException);
    EXPECT_EQ(first->structureCount, 0);
    EXPECT_EQ(second->structureCount, 0);
    manager->removeObject("first", &object);
}

TEST_F(SpaceManagerTest, TextFormsByDepth)
{
    SpaceManager* manager = SpaceManager::get();
    manager->addSpace(new Space("a", new SpaceAlg(2u)));
    manager->addSpace(new Space("b", new SpaceAlg(vec({0.0f}), vec({2.5f}))));
    SpaceObject object(vec({1.0f, 2.0f}));
    manager->addObject("a", &object, true, new NeighborGroupAlg());

    // Each level adds to the one before: 0 gives the names, 1 the box and the object count, 2 the
    // positions of the objects, 3 their neighbour groups. The comparison is exact, trailing blanks
    // and line ends included.
    EXPECT_EQ(manager->info(0), "Space: a\nSpace: b\n");
    EXPECT_EQ(manager->info(1),
              "Space: a\nname: a\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\nobjectCount 1\n"
              "Space: b\nname: b\nminPos [ 0  ]\nmaxPos [ 2.5  ]\nobjectCount 0\n");
    const QString level2 =
        "Space: a\nname: a\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\nobjectCount 1\nobject [     1     2  ] \n"
        "Space: b\nname: b\nminPos [ 0  ]\nmaxPos [ 2.5  ]\nobjectCount 0\n";
    EXPECT_EQ(manager->info(2), level2);
    EXPECT_EQ(manager->info(3),
              "Space: a\nname: a\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\nobjectCount 1\n"
              "object [     1     2  ]\nNeighbors\nneighbor collection for space : a\nneighborCount: 0\n \n"
              "Space: b\nname: b\nminPos [ 0  ]\nmaxPos [ 2.5  ]\nobjectCount 0\n");
    // a negative depth prints every level
    EXPECT_EQ(manager->info(-1),
              "Space: a\nname: a\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\nobjectCount 1\n"
              "object [     1     2  ]\nNeighbors\nneighbor collection for space : a\nneighborCount: 0\n"
              "NeighborListAlg: neighborRadius: 5 maxNeighborCount: 10 replaceNeighborMode: 0\n \n"
              "Space: b\nname: b\nminPos [ 0  ]\nmaxPos [ 2.5  ]\nobjectCount 0\n");
    EXPECT_EQ(manager->space("a")->objects().first()->info(0), "[     1     2  ]");
}

// A member list of objects owned by the test.
struct Members
{
    // Creates an object, makes it a member and returns a plain pointer to it. Ownership stays with
    // this struct, so the pointer is good as long as the struct lives.
    SpaceObject* add(Space& pSpace, std::initializer_list<float> pPosition, bool pVisible, NeighborGroupAlg* pPolicy)
    {
        objects.emplace_back(new SpaceObject(vec(pPosition)));
        pSpace.addObject(objects.back().get(), pVisible, pPolicy);
        return objects.back().get();
    }
    // The objects sit behind unique_ptr because the space keeps their addresses. A vector of plain
    // objects would move them when it grows and leave the space with stale addresses.
    std::vector<std::unique_ptr<SpaceObject>> objects;
};

TEST(SpaceUpdate, EmptySpaceCallsBothStepsWithEmptyLists)
{
    // The space takes the algorithm over. The plain pointer is kept to read the records and is
    // good while the space lives.
    RecordingAlg* alg = new RecordingAlg(2u);
    Space space("s", alg);
    space.update();
    EXPECT_EQ(alg->calls, "SN");
    EXPECT_TRUE(alg->visible.empty());
    EXPECT_TRUE(alg->searched.empty());
    // With no members nothing can lie outside the box, so even a growing space makes no resize.
    EXPECT_EQ(alg->resizeCount, 0);
}

TEST(SpaceUpdate, FixedBoxFacesCountAsInside)
{
    Members members;  // outlives the space
    RecordingAlg* alg = new RecordingAlg(vec({0.0f, 0.0f}), vec({10.0f, 10.0f}));
    Space space("s", alg);
    // The smallest float above 10, about 0.00000095 larger. It shows that the upper face is
    // compared exactly, without a tolerance.
    const float outside = std::nextafter(10.0f, 11.0f);
    // The members differ in place, visibility and policy, since the two lists follow different
    // rules. The structure gets members that are inside and visible. The search gets members that
    // are inside and have a policy that allows neighbours, visible or not. So hidden is searched
    // but not found by others, while noPolicy and zero can be found but do not search.
    SpaceObject* corner = members.add(space, {0.0f, 0.0f}, true, new NeighborGroupAlg());
    SpaceObject* face = members.add(space, {10.0f, 5.0f}, true, new NeighborGroupAlg());
    SpaceObject* beyond = members.add(space, {outside, 5.0f}, true, new NeighborGroupAlg());
    SpaceObject* below = members.add(space, {5.0f, -0.001f}, true, new NeighborGroupAlg());
    SpaceObject* hidden = members.add(space, {5.0f, 5.0f}, false, new NeighborGroupAlg());
    SpaceObject* unlimited = members.add(space, {6.0f, 6.0f}, true, new NeighborGroupAlg(-1.0f, -1, false));
    SpaceObject* noPolicy = members.add(space, {7.0f, 7.0f}, true, nullptr);
    SpaceObject* zero = members.add(space, {8.0f, 8.0f}, true, new NeighborGroupAlg(5.0f, 0, true));

    // a relation of a member outside the box survives the update
    beyond->neighborGroup("s")->neighborRelations().append(new SpaceNeighborRelation(beyond, face));

    space.update();
    EXPECT_EQ(alg->calls, "SN");
    EXPECT_EQ(alg->visible, (std::vector<SpaceObject*>{corner, face, unlimited, noPolicy, zero}));
    // a policy without a count limit takes part as in a growing space
    EXPECT_EQ(alg->searched, (std::vector<SpaceObject*>{corner, face, hidden, unlimited}));
    EXPECT_EQ(beyond->neighborCount("s"), 1u);
    EXPECT_EQ(alg->resizeCount, 0);
    (void)below;
}

TEST(SpaceUpdate, GrowingBoxWidensOnceAndNeverShrinks)
{
    Members members;
    RecordingAlg* alg = new RecordingAlg(2u);
    Space space("s", alg);
    SpaceObject* a = members.add(space, {3.0f, 4.0f}, true, new NeighborGroupAlg(-1.0f, -1, false));
    // Neither visible nor allowed any neighbours, so b appears in neither list, yet its position
    // still counts for the box.
    SpaceObject* b = members.add(space, {-1.0f, 2.0f}, false, new NeighborGroupAlg(5.0f, 0, false));
    SpaceObject* c = members.add(space, {1.0f, 1.0f}, true, nullptr);

    space.update();
    // The box is widened once for all members together, not once per member. From the origin box
    // it takes -1 from b on the first axis and 3 and 4 from a. The lower bound of the second axis
    // stays 0, although the smallest member coordinate there is 1, because the starting box is
    // kept.
    EXPECT_EQ(alg->resizeCount, 1);
    EXPECT_EQ(space.minPos()[0], -1.0f);
    EXPECT_EQ(space.minPos()[1], 0.0f);
    EXPECT_EQ(space.maxPos()[0], 3.0f);
    EXPECT_EQ(space.maxPos()[1], 4.0f);
    EXPECT_EQ(alg->visible, (std::vector<SpaceObject*>{a, c}));
    EXPECT_EQ(alg->searched, (std::vector<SpaceObject*>{a}));

    // Everyone is inside now, so a second update leaves the box alone.
    space.update();
    EXPECT_EQ(alg->resizeCount, 1);

    // After these two changes no member reaches -1, 3 or 4 any more. The box keeps its old corners
    // all the same.
    a->setPosition(vec({0.0f, 0.0f}));
    space.removeObject(b);
    space.update();
    EXPECT_EQ(alg->resizeCount, 1);
    EXPECT_EQ(space.minPos()[0], -1.0f);

    // 9 is above the old upper bound of 4 on the second axis, which makes the second resize.
    c->setPosition(vec({1.0f, 9.0f}));
    space.update();
    EXPECT_EQ(alg->resizeCount, 2);
    EXPECT_EQ(space.maxPos()[1], 9.0f);
    // Four updates, and both steps ran in each of them, with or without a resize.
    EXPECT_EQ(alg->calls, "SNSNSNSN");
}

TEST(SpaceMembership, AddSetRemove)
{
    Space space("s", new SpaceAlg(2u));
    SpaceObject object(2u);
    SpaceObject flat(1u);
    SpaceObject stranger(2u);

    NeighborGroupAlg* first = new NeighborGroupAlg(1.0f, 2, false);
    space.addObject(&object, true, first);
    SpaceProxyObject* proxy = space.object(&object);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->spaceObject(), &object);
    // Proxy and object refer to the same neighbour group, so a change made through one is seen
    // through the other.
    EXPECT_EQ(proxy->neighborGroup(), object.neighborGroup("s"));
    EXPECT_EQ(space.object(&stranger), nullptr);
    EXPECT_EQ(space.objects().size(), 1);

    // On the stack, as none of the three calls below may take it over.
    NeighborGroupAlg refused;
    EXPECT_SPACE_ERROR(space.addObject(&flat, true, &refused), "ERR_SPACE_DIM", "Space Object Dimension (1) doesn't match Space s dimension (2)", "addObject");
    EXPECT_SPACE_ERROR(space.addObject(&object, false, &refused), "ERR_SPACE_OBJECT_STORE", "Space Object Already Stored in Space s", "addObject");
    EXPECT_SPACE_ERROR(space.setObject(&stranger, false, &refused), "ERR_SPACE_OBJECT_STORE", "Space Object Not Stored in Space s", "setObject");
    // the member is as it was
    EXPECT_EQ(object.neighborGroup("s")->neighborGroupAlg(), first);
    // Two of the refused calls asked for an invisible member, so a flag written before the check
    // would show here as false.
    EXPECT_TRUE(object.visible("s"));

    // the policy held already stays, the flag changes
    space.setObject(&object, false, first);
    EXPECT_EQ(object.neighborGroup("s")->neighborGroupAlg(), first);
    EXPECT_EQ(first->maxNeighborCount(), 2);
    EXPECT_FALSE(object.visible("s"));

    NeighborGroupAlg* second = new NeighborGroupAlg(3.0f, 4, true);
    // A different policy takes the place of first, which is why first is not used again after this
    // call.
    space.setObject(&object, true, second);
    EXPECT_EQ(object.maxNeighborCount("s"), 4);
    EXPECT_TRUE(object.visible("s"));

    space.removeObject(&stranger);  // not a member: nothing
    EXPECT_EQ(space.objects().size(), 1);
    space.removeObject(&object);
    EXPECT_FALSE(space.checkObject(&object));
    EXPECT_FALSE(object.checkNeighborGroup("s"));
}

TEST(SpaceMembership, NoRelationOutlivesItsNeighbor)
{
    // Two spaces share some of the objects, to show that relations are kept apart by space. The
    // permanent algorithm is used because it does not rebuild lists, so relations made by hand
    // stay until something removes them.
    Space space("s", new PermanentNeighborsAlg(1u));
    Space other("t", new PermanentNeighborsAlg(1u));
    SpaceObject a(vec({0.0f}));
    SpaceObject c(vec({2.0f}));
    // b and d are held by pointer so that they can be destroyed in the middle of the test, while a
    // and c stay to the end.
    auto b = std::make_unique<SpaceObject>(vec({1.0f}));
    auto d = std::make_unique<SpaceObject>(vec({3.0f}));
    for (SpaceObject* object : {&a, b.get(), &c, d.get()}) space.addObject(object, true, new NeighborGroupAlg(-1.0f, -1, false));
    other.addObject(&a, true, new NeighborGroupAlg(-1.0f, -1, false));
    // Without a policy b has no neighbours of its own in "t", but it can still be the neighbour of
    // a there.
    other.addObject(b.get(), true, nullptr);

    ASSERT_TRUE(a.addNeighbor("s", b.get()));
    ASSERT_TRUE(a.addNeighbor("s", &c));
    ASSERT_TRUE(a.addNeighbor("s", d.get()));
    ASSERT_TRUE(c.addNeighbor("s", b.get()));
    ASSERT_TRUE(a.addNeighbor("t", b.get()));
    // searches may append relations straight into a list; those go too
    d->neighborGroup("s")->neighborRelations().append(new SpaceNeighborRelation(d.get(), b.get(), 2.0f, vec({-2.0f})));
    d->neighborGroup("s")->neighborRelations().append(new SpaceNeighborRelation(d.get(), &a, 3.0f, vec({-3.0f})));

    // Three lists in "s" point at b: those of a, c and d. After the removal a keeps c and d in
    // their old order, c has none left and d keeps a.
    space.removeObject(b.get());
    ASSERT_EQ(a.neighborCount("s"), 2u);
    EXPECT_EQ(a.neighbor("s", 0), &c);
    EXPECT_EQ(a.neighbor("s", 1), d.get());
    EXPECT_EQ(c.neighborCount("s"), 0u);
    ASSERT_EQ(d->neighborCount("s"), 1u);
    EXPECT_EQ(d->neighbor("s", 0), &a);
    EXPECT_EQ(a.neighborCount("t"), 1u);  // another space keeps its own

    d.reset();  // destruction leaves every space
    ASSERT_EQ(a.neighborCount("s"), 1u);
    EXPECT_EQ(a.neighbor("s", 0), &c);
    // The positions are read again for the relations that remain. a at 0 and c at 2 give the
    // distance 2.
    space.update();  // the refresh reads only neighbours that are still there
    EXPECT_FLOAT_EQ(a.neighborRelation("s", 0)->distance(), 2.0f);
    // b left "s" earlier but was still a member of "t", so its destruction has to clear the
    // relation that a holds there.
    b.reset();
    EXPECT_EQ(a.neighborCount("t"), 0u);
    EXPECT_EQ(space.objects().size(), 2);
}

TEST(SpaceMembership, DestroyingASpaceReleasesItsMembers)
{
    // Both objects are declared outside the inner block, so they outlive the space and can be
    // asked about it afterwards.
    SpaceObject a(vec({0.0f}));
    SpaceObject b(vec({1.0f}));
    {
        Space space("s", new SpaceAlg(1u));
        space.addObject(&a, true, new NeighborGroupAlg());
        space.addObject(&b, true, nullptr);
        // The space goes while a relation between two of its members exists, and its cleanup has
        // to cope with that. b has a group to release too, although it was added without a policy.
        a.addNeighbor("s", &b);
    }
    EXPECT_FALSE(a.checkNeighborGroup("s"));
    EXPECT_FALSE(b.checkNeighborGroup("s"));
}

TEST(SpaceProxyObject, ForwardersAndTheirGuards)
{
    Space space("s", new SpaceAlg(2u));
    SpaceObject object(vec({1.0f, 2.0f}));
    SpaceObject other(vec({4.0f, 6.0f}));
    // The limit of 3 matches the three addNeighbor calls below, one for each form of the call, so
    // the list becomes full exactly with the last one.
    space.addObject(&object, true, new NeighborGroupAlg(9.0f, 3, false));
    space.addObject(&other, false, nullptr);
    SpaceProxyObject* proxy = space.object(&object);
    SpaceProxyObject* bare = space.object(&other);

    EXPECT_EQ(proxy->dim(), 2u);
    // The addresses are compared, not the values: the proxy hands out the object's own position,
    // so a move of the object is seen at once.
    EXPECT_EQ(&proxy->position(), &object.position());
    EXPECT_TRUE(proxy->visible());
    EXPECT_TRUE(proxy->canHaveNeighbors());
    EXPECT_EQ(proxy->maxNeighborCount(), 3);
    EXPECT_FLOAT_EQ(proxy->neighborRadius(), 9.0f);
    EXPECT_FALSE(proxy->neighborListFull());
    EXPECT_TRUE(proxy->addNeighbor(&other));
    // The form without a distance works it out from the positions: (4, 6) - (1, 2) = (3, 4), whose
    // length is 5.
    EXPECT_FLOAT_EQ(object.neighborRelation("s", 0)->distance(), 5.0f);
    EXPECT_TRUE(proxy->addNeighbor(&other, 1.0f, vec({1.0f, 0.0f})));
    EXPECT_TRUE(proxy->addNeighbor(&other, vec({2.0f}), vec({0.0f, 1.0f}), 2.0f));
    EXPECT_TRUE(proxy->neighborListFull());
    proxy->removeNeighbors();
    EXPECT_EQ(object.neighborCount("s"), 0u);

    EXPECT_FALSE(bare->visible());
    EXPECT_FALSE(bare->canHaveNeighbors());
    // Emptying a list needs no policy and is simply ignored here. The calls below do need one and
    // abort the program, so callers ask canHaveNeighbors first.
    bare->removeNeighbors();  // no policy: nothing
    // A death test runs the statement in a child process and matches the text it writes to the
    // error stream. The abort leaves this process and its space as they were, so several can
    // follow one another.
    EXPECT_DEATH(bare->maxNeighborCount(), "neighbor collection alg is nullptr");
    EXPECT_DEATH(bare->neighborRadius(), "neighbor collection alg is nullptr");
    EXPECT_DEATH(bare->neighborListFull(), "neighbor collection alg is nullptr");
    EXPECT_DEATH(bare->addNeighbor(&object), "neighbor collection alg is nullptr");
    EXPECT_DEATH(bare->addNeighbor(&object, 1.0f, vec({1.0f, 0.0f})), "neighbor collection alg is nullptr");
    EXPECT_DEATH(bare->addNeighbor(&object, vec({1.0f}), vec({1.0f, 0.0f}), 1.0f), "neighbor collection alg is nullptr");
    EXPECT_DEATH(SpaceProxyObject(), "illegal constuctor");
}

}

// ---------------------------------------------------------------- soundness under random use

namespace
{

struct SoakCase
{
    const char* name;
    // A function and not an algorithm, because each space takes its algorithm over and the soak
    // test creates many spaces in one run.
    std::function<SpaceAlg*()> make;
    // the algorithm rebuilds the lists it searches (all but the permanent neighbours)
    bool searches;
};

// GoogleTest finds this by its name and argument type and prints the case name in its messages,
// instead of the raw bytes of the struct.
void PrintTo(const SoakCase& pCase, std::ostream* pStream)
{
    *pStream << pCase.name;
}

class SpaceSoak : public ::testing::TestWithParam<SoakCase>
{
protected:
    // every relation of every living object points at a living object; the searched lists of a
    // searching space just updated are sorted, within radius and count
    void check(const Space* pUpdated)
    {
        // The addresses of the living objects. Neighbours are looked up here by pointer value,
        // which does not read the object behind the pointer.
        std::set<const SpaceObject*> living;
        for (auto& object : mObjects) living.insert(object.get());
        for (auto& object : mObjects)
        {
            for (unsigned int g = 0; g < object->neighbors()->neighborGroupCount(); ++g)
            {
                NeighborGroup* group = object->neighborGroup(g);
                for (unsigned int k = 0; k < group->neighborCount(); ++k)
                {
                    // Has to come before the call of dim below: the assertion leaves check when
                    // the neighbour is gone, so a destroyed object is not read.
                    ASSERT_TRUE(living.count(group->neighbor(k)) == 1) << "a relation points at a gone object";
                    ASSERT_EQ(group->neighbor(k)->dim(), 2u);
                }
                // The rules for lists hold just after an update of the same space. In other spaces
                // members may have moved or changed policy since their last search, and in a
                // permanent space the lists belong to the host.
                if (group->space() != pUpdated || !GetParam().searches || !group->canHaveNeighbors()) continue;
                // Must come before the box test: comparisons with NaN are false, so a member at
                // NaN would pass there as being inside.
                const float* position = object->position().values();
                if (!std::isfinite(position[0]) || !std::isfinite(position[1])) continue;
                // a member outside a fixed box is not searched and keeps its relations
                Space* space = group->space();
                // The comparisons are strict, in line with the rule that a position on a face
                // counts as inside.
                if (space->spaceAlg()->fixedSize() && (position[0] < space->minPos()[0] || position[0] > space->maxPos()[0] || position[1] < space->minPos()[1] || position[1] > space->maxPos()[1])) continue;
                // A negative limit means no limit. It also has to be kept from the cast to
                // unsigned.
                if (group->maxNeighborCount() >= 0)
                {
                    ASSERT_LE(group->neighborCount(), unsigned(group->maxNeighborCount()));
                }
                for (unsigned int k = 0; k < group->neighborCount(); ++k)
                {
                    if (group->neighborRadius() >= 0.0f)
                    {
                        ASSERT_LE(group->distance(k), group->neighborRadius());
                    }
                    // Neighbours are ordered from near to far. Equal distances are allowed, as two
                    // neighbours may be equally far away.
                    if (k > 0)
                    {
                        ASSERT_LE(group->distance(k - 1), group->distance(k));
                    }
                }
            }
        }
    }

    // Members are destroyed in reverse order of declaration, so when a test stops early the
    // objects go before the spaces. The normal end of a round clears the spaces first, and both
    // orders have to work.
    std::vector<std::unique_ptr<Space>> mSpaces;
    std::vector<std::unique_ptr<SpaceObject>> mObjects;
};

}

// Spaces, members, copies, destroyed members, changed policies, moves to ordinary and
// non-finite places, host relations to members and non-members, and updates, in random order.
TEST_P(SpaceSoak, NoRelationOutlivesItsNeighbourAndListsKeepTheirRules)
{
    // Finite, but its square does not fit into a float: 1e60 against a maximum of about 3.4e38.
    // Squared distances to such a member can become infinite although its position is valid.
    const float far = 1e30f;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), far, -far};
    // Fixed seeds make a failure repeatable, and the trace names the seed. The order in which
    // constructor arguments are evaluated is left to the compiler, so another compiler may play
    // other steps for the same seed.
    for (unsigned int seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives an index from 0 to pCount - 1. pCount must not be 0, since 0 - 1 wraps to the
        // largest size; the branches below therefore make a space or an object first when there is
        // none.
        auto pick = [&](std::size_t pCount) { return std::uniform_int_distribution<std::size_t>(0, pCount - 1)(random); };
        // Reaches one unit past the fixed box from 0 to 10 on both sides, so about one coordinate
        // in six lies outside.
        std::uniform_real_distribution<float> place(-1.0f, 11.0f);
        // One time in eight there is no policy. Otherwise the radius and the count may be -1 for
        // no limit, and a count of 0 allows no neighbours at all.
        auto policy = [&]() -> NeighborGroupAlg* {
            const int counts[] = {-1, 0, 1, 2, 4};
            const float radii[] = {-1.0f, 1.5f, 3.0f};
            if (pick(8) == 0) return nullptr;
            return new NeighborGroupAlg(radii[pick(3)], counts[pick(5)], pick(2) == 0);
        };
        // The number keeps rising even when spaces are removed, so no two spaces of a round share
        // a name. Objects look up their groups by that name.
        unsigned int spaceNumber = 0;
        for (int step = 0; step < 400; ++step)
        {
            // Twelve equally likely values: 0 creates or destroys a space, 1 creates an object, 2
            // to 9 are the cases below, and 10 and 11 fall to the default, an update.
            const std::size_t what = pick(12);
            const Space* updated = nullptr;
            if (mSpaces.empty() || what == 0)
            {
                // Up to three spaces are kept. When there are three, one is destroyed instead,
                // whatever members and relations it has at that moment.
                if (mSpaces.size() < 3) mSpaces.emplace_back(new Space(QString("s%1").arg(spaceNumber++), GetParam().make()));
                else mSpaces.erase(mSpaces.begin() + pick(mSpaces.size()));
            }
            else if (mObjects.empty() || what == 1)
            {
                mObjects.emplace_back(new SpaceObject(vec({place(random), place(random)})));
            }
            else
            {
                Space& space = *mSpaces[pick(mSpaces.size())];
                const std::size_t index = pick(mObjects.size());
                SpaceObject* object = mObjects[index].get();
                SpaceObject* other = mObjects[pick(mObjects.size())].get();
                const bool member = space.checkObject(object);
                switch (what)
                {
                case 2:
                case 3:
                    // Turns the membership round: an outsider joins, visible three times out of
                    // four, and a member leaves.
                    if (!member) space.addObject(object, pick(4) != 0, policy());
                    else space.removeObject(object);
                    break;
                case 4:
                {
                    // often the neighbour of the last relation of all, so that relations to
                    // the object that goes are about
                    std::size_t gone = index;
                    SpaceObject* neighbor = nullptr;
                    // Runs through all the lists and ends with the last neighbour of the last list
                    // that is not empty, or null if there are no relations.
                    for (auto& holder : mObjects)
                    {
                        for (unsigned int g = 0; g < holder->neighbors()->neighborGroupCount(); ++g)
                        {
                            NeighborGroup* group = holder->neighborGroup(g);
                            if (group->neighborCount() > 0) neighbor = group->neighbor(group->neighborCount() - 1);
                        }
                    }
                    // Goes on with a chance of three in four at each step, so the search may end
                    // before it reaches the neighbour. In that case, or without a neighbour, the
                    // object picked at first is destroyed.
                    for (std::size_t i = 0; i < mObjects.size() && pick(4) != 0; ++i)
                    {
                        if (mObjects[i].get() == neighbor) gone = i;
                    }
                    mObjects.erase(mObjects.begin() + gone);
                    break;
                }
                case 5:
                    // A copy is made of whatever memberships and relations the original has at
                    // this point. object points at the object itself and not into the vector, so
                    // it stays good when the vector grows.
                    mObjects.emplace_back(new SpaceObject(*object));
                    break;
                case 6:
                    // An outsider is skipped because setObject refuses objects that are not
                    // stored. The new policy may be null, which takes the member out of the
                    // search.
                    if (member) space.setObject(object, pick(4) != 0, policy());
                    break;
                case 7:
                    // One move in three puts the first coordinate at NaN, at an infinity or at
                    // plus or minus 1e30, while the second stays ordinary.
                    if (pick(3) == 0) object->setPosition(vec({specials[pick(5)], place(random)}));
                    else object->setPosition(vec({place(random), place(random)}));
                    break;
                case 8:
                case 9:
                    // to a member (8) or to an object that is none (9), in a space the object belongs to
                    if (what == 9)
                    {
                        // The number of tries is bounded because every object may be a member, and
                        // then no outsider can be found. The last pick is used in that case.
                        for (std::size_t tries = 0; tries < mObjects.size() && space.checkObject(other); ++tries) other = mObjects[pick(mObjects.size())].get();
                    }
                    // The order of the conditions matters: for an outsider space.object gives
                    // null, so membership is tested before the result is used. Relations of an
                    // object to itself are left out.
                    if (member && other != object && space.object(object)->canHaveNeighbors())
                    {
                        const unsigned int before = object->neighborCount(space.name());
                        object->addNeighbor(space.name(), other);
                        const int maxCount = object->maxNeighborCount(space.name());
                        if (maxCount >= 0)
                        {
                            // Allows for a list that is already longer than its limit, which then
                            // must not grow. With 4 before and a limit of 2, 4 are allowed; with 1
                            // before and a limit of 2, 2 are allowed.
                            ASSERT_LE(object->neighborCount(space.name()), std::max(before, unsigned(maxCount)));
                        }
                    }
                    break;
                default:
                    space.update();
                    updated = &space;
                    break;
                }
            }
            // Run after each step and not just after updates, so a relation to a gone object is
            // caught at the step that left it behind.
            check(updated);
            // An ASSERT inside check leaves only check. Without this line the run would go on and
            // might use a destroyed object.
            if (HasFatalFailure()) return;
        }
        // The spaces go while their members are alive, and the next seed starts with nothing.
        mSpaces.clear();
        mObjects.clear();
    }
}

// Runs the soak once per entry: four algorithms, each with a fixed box from 0 to 10 and as a
// growing space. The last argument turns the case name into part of the test name, so names have
// to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryAlgorithm, SpaceSoak,
                         ::testing::Values(SoakCase{"ntree", [] { return new NTreeAlg(vec({0, 0}), vec({10, 10})); }, true},
                                           SoakCase{"ntreeGrowing", [] { return new NTreeAlg(2u); }, true},
                                           SoakCase{"kdtree", [] { return new KDTreeAlg(vec({0, 0}), vec({10, 10})); }, true},
                                           SoakCase{"kdtreeGrowing", [] { return new KDTreeAlg(2u); }, true},
                                           SoakCase{"ann", [] { return new ANNAlg(vec({0, 0}), vec({10, 10})); }, true},
                                           SoakCase{"annGrowing", [] { return new ANNAlg(2u); }, true},
                                           SoakCase{"permanent", [] { return new PermanentNeighborsAlg(vec({0, 0}), vec({10, 10})); }, false},
                                           SoakCase{"permanentGrowing", [] { return new PermanentNeighborsAlg(2u); }, false}),
                         [](const ::testing::TestParamInfo<SoakCase>& pInfo) { return std::string(pInfo.param.name); });

// Positions that are not finite keep a member out of every search structure: it is nobody's
// neighbour, has none itself (except the host's, in a permanent-neighbours space), and a growing
// space does not widen for it. A member far out (1e30) is still searched.
TEST(SpaceNonFinite, MembersWithoutAFinitePlaceTakeNoPartInTheSearch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<SpaceAlg*()> make;
        bool keepsHostRelations;
        // b, and the far one where the box holds it
        unsigned int neighboursOfA;
    };
    // The far member at 1e30 decides the counts. A growing box takes it in, so a finds b and far.
    // The fixed box from -1 to 3 leaves it out, so a finds just b. The permanent algorithm does
    // not search, and a was given no relations by hand, which leaves 0.
    const Case cases[] = {
        {"ntree", [] { return new NTreeAlg(2u); }, false, 2},
        {"kdtree", [] { return new KDTreeAlg(2u); }, false, 2},
        {"ann", [] { return new ANNAlg(2u); }, false, 2},
        {"ntreeFixed", [] { return new NTreeAlg(vec({-1, -1}), vec({3, 3})); }, false, 1},
        {"permanent", [] { return new PermanentNeighborsAlg(2u); }, true, 0},
    };
    for (const Case& c : cases)
    {
        // NaN and infinity are tried on either axis and on both, so a check of one coordinate
        // alone would not be enough.
        for (const Vector<float>& odd : {vec({nan, 1}), vec({1, inf}), vec({-inf, nan})})
        {
            SCOPED_TRACE(std::string(c.name) + " " + odd.info().toStdString());
            SpaceObject a(vec({0, 0}));
            SpaceObject b(vec({1, 0}));
            SpaceObject far(vec({1e30f, 0}));
            SpaceObject strange(vec({0, 1}));
            Space space("s", c.make());
            for (SpaceObject* object : {&a, &b, &far, &strange}) space.addObject(object, true, new NeighborGroupAlg(-1.0f, -1, false));
            // A relation made by hand before the first update. The searching algorithms drop it
            // when they rebuild the lists, while the permanent one keeps it, which gives the 0 and
            // 1 expected below.
            ASSERT_TRUE(strange.addNeighbor("s", &a));
            // The first update still has strange at an ordinary place, so the box has its final
            // size before it is noted, and strange has already been part of the search structure
            // that it must now leave.
            space.update();
            const Vector<float> minPos = space.minPos();
            const Vector<float> maxPos = space.maxPos();
            strange.setPosition(odd);
            // Several rounds, so that leftovers of an earlier structure or a box that creeps
            // outwards would have time to show.
            for (int round = 0; round < 3; ++round) space.update();
            EXPECT_EQ(space.minPos(), minPos);
            EXPECT_EQ(space.maxPos(), maxPos);
            EXPECT_EQ(strange.neighborCount("s"), c.keepsHostRelations ? 1u : 0u);
            for (SpaceObject* object : {&a, &b, &far})
            {
                for (unsigned int k = 0; k < object->neighborCount("s"); ++k) EXPECT_NE(object->neighbor("s", k), &strange);
            }
            EXPECT_EQ(a.neighborCount("s"), c.neighboursOfA);
        }
    }
}

// Relations the host makes to objects that are no members of the space go when those objects
// are destroyed, in every kind of space, also before any update.
TEST(SpaceMembership, HostRelationsToNonMembersLeaveWithThem)
{
    const std::function<SpaceAlg*()> makers[] = {
        [] { return new NTreeAlg(2u); }, [] { return new KDTreeAlg(2u); }, [] { return new ANNAlg(2u); }, [] { return new PermanentNeighborsAlg(2u); }};
    for (const auto& make : makers)
    {
        SpaceObject a(vec({0, 0}));
        Space space("s", make());
        space.addObject(&a, true, new NeighborGroupAlg(-1.0f, -1, false));
        // Neither of the two joins the space, so their destructors cannot rely on a membership to
        // find the relations that point at them.
        auto outsider = std::make_unique<SpaceObject>(vec({1, 0}));
        auto another = std::make_unique<SpaceObject>(vec({2, 0}));
        ASSERT_TRUE(a.addNeighbor("s", outsider.get()));
        ASSERT_TRUE(a.addNeighbor("s", another.get(), 2.0f, vec({2, 0})));
        // A second relation to the same outsider, put straight into the list. Both have to go with
        // it, which leaves exactly one relation, the one to another.
        a.neighborGroup("s")->neighborRelations().append(new SpaceNeighborRelation(&a, outsider.get()));
        outsider.reset();
        ASSERT_EQ(a.neighborCount("s"), 1u);
        EXPECT_EQ(a.neighbor("s", 0), another.get());
        // A searching algorithm drops the relation to another here, as it is no member, while the
        // permanent one keeps it until another is destroyed. Nothing is checked in between because
        // the two differ; at the end both have none.
        space.update();
        another.reset();
        space.update();
        EXPECT_EQ(a.neighborCount("s"), 0u);
    }
}

TEST(SpaceMembership, RemovingAMemberMissingFromAnEditedListIsRefused)
{
    SpaceObject a(vec({0, 0}));
    SpaceObject b(vec({1, 0}));
    Space space("s", new SpaceAlg(2u));
    space.addObject(&a, true, nullptr);
    space.addObject(&b, true, nullptr);
    // objects gives access to the space's own list, so this takes the proxy of a out of it while a
    // still counts as a member.
    SpaceProxyObject* proxy = space.objects().takeFirst();
    // The removal fails as a whole: the membership is still there afterwards, so the object is not
    // left half removed.
    EXPECT_THROW(space.removeObject(&a), SpaceException);
    EXPECT_TRUE(space.checkObject(&a));
    // put back, the member leaves as usual
    space.objects().append(proxy);
    space.removeObject(&a);
    EXPECT_FALSE(space.checkObject(&a));
    ASSERT_EQ(space.objects().size(), 1);
    EXPECT_EQ(space.objects()[0]->spaceObject(), &b);

    // a member whose proxy is lost still leaves when it is destroyed, and when the space goes
    // (the space deletes the lost proxies with the memberships)
    auto c = std::make_unique<SpaceObject>(vec({2, 0}));
    space.addObject(c.get(), true, nullptr);
    // The last entry belongs to c, as it was added last. Unlike the removal above, destruction
    // cannot be refused, so the membership has to end without the proxy in the list.
    space.objects().takeLast();
    c.reset();
    EXPECT_EQ(space.objects().size(), 1);
    // Declared outside the block so that it outlives the inner space and can show that its group
    // is gone.
    SpaceObject d(vec({3, 0}));
    {
        Space inner("inner", new SpaceAlg(2u));
        inner.addObject(&d, true, nullptr);
        inner.objects().takeLast();
    }
    EXPECT_FALSE(d.checkNeighborGroup("inner"));
}
