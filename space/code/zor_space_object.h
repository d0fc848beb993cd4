#ifndef ZOR_SPACE_OBJECT_H
#define ZOR_SPACE_OBJECT_H

#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class Neighbors;
class NeighborGroup;
class Space;
class SpaceNeighborRelation;

// Anything with a position in one or more spaces. Owned by the host; owns its registry of
// neighbour groups and leaves every space when destroyed; no relation to it outlives it. The by-name operations forward to the
// registry (see Neighbors for their errors).
class ZOR_SPACE_EXPORT SpaceObject
{
public:
    SpaceObject(const zor::math::Vector<float>& pPosition);
    SpaceObject(unsigned int pDim);
    SpaceObject();
    // a new id; joins every space of the source with a base policy of the same settings
    SpaceObject(SpaceObject& pSpaceObject);
    SpaceObject& operator=(const SpaceObject&) = delete;
    virtual ~SpaceObject();

    virtual void setPosition(const zor::math::Vector<float>& pPosition);
    virtual void changePosition(const zor::math::Vector<float>& pOffset);
    virtual SpaceObject* neighbor(const QString& pSpaceName, unsigned int pIndex);
    virtual QString info(int pDepth) const;

    unsigned int id() const { return mId; }
    unsigned int dim() const { return mDim; }
    zor::math::Vector<float>& position() { return mPosition; }
    const zor::math::Vector<float>& position() const { return mPosition; }
    Neighbors* neighbors() { return mNeighbors; }

    NeighborGroup* neighborGroup(const QString& pSpaceName);
    Space* neighborSpace(const QString& pSpaceName);
    bool checkNeighborGroup(const QString& pSpaceName) const;
    int neighborGroupIndex(const QString& pSpaceName);
    NeighborGroup* neighborGroup(unsigned int pIndex);
    void removeNeighbors(const QString& pSpaceName);
    void removeNeighbors();
    bool addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject);
    bool addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection);
    bool neighborListFull(const QString& pSpaceName) const;
    SpaceNeighborRelation* neighborRelation(const QString& pSpaceName, unsigned int pIndex);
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

    // Every relation that points at this object, in any list of any space (members or not) or
    // kept for reuse; kept by the relations themselves (see SpaceNeighborRelation).
    std::vector<SpaceNeighborRelation*>& incomingRelations() { return mIncomingRelations; }
    // takes every relation that points at this object out of the lists of one space (null: of
    // every space) and deletes it; with null, relations kept elsewhere forget this object
    void removeIncomingRelations(const Space* pSpace);

    static const QString sClassName;
    // id of the next object
    static unsigned int sObjectCount;

protected:
    unsigned int mId;
    unsigned int mDim;
    zor::math::Vector<float> mPosition;
    Neighbors* mNeighbors;
    std::vector<SpaceNeighborRelation*> mIncomingRelations;
};

}
}

#endif
