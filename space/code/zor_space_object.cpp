/*
 * Gives an object its id, its position and its place in the neighbour lists of spaces. Each object
 * owns one Neighbors container, created by every constructor and deleted by the destructor, and
 * the calls taking a space name are forwarded to it. The opposite direction is kept in
 * mIncomingRelations, the registry of relations that name this object as neighbour. On destruction
 * the own groups go first and the incoming relations after them, so that no list keeps a pointer
 * to the dead object.
 */
#include "zor_space_object.h"

#include <cassert>

#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_neighbors.h"

using namespace zor::space;
using zor::math::Vector;

const QString SpaceObject::sClassName = "SpaceObject";
// Counts constructions, not living objects: the destructor does not lower it, so the id of a
// deleted object is not handed out again before the counter wraps.
unsigned int SpaceObject::sObjectCount = 0;

SpaceObject::SpaceObject(const Vector<float>& pPosition)
    : mId(sObjectCount++)
    , mDim(pPosition.dim())
    , mPosition(pPosition)
    , mNeighbors(new Neighbors(this))
{}

SpaceObject::SpaceObject(unsigned int pDim)
    : mId(sObjectCount++)
    , mDim(pDim)
    , mPosition(pDim)
    , mNeighbors(new Neighbors(this))
{}

SpaceObject::SpaceObject()
    : mId(sObjectCount++)
    , mDim(0)
    , mPosition(0u)
    , mNeighbors(new Neighbors(this))
{}

// The copy gets its own id and joins the spaces of the source with the same visibility and
// neighbour settings. The source's relations are not copied, so its neighbours are not taken over.
SpaceObject::SpaceObject(SpaceObject& pSpaceObject)
    : mId(sObjectCount++)
    , mDim(pSpaceObject.mDim)
    , mPosition(pSpaceObject.mPosition)
    , mNeighbors(new Neighbors(this))
{
    Neighbors* sourceNeighbors = pSpaceObject.mNeighbors;
    const unsigned int groupCount = sourceNeighbors->neighborGroupCount();
    for (unsigned int i = 0; i < groupCount; ++i)
    {
        NeighborGroup* group = sourceNeighbors->neighborGroup(i);
        // always a base policy, whatever kind the source holds
        NeighborGroupAlg* policy = nullptr;
        // A group that cannot have neighbours passes on a null policy. A new policy is not deleted
        // here; it goes with the addObject call.
        if (group->canHaveNeighbors()) policy = new NeighborGroupAlg(group->neighborRadius(), group->maxNeighborCount(), group->replaceNeighborMode());
        group->space()->addObject(this, group->visible(), policy);
    }
}

SpaceObject::~SpaceObject()
{
    // leaves every space, last joined first
    delete mNeighbors;
    // The null is read below: a relation whose owner is this very object is then skipped instead
    // of being looked up in deleted groups.
    mNeighbors = nullptr;
    // and the lists of spaces it is no member of (relations the host made to it)
    removeIncomingRelations(nullptr);
}

// With a space, only relations in that space's lists are deleted; with null, those of all spaces
// are, and the registry is emptied as well.
void SpaceObject::removeIncomingRelations(const Space* pSpace)
{
    // found first and deleted afterwards: each deletion reorders the registry
    std::vector<SpaceNeighborRelation*> leaving;
    for (SpaceNeighborRelation* relation : mIncomingRelations)
    {
        // a stale registration: the relation has another neighbour now
        if (relation->neighbor() != this) continue;
        NeighborGroup* group = relation->listGroup();
        if (group != nullptr)
        {
            // put into that list by the library; it may have gone to the spare ones since
            if (pSpace != nullptr && group->space() != pSpace) continue;
            // Only a relation the group really gave up may be deleted here; on false it stays
            // registered.
            if (group->removeRelation(relation)) leaving.push_back(relation);
            continue;
        }
        // added straight into a list: one of its object's groups holds it, if any does
        SpaceObject* owner = relation->object();
        if (owner == nullptr || owner->mNeighbors == nullptr) continue;
        const unsigned int groupCount = owner->mNeighbors->neighborGroupCount();
        for (unsigned int i = 0; i < groupCount; ++i)
        {
            NeighborGroup* ownerGroup = owner->mNeighbors->neighborGroup(i);
            if (pSpace != nullptr && ownerGroup->space() != pSpace) continue;
            if (ownerGroup->removeRelation(relation))
            {
                leaving.push_back(relation);
                // One list gave the relation up, so the search ends; a second entry in leaving
                // would delete it twice.
                break;
            }
        }
    }
    for (SpaceNeighborRelation* relation : leaving) delete relation;
    // What is still registered may belong to other spaces, so a call for one space leaves it
    // alone.
    if (pSpace != nullptr) return;
    // the rest is kept for reuse or outside the lists, or registered here no longer
    while (!mIncomingRelations.empty())
    {
        // Either call has to take the relation off the registry, or the loop would not end. A
        // relation still naming this object must also lose that pointer; one with another
        // neighbour keeps it.
        SpaceNeighborRelation* relation = mIncomingRelations.back();
        if (relation->neighbor() == this) relation->dropNeighbor();
        else relation->unlink();
    }
}

