/*
 * Holds the box of a space, decides which part a member plays in an update, and refreshes
 * relations that the host made. role() first asks outOfSearch(), then tests a fixed box, and only
 * then reads the member's own flags. The base updateMembers() declines the one-walk update, which
 * leaves the work to updateStructure() and updateNeighbors(), both empty in the base.
 * PermanentNeighborsAlg fills in only updateNeighbors(). The two corners and the fixed-size flag
 * set at construction steer all of this.
 */
#include "zor_space_alg.h"

#include <cassert>
#include <cmath>

#include "zor_space_neighbor_group.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;
using zor::math::Vector;

SpaceAlg::SpaceAlg(const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
    : mFixedSize(true)
    , mMinPos(pMinPos)
    , mMaxPos(pMaxPos)
{}

SpaceAlg::SpaceAlg(unsigned int pDim)
    : mFixedSize(false)
    , mMinPos(pDim)
    , mMaxPos(pDim)
{}

SpaceAlg::SpaceAlg()
    : mFixedSize(false)
    , mMinPos()
    , mMaxPos()
{}

SpaceAlg::~SpaceAlg()
{}

void SpaceAlg::resize(const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
{
    // Every test comes before the first assignment, so a throw leaves both corners as they were.
    if (mFixedSize) throw SpaceException("ERR_SPACE_SIZE", "space size is fixed and cannot be resized", __FILE__, "resize", __LINE__);
    if (pMinPos.dim() != mMinPos.dim())
        throw SpaceException("ERR_SPACE_DIM", QString("dimension of min pos (%1) doesn't match space dimension (%2)").arg(pMinPos.dim()).arg(mMinPos.dim()), __FILE__, "resize", __LINE__);
    if (pMaxPos.dim() != mMaxPos.dim())
        throw SpaceException("ERR_SPACE_DIM", QString("dimension of max pos (%1) doesn't match space dimension (%2)").arg(pMaxPos.dim()).arg(mMaxPos.dim()), __FILE__, "resize", __LINE__);
    if (pMinPos > pMaxPos)
        throw SpaceException("ERR_SPACE_SIZE", QString("minimum space position (%1) is larger than maximum space position (%2)").arg(pMinPos.info(), pMaxPos.info()), __FILE__, "resize", __LINE__);

    mMinPos = pMinPos;
    mMaxPos = pMaxPos;
}

void SpaceAlg::updateStructure(QVector<SpaceProxyObject*>&)
{}

void SpaceAlg::updateNeighbors(QVector<SpaceProxyObject*>&)
{}

// The loop reads as many coordinates as the box has axes, so the proxy's position must have at
// least that dimension. One bad axis is enough: (1, NaN, 3) is out.
bool SpaceAlg::outOfSearch(SpaceProxyObject* pProxy, bool pKeepsRelations) const
{
    const float* position = pProxy->position().values();
    const unsigned int dim = mMinPos.dim();
    for (unsigned int d = 0; d < dim; ++d)
    {
        if (std::isfinite(position[d])) continue;
        if (!pKeepsRelations) pProxy->removeNeighbors();
        return true;
    }
    return false;
}

unsigned int SpaceAlg::role(SpaceProxyObject* pProxy, bool pKeepsRelations) const
{
    // Not a pure query: this call may clear the member's relations. A finite member outside a
    // fixed box also gets RoleNone below, but keeps its relations here.
    if (outOfSearch(pProxy, pKeepsRelations)) return RoleNone;
    const float* position = pProxy->position().values();
    const unsigned int dim = mMinPos.dim();
    if (mFixedSize)
    {
        const float* boxMin = mMinPos.values();
        const float* boxMax = mMaxPos.values();
        for (unsigned int d = 0; d < dim; ++d)
        {
            // Both faces belong to the box: on an axis from 0 to 10, a coordinate of 10 stays in
            // and 10.5 is out.
            if (!(position[d] >= boxMin[d] && position[d] <= boxMax[d])) return RoleNone;
        }
    }
    // A visible member that can have neighbours gets 1 | 2 = 3, one with neither gets 0; callers
    // test single bits.
    return (pProxy->visible() ? RoleVisible : RoleNone) | (pProxy->canHaveNeighbors() ? RoleSearched : RoleNone);
}

bool SpaceAlg::updateMembers(QVector<SpaceProxyObject*>&, bool)
{
    return false;
}

QString SpaceAlg::info() const
{
    QString text("minPos [ ");
    for (unsigned int d = 0; d < mMinPos.dim(); ++d) text += QString("%1 ").arg(mMinPos.values()[d]);
    text += " ]\nmaxPos [ ";
    for (unsigned int d = 0; d < mMaxPos.dim(); ++d) text += QString("%1 ").arg(mMaxPos.values()[d]);
    text += " ]\n";
    return text;
}

PermanentNeighborsAlg::PermanentNeighborsAlg(const Vector<float>& pMinPos, const Vector<float>& pMaxPos)
    : SpaceAlg(pMinPos, pMaxPos)
{}

PermanentNeighborsAlg::PermanentNeighborsAlg(unsigned int pDim)
    : SpaceAlg(pDim)
{}

PermanentNeighborsAlg::PermanentNeighborsAlg()
    : SpaceAlg(2)
{}

PermanentNeighborsAlg::~PermanentNeighborsAlg()
{}

void PermanentNeighborsAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    // each relation is measured in place, so nothing is allocated
    [[maybe_unused]] const unsigned int dim = this->dim();
    for (SpaceProxyObject* proxy : pObjects)
    {
        // Positions are not tested for being finite here; the caller has to leave such members out
        // of the list.
        if (proxy->canHaveNeighbors() == false) continue;

        const float* position = proxy->position().values();
        QVector<SpaceNeighborRelation*>& relations = proxy->neighborGroup()->neighborRelations();
        for (SpaceNeighborRelation* relation : relations)
        {
            // Checked only in builds with assertions, which is why dim may go unused otherwise.
            assert(relation->direction().dim() == dim && "wrong dimension of direction");
            relation->refresh(position);
        }
    }
}

// Hides the base method, which is not virtual: a call through a SpaceAlg pointer gives the box
// lines alone.
QString PermanentNeighborsAlg::info() const
{
    return QString("PermanentNeighborsAlg\n") + SpaceAlg::info();
}
