#include "zor_space_rtree.h"

#include <cstdint>
#include <iostream>
#include <limits>

#include "zor_geom_cuboid.h"
#include "zor_math_exception.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_proxy_object.h"
#include "zor_space_shape.h"

namespace zor
{
namespace space
{

// compiled once here; the header's extern declaration keeps other files from instantiating it
template class RTree<SpaceProxyObject*, float, float, 8, 4>;

namespace
{
unsigned int checkedDim(unsigned int pDim)
{
    if (pDim > RTreeAlg::sMaxDim)
        throw SpaceException("ERR_SPACE_DIM", QString("r-tree dimension (%1) exceeds the limit of %2").arg(pDim).arg(RTreeAlg::sMaxDim), __FILE__, "RTreeAlg", __LINE__);
    return pDim;
}

// A shape's entry holds its proxy with the lowest bit set (proxies are aligned), so that the
// search tells shapes from other members without reading either. The tree never follows its
// data; only the two functions below read them.
static_assert(alignof(SpaceProxyObject) >= 2, "a proxy's lowest address bit is free");

SpaceProxyObject* shapeEntry(SpaceProxyObject* pProxy)
{
    return reinterpret_cast<SpaceProxyObject*>(reinterpret_cast<std::uintptr_t>(pProxy) | std::uintptr_t(1));
}

// the proxy of a shape's entry; null for the entry of any other member
SpaceProxyObject* shapeProxy(SpaceProxyObject* pEntry)
{
    const std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(pEntry);
    return (bits & 1u) != 0 ? reinterpret_cast<SpaceProxyObject*>(bits & ~std::uintptr_t(1)) : nullptr;
}
}

RTreeAlg::RTreeAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
    : SpaceAlg(pMinPos, pMaxPos)
    , mTree(checkedDim(pMinPos.dim()))
    , mClosestPointType(ClosestAABBPoint)
    , mLow(pMinPos.dim())
    , mHigh(pMinPos.dim())
    , mShapeBox(pMinPos.dim())
    , mCuboid(new zor::geom::Cuboid(pMinPos.dim()))
    , mClosest(pMinPos.dim())
    , mDirection(pMinPos.dim())
{}

RTreeAlg::RTreeAlg(unsigned int pDim)
    : SpaceAlg(checkedDim(pDim))
    , mTree(pDim)
    , mClosestPointType(ClosestAABBPoint)
    , mLow(pDim)
    , mHigh(pDim)
    , mShapeBox(pDim)
    , mCuboid(new zor::geom::Cuboid(pDim))
    , mClosest(pDim)
    , mDirection(pDim)
{}

RTreeAlg::RTreeAlg()
    : RTreeAlg(2)
{}

RTreeAlg::~RTreeAlg()
{}

bool RTreeAlg::box(SpaceProxyObject* pProxy, SpaceShape*& pShape, bool pSearching)
{
    const unsigned int dim = this->dim();
    pShape = dynamic_cast<SpaceShape*>(pProxy->spaceObject());
    if (pShape != nullptr)
    {
        const zor::math::Rectangle<float> world = pShape->AABB();
        std::copy(world.minPos().values(), world.minPos().values() + dim, mLow.begin());
        std::copy(world.maxPos().values(), world.maxPos().values() + dim, mHigh.begin());
    }
    else
    {
        // without a policy there is no radius (only members that are not searched come here
        // without one)
        if (pProxy->neighborGroup()->neighborGroupAlg() == nullptr) return false;
        const float radius = pProxy->neighborRadius();
        const float* position = pProxy->position().values();
        if (radius >= 0.0f)
        {
            for (unsigned int d = 0; d < dim; ++d)
            {
                mLow[d] = position[d] - radius;
                mHigh[d] = position[d] + radius;
            }
        }
        else if (pSearching)
        {
            // no radius limit: every box is a candidate
            std::fill(mLow.begin(), mLow.end(), -std::numeric_limits<float>::infinity());
            std::fill(mHigh.begin(), mHigh.end(), std::numeric_limits<float>::infinity());
        }
        else
        {
            return false;
        }
    }
    // a NaN would spread into the covers above it and hide other entries from searches
    for (unsigned int d = 0; d < dim; ++d)
    {
        if (!(mLow[d] <= mHigh[d])) return false;
    }
    return true;
}

void RTreeAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    mTree.RemoveAll();
    try
    {
        for (SpaceProxyObject* proxy : pObjects)
        {
            if (!proxy->visible()) continue;
            SpaceShape* shape = nullptr;
            if (!box(proxy, shape, false)) continue;
            mTree.Insert(mLow.data(), mHigh.data(), shape != nullptr ? shapeEntry(proxy) : proxy);
        }
    }
    catch (const zor::math::MathException& exception)
    {
        std::cout << exception << "\n";
        throw SpaceException(exception);
    }
}

void RTreeAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    const unsigned int dim = this->dim();
    zor::geom::CuboidTools* cuboidTools = zor::geom::CuboidTools::get();
    try
    {
        for (SpaceProxyObject* proxy : pObjects)
        {
            if (!proxy->canHaveNeighbors()) continue;
            proxy->removeNeighbors();
            SpaceShape* self = nullptr;
            if (!box(proxy, self, true)) continue;
            const zor::math::Vector<float>& position = proxy->position();
            auto offer = [&](SpaceProxyObject* pEntry, const float* pLow, const float* pHigh) {
                SpaceProxyObject* neighbor = shapeProxy(pEntry);
                if (neighbor == nullptr || neighbor == proxy) return;
                // a shape's dynamic type was looked at when its entry was made, in this update
                SpaceShape* shape = static_cast<SpaceShape*>(neighbor->spaceObject());
                switch (mClosestPointType)
                {
                case ClosestAABBPoint:
                    // the box stored for the shape is its world box of this update
                    std::copy(pLow, pLow + dim, mShapeBox.minPos().values());
                    std::copy(pHigh, pHigh + dim, mShapeBox.maxPos().values());
                    mCuboid->set(mShapeBox);
                    cuboidTools->closestPoint(position, mClosest, *mCuboid);
                    break;
                case ClosestShapePoint:
                    shape->closestPoint(position, mClosest);
                    break;
                default:
                    return;
                }
                const float* closest = mClosest.values();
                const float* from = position.values();
                float* direction = mDirection.values();
                for (unsigned int d = 0; d < dim; ++d) direction[d] = closest[d] - from[d];
                proxy->addNeighbor(shape, mDirection.length(), mDirection);
            };
            mTree.Visit(mLow.data(), mHigh.data(), offer);
        }
    }
    catch (const zor::math::MathException& exception)
    {
        std::cout << exception << "\n";
        throw SpaceException(exception);
    }
}

QString RTreeAlg::info() const
{
    return "RTreeAlg\n" + SpaceAlg::info();
}

}
}
