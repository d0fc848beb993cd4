#ifndef ZOR_SPACE_NEIGHBORS_H
#define ZOR_SPACE_NEIGHBORS_H

#include <QString>
#include <QVector>

#include "zor_data_indexhash.h"
#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceObject;
class NeighborGroup;
class SpaceNeighborRelation;

// An object's registry of its neighbour groups, one per space, keyed by the space's name in the
// order the object joined. Owned by the object; the groups belong to their spaces. Deleting the
// registry takes its object out of every space.
class ZOR_SPACE_EXPORT Neighbors
{
public:
    Neighbors(SpaceObject* pSpaceObject);
    Neighbors();
    // its destructor takes the owner out of every space, so it is never copied
    Neighbors(const Neighbors&) = delete;
    Neighbors& operator=(const Neighbors&) = delete;
    virtual ~Neighbors();

    unsigned int neighborGroupCount() const;
    // by-name operations below write "space <name> not found" and let the container's
    // zor::base::Exception (ERR_NAME_UNKNOWN) through for a name not registered
    NeighborGroup* neighborGroup(const QString& pSpaceName);
    // assertion for a position not below neighborGroupCount()
    NeighborGroup* neighborGroup(unsigned int pIndex);
    bool checkNeighborGroup(const QString& pSpaceName) const;
    // -1 for a name not registered, after writing the container's error
    int neighborGroupIndex(const QString& pSpaceName);

    void removeNeighbors(const QString& pSpaceName);
    void removeNeighbors();
    bool addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject);
    bool addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection);
    bool full(const QString& pSpaceName) const;
    QVector<SpaceNeighborRelation*>& neighborRelations(const QString& pSpaceName);
    SpaceNeighborRelation* neighborRelation(const QString& pSpaceName, unsigned int pIndex);
    SpaceObject* neighbor(const QString& pSpaceName, unsigned int pIndex);
    float distance(const QString& pSpaceName, unsigned int pIndex) const;
    const zor::math::Vector<float>& direction(const QString& pSpaceName, unsigned int pIndex) const;
    unsigned int neighborCount(const QString& pSpaceName) const;
    int maxNeighborCount(const QString& pSpaceName) const;
    float neighborRadius(const QString& pSpaceName) const;
    bool replaceNeighborMode(const QString& pSpaceName) const;
    bool canHaveNeighbors(const QString& pSpaceName) const;
    bool visible(const QString& pSpaceName) const;
    void setVisible(const QString& pSpaceName, bool pVisible);
    void setVisible(bool pVisible);

    // called by the space only
    void addNeighborGroup(NeighborGroup* pNeighborGroup);
    void removeNeighborGroup(NeighborGroup* pNeighborGroup);

    virtual QString info(int pDepth) const;

protected:
    NeighborGroup* group(const QString& pSpaceName) const;

    SpaceObject* mSpaceObject;
    zor::data::IndexHash<QString, NeighborGroup> mNeighborGroups;
};

}
}

#endif
