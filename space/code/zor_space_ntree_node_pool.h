#ifndef ZOR_SPACE_NTREE_NODE_POOL_H
#define ZOR_SPACE_NTREE_NODE_POOL_H

#include <QString>
#include <QVector>

#include "zor_space_export.h"

namespace zor
{
namespace space
{

class NTreeNode;

// Free list of n-tree nodes of one dimension, so that trees that grow and shrink do not
// allocate and free nodes one by one. Owns the nodes in its free list only; a node handed out
// belongs to whoever retrieved it until it is released again.
class ZOR_SPACE_EXPORT NTreeNodePool
{
public:
    // dimension, nodes made up front, nodes added whenever the list runs dry
    NTreeNodePool(unsigned int pDim, unsigned int pStartPoolSize, unsigned int pPoolSizeIncrement);
    NTreeNodePool(unsigned int pDim);
    // dimension 0, increment 0, no nodes
    NTreeNodePool();
    virtual ~NTreeNodePool();
    NTreeNodePool(const NTreeNodePool&) = delete;
    NTreeNodePool& operator=(const NTreeNodePool&) = delete;

    // the first free node; an empty list first grows by the increment (by one node when the
    // increment is 0, so that a node is always handed out)
    NTreeNode* retrieve();
    // appends a node that was cleared by its tree
    void release(NTreeNode* pNode);

    unsigned int dim() const { return mDim; }
    unsigned int poolSize() const { return mFreeNodes.size(); }
    unsigned int poolSizeIncrement() const { return mPoolSizeIncrement; }

    QString info() const;

    static unsigned int sStartPoolSize;
    static unsigned int sPoolSizeIncrement;

protected:
    void grow(unsigned int pCount);

    unsigned int mDim;
    unsigned int mPoolSizeIncrement;
    QVector<NTreeNode*> mFreeNodes;
};

}
}

#endif
