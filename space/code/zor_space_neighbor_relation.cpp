/*
 * Holds one object's link to a neighbour and keeps that link listed among the neighbour's incoming
 * relations. Two pointers carry the state: the neighbour now pointed at, and the object the
 * relation is registered with; they may differ after a refill through reset(), until relink()
 * brings them together. Constructors given a neighbour, assignment, set() and setNeighbor()
 * register at once, and the destructor takes the registration back. An object that holds
 * registrations must therefore stay alive until they are unlinked.
 */
#include "zor_space_neighbor_relation.h"

#include <cassert>

#include "zor_space_object.h"

using namespace zor::space;
using zor::math::Vector;

const QString SpaceNeighborRelation::sClassName = "SpaceNeighborRelation";

// mDirection copies mValue, which works because the class declares mValue first and members are
// built in declaration order.
SpaceNeighborRelation::SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject)
    : mObject(pObject)
    , mNeighborObject(pNeighborObject)
    , mValue(pNeighborObject->position() - pObject->position())
    , mDistance(0.0)
    , mDirection(mValue)
{
    // Set in the body because mDistance is declared ahead of mDirection, which is not yet built
    // when mDistance is initialised.
    mDistance = mDirection.length();
    assert(mObject != mNeighborObject && "space object and neighbor can't refer to one and the same object");
    assert(mObject->dim() == mNeighborObject->dim() && "space object and neighbor must have identical dimension");
    relink();
}

SpaceNeighborRelation::SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
    : mObject(pObject)
    , mNeighborObject(pNeighborObject)
    , mValue(pDirection)
    , mDistance(pDistance)
    , mDirection(pDirection)
{
    assert(mObject != mNeighborObject && "space object and neighbor can't refer to one and the same object");
    relink();
}

SpaceNeighborRelation::SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, const Vector<float>& pValue, const Vector<float>& pDirection, float pDistance)
    : mObject(pObject)
    , mNeighborObject(pNeighborObject)
    , mValue(pValue)
    , mDistance(pDistance)
    , mDirection(pDirection)
{
    assert(mObject != mNeighborObject && "space object and neighbor can't refer to one and the same object");
    relink();
}

// Without a neighbour there is nothing to register; the relation waits to be filled by reset() or
// set().
SpaceNeighborRelation::SpaceNeighborRelation(unsigned int pDim)
    : mObject(nullptr)
    , mNeighborObject(nullptr)
    , mValue(pDim)
    , mDistance(0.0)
    , mDirection(pDim)
{}

SpaceNeighborRelation::SpaceNeighborRelation()
    : mObject(nullptr)
    , mNeighborObject(nullptr)
    , mValue(1)
    , mDistance(0.0)
    , mDirection(1)
{}

SpaceNeighborRelation::SpaceNeighborRelation(const SpaceNeighborRelation& pRelation)
    : mObject(pRelation.mObject)
    , mNeighborObject(pRelation.mNeighborObject)
    , mValue(pRelation.mValue)
    , mDistance(pRelation.mDistance)
    , mDirection(pRelation.mDirection)
{
    // The source's registration and list group are not copied: both start null here, so the copy
    // gets a slot of its own.
    relink();
}

SpaceNeighborRelation& SpaceNeighborRelation::operator=(const SpaceNeighborRelation& pRelation)
{
    if (this == &pRelation) return *this;
    mObject = pRelation.mObject;
    mNeighborObject = pRelation.mNeighborObject;
    mDistance = pRelation.mDistance;
    mValue = pRelation.mValue;
    mDirection = pRelation.mDirection;
    // Moves the registration from the former neighbour to the new one; the list group stays as it
    // was.
    relink();
    return *this;
}

SpaceNeighborRelation::~SpaceNeighborRelation()
{
    unlink();
}

void SpaceNeighborRelation::relink()
{
    // A second entry for the same neighbour would be lost track of, since only one slot is
    // remembered.
    if (mRegisteredWith == mNeighborObject) return;
    unlink();
    if (mNeighborObject == nullptr) return;
    std::vector<SpaceNeighborRelation*>& incoming = mNeighborObject->incomingRelations();
    mRegisteredWith = mNeighborObject;
    // The size before the push is the new entry's index: with three entries present, the slot is
    // 3.
    mIncomingSlot = static_cast<std::uint32_t>(incoming.size());
    incoming.push_back(this);
}