// Replaces the position only; neighbour lists are not recalculated here.
void SpaceObject::setPosition(const Vector<float>& pPosition)
{
    // The dimension is fixed at construction, and info() reads mDim values from the position. The
    // assert checks this only in builds without NDEBUG.
    assert(pPosition.dim() == mDim && "position has wrong dimension");
    mPosition = pPosition;
}

// Moves by an offset: (1, 2) changed by (0.5, -1) becomes (1.5, 1).
void SpaceObject::changePosition(const Vector<float>& pPosition)
{
    assert(pPosition.dim() == mDim && "position has wrong dimension");
    mPosition += pPosition;
}

SpaceObject* SpaceObject::neighbor(const QString& pSpaceName, unsigned int pIndex)
{
    return mNeighbors->neighbor(pSpaceName, pIndex);
}

QString SpaceObject::info(int pDepth) const
{
    QString text("[ ");
    for (unsigned int d = 0; d < mDim; ++d) text += QString("    %1 ").arg(mPosition.values()[d]);
    text += " ]";
    // Depth 0 ends the output after the position. Any other value, negative ones included, adds
    // the neighbours with a depth one lower, so 1 passes on 0.
    if (pDepth != 0) text += QString("\nNeighbors\n") + mNeighbors->info(pDepth - 1);
    return text;
}

NeighborGroup* SpaceObject::neighborGroup(const QString& pSpaceName) { return mNeighbors->neighborGroup(pSpaceName); }
// The object must have a group under this name, because the result of the lookup is dereferenced
// at once.
Space* SpaceObject::neighborSpace(const QString& pSpaceName) { return mNeighbors->neighborGroup(pSpaceName)->space(); }
bool SpaceObject::checkNeighborGroup(const QString& pSpaceName) const { return mNeighbors->checkNeighborGroup(pSpaceName); }
int SpaceObject::neighborGroupIndex(const QString& pSpaceName) { return mNeighbors->neighborGroupIndex(pSpaceName); }
NeighborGroup* SpaceObject::neighborGroup(unsigned int pIndex) { return mNeighbors->neighborGroup(pIndex); }
void SpaceObject::removeNeighbors(const QString& pSpaceName) { mNeighbors->removeNeighbors(pSpaceName); }
void SpaceObject::removeNeighbors() { mNeighbors->removeNeighbors(); }
bool SpaceObject::addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject) { return mNeighbors->addNeighbor(pSpaceName, pNeighborObject); }
// Here the caller supplies distance and direction, which are passed on as given without a check
// against the two positions.
bool SpaceObject::addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
{
    return mNeighbors->addNeighbor(pSpaceName, pNeighborObject, pDistance, pDirection);
}
bool SpaceObject::neighborListFull(const QString& pSpaceName) const { return mNeighbors->full(pSpaceName); }
SpaceNeighborRelation* SpaceObject::neighborRelation(const QString& pSpaceName, unsigned int pIndex) { return mNeighbors->neighborRelation(pSpaceName, pIndex); }
unsigned int SpaceObject::neighborCount(const QString& pSpaceName) const { return mNeighbors->neighborCount(pSpaceName); }
int SpaceObject::maxNeighborCount(const QString& pSpaceName) const { return mNeighbors->maxNeighborCount(pSpaceName); }
float SpaceObject::neighborRadius(const QString& pSpaceName) const { return mNeighbors->neighborRadius(pSpaceName); }
bool SpaceObject::replaceNeighborMode(const QString& pSpaceName) const { return mNeighbors->replaceNeighborMode(pSpaceName); }
bool SpaceObject::canHaveNeighbors(const QString& pSpaceName) const { return mNeighbors->canHaveNeighbors(pSpaceName); }
bool SpaceObject::visible(const QString& pSpaceName) const { return mNeighbors->visible(pSpaceName); }
void SpaceObject::setVisible(const QString& pSpaceName, bool pVisible) { mNeighbors->setVisible(pSpaceName, pVisible); }
void SpaceObject::setVisible(bool pVisible) { mNeighbors->setVisible(pVisible); }
void SpaceObject::addNeighborGroup(NeighborGroup* pNeighborGroup) { mNeighbors->addNeighborGroup(pNeighborGroup); }
void SpaceObject::removeNeighborGroup(NeighborGroup* pNeighborGroup) { mNeighbors->removeNeighborGroup(pNeighborGroup); }
