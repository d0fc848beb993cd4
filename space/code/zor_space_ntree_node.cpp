/*
 * Stores one box of the tree with its child pointers and parallel lists of objects. The child
 * array is sized once from the dimension and survives clear, so a pooled node can be used again
 * without allocating it anew.
 */
#include "zor_space_ntree_node.h"

#include "zor_space_proxy_object.h"

namespace zor
{
namespace space
{

// One slot per combination of lower and upper halves: dimension 3 gives 1 << 3 = 8.
NTreeNode::NTreeNode(unsigned int pDim)
    : mParent(nullptr)
    , mChildren(nullptr)
    , mChildrenCount(1u << pDim)
    , mVisitMark(nullptr)
    , mLevel(0)
    , mMinPos(pDim)
    , mMaxPos(pDim)
    , mBorderObjectCount(0)
{
    mChildren = new NTreeNode*[mChildrenCount];
    // A null first slot is what marks a leaf.
    for (unsigned int i = 0; i < mChildrenCount; ++i) mChildren[i] = nullptr;
}

NTreeNode::NTreeNode()
    : NTreeNode(1)
{}

NTreeNode::~NTreeNode()
{
    clear();
    delete[] mChildren;
}

void NTreeNode::clear()
{
    mParent = nullptr;
    mVisitMark = nullptr;
    // Only the pointers are dropped, so the children must be released first, as
    // NTreeVisitor::clearTree does.
    for (unsigned int i = 0; i < mChildrenCount; ++i) mChildren[i] = nullptr;
    mObjects.clear();
    mBorderObjectCount = 0;
    mPositions.clear();
    mSpaceObjects.clear();
}

QString NTreeNode::info() const
{
    QString text = QString("NTreeNode:\n    level %1\n").arg(mLevel);
    text += "    minPos ";
    for (unsigned int d = 0; d < mMinPos.dim(); ++d) text += QString("%1 ").arg(static_cast<double>(mMinPos[d]));
    text += "\n";
    text += "    maxPos ";
    for (unsigned int d = 0; d < mMaxPos.dim(); ++d) text += QString("%1 ").arg(static_cast<double>(mMaxPos[d]));
    text += "\n";
    text += QString("    objectCount %1").arg(mObjects.size());
    text += "\n";
    for (const SpaceProxyObject* object : mObjects) text += object->info(0) + "\n";
    return text;
}

std::ostream& operator<<(std::ostream& pOstream, const NTreeNode& pNode)
{
    pOstream << pNode.info().toStdString();
    return pOstream;
}

}
}
