#ifndef ZOR_SPACE_NTREE_H
#define ZOR_SPACE_NTREE_H

#include <QString>

#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class NTreeNode;

// Box, subdivision limits and root of one n-tree. A plain record that NTreeVisitor builds,
// updates, searches and clears; the nodes belong to the tree but are released only through
// NTreeVisitor::clearTree, never by the tree's destructor.
class ZOR_SPACE_EXPORT NTree
{
public:
    // throws SpaceException "ERR_SPACE_DIM" for a dimension above sMaxDim
    NTree(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // a box of dimension 1 at the origin
    NTree();
    ~NTree();
    NTree(const NTree&) = delete;
    NTree& operator=(const NTree&) = delete;

    // copies the corners, which keep their dimensions; the nodes are not touched
    void resize(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);

    NTreeNode* rootNode() { return mRootNode; }
    const NTreeNode* rootNode() const { return mRootNode; }

    QString info() const;

    // A node has 2^dim children: beyond this, memory per node is out of all proportion.
    static const unsigned int sMaxDim = 16;
    // the dimension, or SpaceException "ERR_SPACE_DIM" naming the limit when it is above it
    static unsigned int checkedDim(unsigned int pDim, const char* pFunction);

    // a node at this level or deeper is not subdivided; all ones: no depth limit
    unsigned int mMaxDepth;
    // a node holding at most this many objects is not subdivided; all ones: no limit
    unsigned int mMaxObjectCount;
    zor::math::Vector<float> mMinPos;
    zor::math::Vector<float> mMaxPos;
    NTreeNode* mRootNode;
};

}
}

#endif
