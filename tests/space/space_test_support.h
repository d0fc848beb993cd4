/*
 * Gives space tests a fixture that owns one space and its members, and a policy that records
 * candidates. A test creates the space with its algorithm first, then adds members, updates, and
 * reads neighbours and distances back through the group each object holds under the space's name.
 */
#ifndef SPACE_TEST_SUPPORT_H
#define SPACE_TEST_SUPPORT_H

// Helpers shared by the space library's tests.
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_test_vectors.h"

// A plain policy that logs every candidate offered to it without a distance.
class RecordingAlg : public zor::space::NeighborGroupAlg
{
public:
    RecordingAlg(float pRadius, int pMaxCount, bool pReplace)
        : NeighborGroupAlg(pRadius, pMaxCount, pReplace)
    {}
    using NeighborGroupAlg::createNeighbor;
    bool createNeighbor(zor::space::SpaceObject* pObject, zor::space::SpaceObject* pNeighbor) override
    {
        // Logged before the base decides, so a candidate that the base turns down still appears in
        // the list.
        mOffers.push_back(pNeighbor);
        return NeighborGroupAlg::createNeighbor(pObject, pNeighbor);
    }
    std::vector<zor::space::SpaceObject*> mOffers;
};

// One named space searched by the algorithm a test hands it, with the members it owns; the space
// goes before its members.
class SearchedSpaceTest : public ::testing::Test
{
protected:
    explicit SearchedSpaceTest(const QString& pName)
        : mName(pName)
    {}
    // The new space is built before reset destroys the previous one; members already in mObjects
    // are not moved over to it.
    void makeSpace(zor::space::SpaceAlg* pAlg) { mSpace.reset(new zor::space::Space(mName, pAlg)); }
    zor::space::SpaceObject* add(const zor::math::Vector<float>& pPosition, bool pVisible = true,
                                 zor::space::NeighborGroupAlg* pPolicy = nullptr)
    {
        // makeSpace must have run first, as the next step goes through mSpace. The fixture keeps
        // ownership and callers get a plain pointer.
        mObjects.emplace_back(new zor::space::SpaceObject(pPosition));
        mSpace->addObject(mObjects.back().get(), pVisible, pPolicy);
        return mObjects.back().get();
    }
    zor::space::NeighborGroup* group(zor::space::SpaceObject* pObject) { return pObject->neighborGroup(mName); }
    std::vector<zor::space::SpaceObject*> neighbors(zor::space::SpaceObject* pObject)
    {
        std::vector<zor::space::SpaceObject*> result;
        for (unsigned int i = 0; i < group(pObject)->neighborCount(); ++i) result.push_back(group(pObject)->neighbor(i));
        return result;
    }
    std::vector<float> distances(zor::space::SpaceObject* pObject)
    {
        std::vector<float> result;
        for (unsigned int i = 0; i < group(pObject)->neighborCount(); ++i) result.push_back(group(pObject)->distance(i));
        return result;
    }

    QString mName;
    std::vector<std::unique_ptr<zor::space::SpaceObject>> mObjects;
    std::unique_ptr<zor::space::Space> mSpace;
};

#endif
