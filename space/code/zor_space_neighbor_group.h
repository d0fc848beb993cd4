#ifndef ZOR_SPACE_NEIGHBOR_GROUP_H
#define ZOR_SPACE_NEIGHBOR_GROUP_H

#include <cassert>
#include <limits>
#include <vector>

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_export.h"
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
//
// Every way a relation enters the list goes through one keeping rule (take()); a search that
// measures candidates itself sees the rule as a result set: it asks only for the worst distance
// still taken, whether the list is full, and hands over the candidates it measured.
class ZOR_SPACE_EXPORT NeighborGroupAlg
{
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

    // True when the policy measures a candidate as measure() does and decides by nothing but
    // radius, count and replace mode: a search may then measure and screen candidates itself
    // and hand them to take() instead of offering each one to createNeighbor(). A subclass that
    // measures in its own way (or watches its offers) keeps the default, which holds for this
    // class only.
    virtual bool plainMeasure() const;

    // The search's side of the keeping rule (for a plain measure). A candidate farther than
    // worstDistance() is not taken: the radius (infinity without one), and once a replacing list
    // holds its count, the last relation's distance. A tie with it may still enter in front of
    // an equally far first relation, so only farther ones may be skipped.
    float worstDistance() const;
    // A measured candidate: the accept test, the sorted insertion with its tie rules and the
    // trim, on the group's list with the spare relations behind it. True when the candidate now
    // stands in the list; a false result leaves the list as it was.
    bool take(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection);

    // Fetches ahead what take() will read and write, for a search that knows which policy comes
    // next and empties the list before it refills it: stage 0 the group and the spare list
    // (reads only the policy), stage 1 the list's contents and the spare relations the refill
    // takes after the list's own (reads what stage 0 fetched), stage 2 the list's relations,
    // which the refill takes first (reads what stage 1 fetched).
    void prefetch(int pStage) const;

    // The scratch of a running choice (see beginChoice). A search owns one and lends it to each
    // policy whose choice it runs, so that the few entries every choice fills stay in the caches
    // from one member to the next. Only the policy reads or writes its contents.
    struct Choice
    {
        struct Chosen
        {
            float mDistance;
            SpaceObject* mObject;
            const float* mPosition;
        };
        std::vector<Chosen> mChosen;
        qsizetype mCount = 0;
    };

    // A replacing list that starts empty takes in many candidates that nearer ones push out
    // again. Between beginChoice() (true when the list is such a list) and endChoice() the
    // candidates are kept as (distance, neighbour, position) only, in the scratch lent, by the
    // same rule, and endChoice() writes the relations of the final choice, measuring each
    // direction from the positions, which must stay in place until then. The scratch must stay
    // in place until endChoice() too.
    bool beginChoice(Choice& pChoice);
    bool choose(SpaceObject* pNeighborObject, float pDistance, const float* pPosition);
    void endChoice(SpaceObject* pObject, const float* pPosition);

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

    // Searches that screen for a plain policy widen their bounds by this share (squared bounds
    // by 1 + sMeasureMargin, lower bounds of node distances shrunk by 1 - sMeasureMargin). A
    // bound and the policy's measure may round differently (fused or unfused, in float or
    // double), by a few units in the last place, far below this share; a candidate the policy
    // would take therefore always passes, and the policy's own test decides at the border.
    static constexpr float sMeasureMargin = 1.0e-4f;

    static const QString sClassName;
    static float sNeighborRadius;
    static int sMaxNeighborCount;
    static bool sReplaceNeighborMode;

protected:
    // the radius and count tests of a candidate at pDistance for a list of pCount relations
    // whose last one lies at pLastDistance
    bool accepts(float pDistance, qsizetype pCount, float pLastDistance) const;
    // where a candidate at pDistance enters a sorted list of pCount distances: in front of an
    // equally far first one, else behind the last one not farther
    template <class DistanceAt>
    static qsizetype insertPosition(qsizetype pCount, float pDistance, DistanceAt pDistanceAt)
    {
        if (pCount == 0 || pDistanceAt(0) >= pDistance) return 0;
        qsizetype index = pCount - 1;
        while (index > 0 && pDistanceAt(index) > pDistance) --index;
        return index + 1;
    }
    // the relation to fill for a candidate at pDistance and its position in the list; null when
    // the candidate is refused, or when the trim would take it out again at once (a list at or
    // above its count gives up its last relation for it, so it never grows)
    // take() with the direction's own dimension
    bool insertMeasured(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim);
    SpaceNeighborRelation* acceptedRelation(float pDistance, qsizetype& pPosition);
    SpaceNeighborRelation* spareRelation();
    // puts a relation into the list at a position of acceptedRelation()
    void place(SpaceNeighborRelation* pRelation, qsizetype pPosition);
    void recycle(SpaceNeighborRelation* pRelation);

