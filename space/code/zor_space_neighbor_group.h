#ifndef ZOR_SPACE_NEIGHBOR_GROUP_H
#define ZOR_SPACE_NEIGHBOR_GROUP_H

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_neighbor_relation.h"

namespace zor
{
namespace space
{

class Space;
class SpaceObject;
class SpaceProxyObject;
class NeighborGroup;

// The neighbour policy of one membership: accepts or rejects candidates by radius, maximum count
// and replace mode and inserts accepted ones sorted by distance. Owned by its neighbour group;
// keeps the relations it took out of the list for reuse, so steady updates allocate nothing.
class NeighborGroupAlg
{
    // writes the relations it chose on the policy's behalf (see appendRelation)
    friend class NTreeVisitor;

public:
    NeighborGroupAlg(float pNeighborRadius, int pMaxNeighborCount, bool pReplaceNeighborMode);
    NeighborGroupAlg();
    NeighborGroupAlg(NeighborGroupAlg& pNeighborGroupAlg);
    // a policy serves one group: assignment would share its list and spare relations
    NeighborGroupAlg& operator=(const NeighborGroupAlg&) = delete;
    virtual ~NeighborGroupAlg();

    float neighborRadius() const { return mNeighborRadius; }
    int maxNeighborCount() const { return mMaxNeighborCount; }
    bool replaceNeighborMode() const { return mReplaceNeighborMode; }
    void setNeighborRadius(float pNeighborRadius) { mNeighborRadius = pNeighborRadius; }

    // links the policy to its group and sizes the scratch vector to the group's space
    void setNeighborGroup(NeighborGroup* pNeighborGroup);

    virtual bool full() const;
    // measures the candidate itself; nothing is allocated for a rejected one
    virtual bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject);
    virtual bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection);
    virtual bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance);
    virtual void removeNeighbor(SpaceObject* pNeighborObject);
    virtual void removeNeighbor(unsigned int pIndex);
    virtual void removeNeighbors();
    virtual QString info(int pDepth) const;

    // the policy's measure: writes pTo - pFrom into pDirection and returns its squared length,
    // summed in axis order; searches that screen candidates for a plain policy use it too, so
    // both come to the same distance bit for bit
    static float measure(const float* pFrom, const float* pTo, float* pDirection, unsigned int pDim)
    {
        float squaredLength = 0.0f;
        for (unsigned int d = 0; d < pDim; ++d)
        {
            pDirection[d] = pTo[d] - pFrom[d];
            squaredLength += pDirection[d] * pDirection[d];
        }
        return squaredLength;
    }
    // measure() without the direction: the same operations in the same order, so the same value
    static float squaredDistance(const float* pFrom, const float* pTo, unsigned int pDim)
    {
        float squaredLength = 0.0f;
        for (unsigned int d = 0; d < pDim; ++d)
        {
            const float delta = pTo[d] - pFrom[d];
            squaredLength += delta * delta;
        }
        return squaredLength;
    }

    static const QString sClassName;
    static float sNeighborRadius;
    static int sMaxNeighborCount;
    static bool sReplaceNeighborMode;

protected:
    // radius and count tests of a measured candidate; true when it may be inserted
    bool acceptable(float pDistance) const;
    // where a relation of this distance enters the sorted list
    qsizetype insertPosition(float pDistance) const;
    // puts a relation into the list at a position of insertPosition()
    void place(SpaceNeighborRelation* pRelation, qsizetype pPosition);
    // sorted insertion and trim of an accepted relation; false when the trim took it out again
    bool insert(SpaceNeighborRelation* pRelation);
    // the relation to refill for an accepted candidate and its position; null when the trim of
    // a full list would take it out again at once
    SpaceNeighborRelation* acceptedRelation(float pDistance, qsizetype& pPosition);
    SpaceNeighborRelation* spareRelation();
    // appends a relation behind the others, for a search that made this policy's choice itself
    void appendRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim);
    void recycle(SpaceNeighborRelation* pRelation);

    float mNeighborRadius;
    int mMaxNeighborCount;
    bool mReplaceNeighborMode;
    NeighborGroup* mNeighborGroup;
    zor::math::Vector<float> mNeighborDirection;
    QVector<SpaceNeighborRelation*> mSpareRelations;
};

// One object's membership in one space: its visibility, its policy and its relations in
// ascending order of distance. Created and deleted by the space; owns the policy and relations.
class NeighborGroup
{
    friend class NeighborGroupAlg;
    friend class SpaceProxyObject;

public:
    NeighborGroup(SpaceObject* pSpaceObject, Space* pSpace, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg);
    NeighborGroup(SpaceObject* pSpaceObject, Space* pSpace, bool pVisible);
    NeighborGroup();
    // owns its policy and relations
    NeighborGroup(const NeighborGroup&) = delete;
    NeighborGroup& operator=(const NeighborGroup&) = delete;
    virtual ~NeighborGroup();

    SpaceObject* spaceObject() { return mSpaceObject; }
    const SpaceObject* spaceObject() const { return mSpaceObject; }
    Space* space() { return mSpace; }
    const QString& name() const;
    bool visible() const { return mVisible; }
    void setVisible(bool pVisible) { mVisible = pVisible; }
    NeighborGroupAlg* neighborGroupAlg() { return mNeighborGroupAlg; }
    // deletes the held policy (unless it is the one given) and links the new one
    void setNeighborGroupAlg(NeighborGroupAlg* pNeighborGroupAlg);

    QVector<SpaceNeighborRelation*>& neighborRelations() { return mNeighborRelations; }
    unsigned int neighborCount() const { return mNeighborRelations.size(); }

    SpaceNeighborRelation* operator[](unsigned int pIndex);
    SpaceNeighborRelation* neighborRelation(unsigned int pIndex);
    const SpaceNeighborRelation* neighborRelation(unsigned int pIndex) const;
    float distance(unsigned int pIndex) const;
    const zor::math::Vector<float>& direction(unsigned int pIndex) const;
    const zor::math::Vector<float>& value(unsigned int pIndex) const;
    SpaceObject* neighbor(unsigned int pIndex);
    const SpaceObject* neighbor(unsigned int pIndex) const;

    int maxNeighborCount() const;
    bool canHaveNeighbors() const;
    float neighborRadius() const;
    bool replaceNeighborMode() const;
    void setNeighborRadius(float pNeighborRadius);
    bool full() const;

    bool addNeighbor(SpaceObject* pNeighborObject);
    bool addNeighbor(SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection);
    void removeNeighbor(SpaceObject* pNeighborObject);
    void removeNeighbor(unsigned int pIndex);
    void removeNeighbors();

    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    SpaceObject* mSpaceObject;
    Space* mSpace;
    bool mVisible;
    NeighborGroupAlg* mNeighborGroupAlg;
    QVector<SpaceNeighborRelation*> mNeighborRelations;
};

}
}

#endif
