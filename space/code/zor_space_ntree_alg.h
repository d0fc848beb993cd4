#ifndef ZOR_SPACE_NTREE_ALG_H
#define ZOR_SPACE_NTREE_ALG_H

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_alg.h"
#include "zor_space_export.h"
#include "zor_space_ntree.h"
#include "zor_space_ntree_visitor.h"

namespace zor
{
namespace space
{

// Neighbour search of a space through an n-tree of its visible members, kept over the
// algorithm's box and updated in place from update to update. Owns its tree (and all of its
// nodes) and its visitor; the proxies belong to the space. A member whose position is not
// finite is neither in the tree nor searched (the space leaves it out).
class ZOR_SPACE_EXPORT NTreeAlg : public SpaceAlg
{
public:
    // fixed-size box
    // The constructors throw SpaceException "ERR_SPACE_DIM" for a dimension above 16 (a node
    // has 2^dim children).
    NTreeAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // growing box at the origin of this dimension
    NTreeAlg(unsigned int pDim);
    // growing, dimension 2
    NTreeAlg();
    virtual ~NTreeAlg();
    NTreeAlg(const NTreeAlg&) = delete;
    NTreeAlg& operator=(const NTreeAlg&) = delete;

    // throws SpaceException (from SpaceAlg::resize; the tree is then left as it was)
    virtual void resize(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos) override;
    // throws SpaceException (declared; raises none)
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects) override;
    // throws SpaceException (declared; raises none)
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;

    QString info() const;

protected:
    NTree mTree;
    NTreeVisitor mVisitor;
};

}
}

#endif
