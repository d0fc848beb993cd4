/*
 * Ties the update steps of a space to an n-tree: updateStructure sorts the proxies into nodes,
 * then updateNeighbors searches those nodes. Without a root the search does nothing, so the
 * structure update has to come first.
 */
#include "zor_space_ntree_alg.h"

namespace zor
{
namespace space
{

NTreeAlg::NTreeAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
    : SpaceAlg(pMinPos, pMaxPos)
    , mTree(pMinPos, pMaxPos)
    , mVisitor(pMinPos.dim())
{}

// The dimension is checked while the base is initialized, before the tree's vectors are sized by
// it.
NTreeAlg::NTreeAlg(unsigned int pDim)
    : SpaceAlg(NTree::checkedDim(pDim, "NTreeAlg"))
    , mTree(zor::math::Vector<float>(pDim), zor::math::Vector<float>(pDim))
    , mVisitor(pDim)
{}

NTreeAlg::NTreeAlg()
    : NTreeAlg(2)
{}

NTreeAlg::~NTreeAlg()
{
    // the tree's own destructor leaves the nodes alone
    mVisitor.clearTree(mTree);
}

void NTreeAlg::resize(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
{
    SpaceAlg::resize(pMinPos, pMaxPos);
    mTree.resize(mMinPos, mMaxPos);
    // The old nodes have boxes halved from the previous corners; without a root, the next
    // updateStructure builds afresh.
    mVisitor.clearTree(mTree);
}

void NTreeAlg::updateStructure(QVector<SpaceProxyObject*>& pObjects)
{
    mVisitor.updateTree(mTree, pObjects);
}

void NTreeAlg::updateNeighbors(QVector<SpaceProxyObject*>& pObjects)
{
    mVisitor.calcNeighbors(mTree, pObjects);
}

QString NTreeAlg::info() const
{
    return "NTreeAlg\n" + SpaceAlg::info();
}

}
}