void SpaceNeighborRelation::unlink()
{
    if (mRegisteredWith == nullptr) return;
    // the last one takes the freed place
    std::vector<SpaceNeighborRelation*>& incoming = mRegisteredWith->incomingRelations();
    // Removal takes constant time but does not keep the order. From [A, B, C, D], removing B at
    // slot 1 puts D there, sets D's slot to 1 and leaves [A, D, C]. If this relation is itself the
    // last, it overwrites itself and is popped.
    SpaceNeighborRelation* last = incoming.back();
    incoming[mIncomingSlot] = last;
    last->mIncomingSlot = mIncomingSlot;
    incoming.pop_back();
    mRegisteredWith = nullptr;
}

// Object, value, direction and distance stay as they were.
void SpaceNeighborRelation::dropNeighbor()
{
    unlink();
    mNeighborObject = nullptr;
}

void SpaceNeighborRelation::set(SpaceObject* pObject, SpaceObject* pNeighborObject)
{
    assert(pObject != pNeighborObject && "space object and neighbor can't refer to one and the same object");
    assert(pObject->dim() == pNeighborObject->dim() && "space object and neighbor must have identical dimension");
    // Unlike reset(), set() does not resize the vectors, so a default-built relation of dimension
    // 1 fits only one-dimensional objects.
    assert(pObject->dim() == mValue.dim() && "space object and value must have identical dimension");
    assert(pObject->dim() == mDirection.dim() && "space object and direction must have identical dimension");

    mObject = pObject;
    mNeighborObject = pNeighborObject;
    relink();
    mValue = pNeighborObject->position() - pObject->position();
    mDirection = mValue;
    mDistance = mDirection.length();
}

// Direction and distance do not follow the value.
void SpaceNeighborRelation::setValue(Vector<float> pValue)
{
    assert(pValue.dim() == mValue.dim() && "wrong dimension of value");
    mValue = pValue;
}

void SpaceNeighborRelation::setDirection(Vector<float> pDirection)
{
    assert(pDirection.dim() == mDirection.dim() && "wrong dimension of direction");
    mDirection = pDirection;
}

// Only the neighbour and its registration change; value, direction and distance still describe the
// former one until refresh() or a setter renews them.
void SpaceNeighborRelation::setNeighbor(SpaceObject* pNeighborObject)
{
    assert(mObject->dim() == pNeighborObject->dim() && "space object and neighbor must have identical dimension");
    mNeighborObject = pNeighborObject;
    relink();
}

// The registration may still name the former neighbour afterwards. unlink() stays correct because
// it goes by mRegisteredWith, not by mNeighborObject.
void SpaceNeighborRelation::reset(SpaceObject* pObject, SpaceObject* pNeighborObject, const Vector<float>& pValue, const Vector<float>& pDirection, float pDistance)
{
    mObject = pObject;
    mNeighborObject = pNeighborObject;
    assert(mObject != mNeighborObject && "space object and neighbor can't refer to one and the same object");

    if (mValue.dim() != pValue.dim()) mValue.setDim(pValue.dim());
    if (mDirection.dim() != pDirection.dim()) mDirection.setDim(pDirection.dim());
    mValue = pValue;
    mDirection = pDirection;
    mDistance = pDistance;
}

void SpaceNeighborRelation::refresh(const float* pPosition)
{
    const unsigned int dim = mDirection.dim();
    assert(mNeighborObject->dim() == dim && "space object and neighbor must have identical dimension");
    const float* neighborPosition = mNeighborObject->position().values();
    float* direction = mDirection.values();
    // An object at (1, 2) with its neighbour at (4, 6) gets the direction (3, 4).
    for (unsigned int d = 0; d < dim; ++d) direction[d] = neighborPosition[d] - pPosition[d];
    mDistance = mDirection.length();
}

QString SpaceNeighborRelation::info(int) const
{
    // a relation built without objects prints empty object texts
    const QString objectText = mObject != nullptr ? mObject->info(0) : QString();
    const QString neighborText = mNeighborObject != nullptr ? mNeighborObject->info(0) : QString();
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // in the object's text is not taken for a placeholder.
    QString text = QString("object %1 neighbor %2").arg(objectText, neighborText);
    text += " value [";
    for (unsigned int d = 0; d < mValue.dim(); ++d) text += QString("%1 ").arg(mValue.values()[d]);
    text += " ] dir [ ";
    for (unsigned int d = 0; d < mDirection.dim(); ++d) text += QString("%1 ").arg(mDirection.values()[d]);
    text += QString(" ] distance %1").arg(mDistance);
    return text;
}