    float mNeighborRadius;
    int mMaxNeighborCount;
    bool mReplaceNeighborMode;
    NeighborGroup* mNeighborGroup;
    zor::math::Vector<float> mNeighborDirection;
    QVector<SpaceNeighborRelation*> mSpareRelations;

    // the scratch of the running choice (see beginChoice); null while none runs
    Choice* mChoice = nullptr;
};

// One object's membership in one space: its visibility, its policy and its relations in
// ascending order of distance. Created and deleted by the space; owns the policy and relations.
class ZOR_SPACE_EXPORT NeighborGroup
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

    // The list itself. A relation added straight into it is found when its neighbour goes (it is
    // registered with its neighbour from its construction); relations leave it only through the
    // removal operations below (or are deleted by whoever takes them out).
    QVector<SpaceNeighborRelation*>& neighborRelations() { return mNeighborRelations; }
    // appends a relation behind the others, for a search that writes its own relations
    void appendRelation(SpaceNeighborRelation* pRelation);
    // a relation of the list was refilled: registered with its neighbour at once, unless the
    // space is updating (see SpaceNeighborRelation)
    void written(SpaceNeighborRelation* pRelation);
    // true when a relation written into the list is registered at once (see written)
    bool registersWrites() const;
    // takes the relation out of the list; false when the list does not hold it
    bool removeRelation(SpaceNeighborRelation* pRelation);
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

inline bool NeighborGroupAlg::accepts(float pDistance, qsizetype pCount, float pLastDistance) const
{
    if (mNeighborRadius >= 0.0 && pDistance > mNeighborRadius) return false;
    if (mMaxNeighborCount > 0 && pCount >= mMaxNeighborCount)
    {
        if (mReplaceNeighborMode == false) return false;
        // a tie with the farthest one may still enter in front of an equally far first one
        if (pDistance > pLastDistance) return false;
    }
    return true;
}

inline float NeighborGroupAlg::worstDistance() const
{
    const float radius = mNeighborRadius >= 0.0f ? mNeighborRadius : std::numeric_limits<float>::infinity();
    if (mMaxNeighborCount <= 0) return radius;
    qsizetype count;
    float last;
    if (mChoice != nullptr)
    {
        count = mChoice->mCount;
        last = count > 0 ? mChoice->mChosen[static_cast<std::size_t>(count) - 1].mDistance : 0.0f;
    }
    else
    {
        const QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
        count = relations.size();
        last = count > 0 ? relations.constLast()->distance() : 0.0f;
    }
    if (count < mMaxNeighborCount) return radius;
    if (mReplaceNeighborMode == false) return -std::numeric_limits<float>::infinity();
    return last < radius ? last : radius;
}

// called for every candidate of a running choice: here, so that the search's loop inlines it
inline bool NeighborGroupAlg::choose(SpaceObject* pNeighborObject, float pDistance, const float* pPosition)
{
    assert(mChoice != nullptr && "no choice is running");
    const qsizetype count = mChoice->mCount;
    Choice::Chosen* chosen = mChoice->mChosen.data();
    if (accepts(pDistance, count, count > 0 ? chosen[count - 1].mDistance : 0.0f) == false) return false;
    const qsizetype at = insertPosition(count, pDistance, [chosen](qsizetype pIndex) { return chosen[pIndex].mDistance; });
    qsizetype size = count;
    if (count >= mMaxNeighborCount)
    {
        // behind the last one it is trimmed at once; otherwise the last one makes room
        if (at == count) return false;
        --size;
    }
    // the entries from the new one's place on move up by one, the last of a full choice out (a
    // few entries: moved through a register, not by a call for a block move)
    Choice::Chosen entry{pDistance, pNeighborObject, pPosition};
    for (qsizetype k = at; k <= size; ++k)
    {
        const Choice::Chosen moved = chosen[k];
        chosen[k] = entry;
        entry = moved;
    }
    mChoice->mCount = size + 1;
    return true;
}
}
}

#endif
