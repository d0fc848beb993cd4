#ifndef ZOR_SPACE_NTREE_NODE_H
#define ZOR_SPACE_NTREE_NODE_H

#include <ostream>
#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceProxyObject;
class SpaceObject;

// One node of an n-tree: a box split into 2^dim children at its centre. A plain record that
// NTreeVisitor reads and writes. Owns its children array but not the children (the tree's
// visitor releases them) and none of the proxies it lists.
class ZOR_SPACE_EXPORT NTreeNode
{
public:
    NTreeNode(unsigned int pDim);
    // dimension 1
    NTreeNode();
    // frees the children array, never the children
    ~NTreeNode();
    NTreeNode(const NTreeNode&) = delete;
    NTreeNode& operator=(const NTreeNode&) = delete;

    // forgets parent, children, objects and visit mark; level and box stay
    void clear();

    unsigned int dim() const { return mMinPos.dim(); }
    unsigned int level() const { return mLevel; }
    unsigned int childrenCount() const { return mChildrenCount; }
    unsigned int objectCount() const { return mObjects.size(); }
    bool isLeaf() const { return mChildren[0] == nullptr; }

    QString info() const;

    NTreeNode* mParent;
    NTreeNode** mChildren;
    unsigned int mChildrenCount;
    QVector<SpaceProxyObject*> mObjects;
    SpaceProxyObject* mVisitMark;
    unsigned int mLevel;
    zor::math::Vector<float> mMinPos;
    zor::math::Vector<float> mMaxPos;
    // Visitor's bookkeeping, filled with mObjects at every structure update:
    // the objects lying on the node's box boundary, which may also be held by a neighbouring
    // leaf (0 lets a search skip its once-only test in this node)
    unsigned int mBorderObjectCount;
    // the objects' positions, dim() floats each in the order of mObjects, so that a search
    // screens a leaf's candidates from one block of memory
    std::vector<float> mPositions;
    // the objects behind the proxies, in the same order, so that a search hands a neighbour to
    // the policy without reading its proxy
    std::vector<SpaceObject*> mSpaceObjects;
};

ZOR_SPACE_EXPORT std::ostream& operator<<(std::ostream& pOstream, const NTreeNode& pNode);

}
}

#endif
