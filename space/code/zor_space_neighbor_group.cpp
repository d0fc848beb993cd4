/*
 * Keeps the neighbours of a space object as a list of relations and decides which candidates enter
 * it. The group owns the list, while its policy object holds the limits, measures candidates and
 * inserts them. Relations that leave through the policy go to its spare list and are refilled
 * later, so repeated searches allocate little. When neighbours may be replaced, beginChoice() and
 * endChoice() let a search gather candidates first and write relations only for the final ones. A
 * policy has to be linked by setNeighborGroup() before it can create neighbours.
 */
#include "zor_space_neighbor_group.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <typeinfo>

#include "zor_space.h"
#include "zor_space_object.h"
#include "zor_space_prefetch.h"

using namespace zor::space;
using zor::math::Vector;

const QString NeighborGroupAlg::sClassName = "NeighborGroupAlg";
float NeighborGroupAlg::sNeighborRadius = 5.0;
int NeighborGroupAlg::sMaxNeighborCount = 10;
bool NeighborGroupAlg::sReplaceNeighborMode = false;

const QString NeighborGroup::sClassName = "NeighborGroup";

namespace
{
// Every cache line of a relation to be refilled, wherever it starts: the refill reads the
// vectors' dimensions, which may lie in any of them.
void prefetchRelation(const SpaceNeighborRelation* pRelation)
{
    const char* relation = reinterpret_cast<const char*>(pRelation);
    for (std::size_t offset = 0; offset < sizeof(SpaceNeighborRelation); offset += 64) ZOR_PREFETCH_WRITE(relation + offset);
    // Steps of 64 from an unaligned start can miss the last line. A relation of 100 bytes starting
    // 60 bytes into a line is touched at 60 and 124, yet its last byte, at 159, lies one line
    // further.
    ZOR_PREFETCH_WRITE(relation + sizeof(SpaceNeighborRelation) - 1);
}
}

NeighborGroupAlg::NeighborGroupAlg(float pNeighborRadius, int pMaxNeighborCount, bool pReplaceNeighborMode)
    : mNeighborRadius(pNeighborRadius)
    , mMaxNeighborCount(pMaxNeighborCount)
    , mReplaceNeighborMode(pReplaceNeighborMode)
    , mNeighborGroup(nullptr)
    , mNeighborDirection()
{}

NeighborGroupAlg::NeighborGroupAlg()
    : mNeighborRadius(sNeighborRadius)
    , mMaxNeighborCount(sMaxNeighborCount)
    , mReplaceNeighborMode(sReplaceNeighborMode)
    , mNeighborGroup(nullptr)
    , mNeighborDirection()
{}

// Copies the settings alone. The copy has no group and no spare relations, since two policies
// owning the same relations would delete them twice.
NeighborGroupAlg::NeighborGroupAlg(NeighborGroupAlg& pNeighborGroupAlg)
    : mNeighborRadius(pNeighborGroupAlg.mNeighborRadius)
    , mMaxNeighborCount(pNeighborGroupAlg.mMaxNeighborCount)
    , mReplaceNeighborMode(pNeighborGroupAlg.mReplaceNeighborMode)
    , mNeighborGroup(nullptr)
    , mNeighborDirection()
{}

NeighborGroupAlg::~NeighborGroupAlg()
{
    qDeleteAll(mSpareRelations);
}

void NeighborGroupAlg::setNeighborGroup(NeighborGroup* pNeighborGroup)
{
    mNeighborGroup = pNeighborGroup;
    // New relations take their dimension from mNeighborDirection, so this has to run before the
    // first createNeighbor(). Without a space the dimension stays as it was.
    if (mNeighborGroup != nullptr && mNeighborGroup->mSpace != nullptr) mNeighborDirection.setDim(mNeighborGroup->mSpace->dim());
}

// In replace mode a list does not count as full, as a nearer candidate can still push out the last
// one. Otherwise a limit of 10 is reached with the tenth relation.
bool NeighborGroupAlg::full() const
{
    // any negative count means no limit
    if (mMaxNeighborCount < 0 || mReplaceNeighborMode) return false;
    if (mNeighborGroup == nullptr) return mMaxNeighborCount == 0;
    return mNeighborGroup->mNeighborRelations.size() >= mMaxNeighborCount;
}

bool NeighborGroupAlg::plainMeasure() const
{
    // Compares the exact type, so a subclass gets false even if it leaves the measuring unchanged.
    return typeid(*this) == typeid(NeighborGroupAlg);
}

// Decides whether a candidate enters the list and hands out the relation to fill and its position.
// With a limit of 3, distances 1, 2, 4 and an accepted candidate at 3, the position is 2 and the
// relation at 4 is taken out for reuse. The relation returned is in neither list, so the caller
// has to pass it to place() or it is lost. On nullptr the list is unchanged.
SpaceNeighborRelation* NeighborGroupAlg::acceptedRelation(float pDistance, qsizetype& pPosition)
{
    if (mMaxNeighborCount == 0) return nullptr;
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    const qsizetype count = relations.size();
    if (accepts(pDistance, count, count > 0 ? relations.constLast()->distance() : 0.0f) == false) return nullptr;
    SpaceNeighborRelation* const* data = relations.constData();
    pPosition = insertPosition(count, pDistance, [data](qsizetype pIndex) { return data[pIndex]->distance(); });
    if (mMaxNeighborCount > 0 && count >= mMaxNeighborCount)
    {
        // A list at (or, after a change of policy, above) its count: a candidate that would
        // land behind the last one is trimmed again at once, and otherwise the last one makes
        // room, so its relation is refilled.
        if (pPosition == count) return nullptr;
        return relations.takeLast();
    }
    return spareRelation();
}

SpaceNeighborRelation* NeighborGroupAlg::spareRelation()
{
    // Spares leave from the end, the order that prefetch() and beginChoice() count on when they
    // pick the relations to fetch.
    if (mSpareRelations.isEmpty()) return new SpaceNeighborRelation(mNeighborDirection.dim());
    return mSpareRelations.takeLast();
}

void NeighborGroupAlg::place(SpaceNeighborRelation* pRelation, qsizetype pPosition)
{
    pRelation->setListGroup(mNeighborGroup);
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    // Appending grows the list by one slot, which the shift then overwrites unless the relation
    // belongs at the end. data() is read only afterwards, as append() can move the array.
    // Inserting x at 1 into a, b, c gives a, b, c, x, then a, b, b, c and finally a, x, b, c.
    relations.append(pRelation);
    SpaceNeighborRelation** data = relations.data();
    for (qsizetype index = relations.size() - 1; index > pPosition; --index) data[index] = data[index - 1];
    data[pPosition] = pRelation;
}

void NeighborGroupAlg::recycle(SpaceNeighborRelation* pRelation)
{
    mSpareRelations.append(pRelation);
}

bool NeighborGroupAlg::take(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection)
{
    return insertMeasured(pObject, pNeighborObject, pDistance, pDirection, mNeighborDirection.dim());
}

bool NeighborGroupAlg::insertMeasured(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim)
{
    qsizetype at = 0;
    SpaceNeighborRelation* relation = acceptedRelation(pDistance, at);
    if (relation == nullptr) return false;
    // reset() comes first and written() last, so that relink() meets a relation that is filled and
    // already in its list.
    relation->reset(pObject, pNeighborObject, pDistance, pDirection, pDim);
    place(relation, at);
    mNeighborGroup->written(relation);
    return true;
}

// Works in stages, each reading what the one before has fetched: 0 the group and the end of the
// spare array, 1 the list's pointer array and the spares, 2 the relations in the list. Called back
// to back they gain little, as the reads then wait for memory.
void NeighborGroupAlg::prefetch(int pStage) const
{
    if (mNeighborGroup == nullptr) return;
    if (pStage == 0)
    {
        ZOR_PREFETCH(mNeighborGroup);
        ZOR_PREFETCH(mSpareRelations.constData() + (mSpareRelations.isEmpty() ? 0 : mSpareRelations.size() - 1));
        return;
    }
    // emptied, the list hands its relations to the spare ones, and a refill takes the last first
    const QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    // With a limit of 10, 6 relations in the list and 20 spares, stage 2 fetches the 6 and stage 1
    // the last 4 spares, 16 to 19. Without a limit, 8 is used in its place.
    const qsizetype wanted = mMaxNeighborCount < 0 ? 8 : mMaxNeighborCount;
    const qsizetype fromList = std::min<qsizetype>(relations.size(), wanted);
    if (pStage == 2)
    {
        for (qsizetype k = relations.size() - fromList; k < relations.size(); ++k) prefetchRelation(relations.constData()[k]);
        return;
    }
    ZOR_PREFETCH_WRITE(relations.constData());
    const qsizetype spareCount = mSpareRelations.size();
    const qsizetype needed = std::min<qsizetype>(spareCount, wanted - fromList);
    for (qsizetype k = spareCount - needed; k < spareCount; ++k) prefetchRelation(mSpareRelations.constData()[k]);
}

// Starts gathering candidates in pChoice. This needs a positive limit, replace mode and an empty
// list, because endChoice() only appends and does not merge with relations already there. The
// policy keeps a pointer to pChoice until endChoice(), so it has to live that long. On false no
// choice is running and endChoice() must not be called.
bool NeighborGroupAlg::beginChoice(Choice& pChoice)
{
    const bool choosing = mMaxNeighborCount > 0 && mReplaceNeighborMode && mNeighborGroup != nullptr && mNeighborGroup->mNeighborRelations.isEmpty();
    mChoice = choosing ? &pChoice : nullptr;
    if (choosing == false) return false;
    pChoice.mCount = 0;
    if (pChoice.mChosen.size() < static_cast<std::size_t>(mMaxNeighborCount)) pChoice.mChosen.resize(static_cast<std::size_t>(mMaxNeighborCount));
    // The relations that will be refilled lie scattered in memory; fetching them now hides that
    // behind the search.
    const qsizetype spareCount = mSpareRelations.size();
    const qsizetype needed = std::min<qsizetype>(spareCount, mMaxNeighborCount);
    for (qsizetype k = spareCount - needed; k < spareCount; ++k) prefetchRelation(mSpareRelations.constData()[k]);
    return true;
}

// Turns the chosen candidates into relations in the order they hold in mChosen; nothing is sorted
// here, so that has to be the list's order already. The distance is taken over from the choice and
// only the direction is measured again, so the position pointers in the choice must still be
// valid.
void NeighborGroupAlg::endChoice(SpaceObject* pObject, const float* pPosition)
{
    assert(mChoice != nullptr && "no choice is running");
    Choice& choice = *mChoice;
    mChoice = nullptr;
    const unsigned int dim = mNeighborDirection.dim();
    float* direction = mNeighborDirection.values();
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    // as appendRelation() does, with its one test for the registration made once
    const bool registers = mNeighborGroup->registersWrites();
    for (qsizetype k = 0; k < choice.mCount; ++k)
    {
        // measured again as when it was chosen: the same direction to the bit
        const Choice::Chosen& chosen = choice.mChosen[static_cast<std::size_t>(k)];
        measure(pPosition, chosen.mPosition, direction, dim);
        SpaceNeighborRelation* relation = spareRelation();
        relation->reset(pObject, chosen.mObject, chosen.mDistance, direction, dim);
        relation->setListGroup(mNeighborGroup);
        relations.append(relation);
        if (registers) relation->relink();
    }
    choice.mCount = 0;
}

// Measures the neighbour and offers it to the list; false means it was not taken. measure() fills
// the direction buffer and returns the squared distance, so 25 becomes 5. A limit of 0 is answered
// before the assert, so such a policy needs no group.
bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");

    // a full list that does not replace is refused before anything is measured
    if (mMaxNeighborCount > 0 && mReplaceNeighborMode == false && mNeighborGroup->mNeighborRelations.size() >= mMaxNeighborCount) return false;

    const unsigned int dim = mNeighborDirection.dim();
    assert(pObject->dim() == dim && pNeighborObject->dim() == dim && "space object and neighbor must have identical dimension");
    float* direction = mNeighborDirection.values();
    const float distance = std::sqrt(measure(pObject->position().values(), pNeighborObject->position().values(), direction, dim));
    return take(pObject, pNeighborObject, distance, direction);
}

bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");
    // checked before the tests, so a self relation stops the program also when it would be rejected
    assert(pObject != pNeighborObject && "space object and neighbor can't refer to one and the same object");
    return insertMeasured(pObject, pNeighborObject, pDistance, pDirection.values(), pDirection.dim());
}

// Also stores a value vector in the relation. insertMeasured() has no parameter for it, so its
// steps are repeated here and have to be kept alike.
bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, const Vector<float>& pValue, const Vector<float>& pDirection, float pDistance)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");
    assert(pObject != pNeighborObject && "space object and neighbor can't refer to one and the same object");

    qsizetype at = 0;
    SpaceNeighborRelation* relation = acceptedRelation(pDistance, at);
    if (relation == nullptr) return false;
    relation->reset(pObject, pNeighborObject, pValue, pDirection, pDistance);
    place(relation, at);
    mNeighborGroup->written(relation);
    return true;
}

void NeighborGroupAlg::removeNeighbor(SpaceObject* pNeighborObject)
{
    if (mNeighborGroup == nullptr) return;
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    // Going backwards, takeAt() moves only entries already visited, so an object listed twice
    // loses both relations.
    for (qsizetype index = relations.size() - 1; index >= 0; --index)
    {
        if (relations.at(index)->neighbor() == pNeighborObject) recycle(relations.takeAt(index));
    }
}

void NeighborGroupAlg::removeNeighbor(unsigned int pIndex)
{
    if (mNeighborGroup == nullptr) return;
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    if (pIndex >= relations.size()) return;
    recycle(relations.takeAt(pIndex));
}

void NeighborGroupAlg::removeNeighbors()
{
    if (mNeighborGroup == nullptr) return;
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    if (relations.isEmpty()) return;
    // The relations change owner together, and clear() drops only the pointers. The last of the
    // list becomes the last spare and is therefore refilled first, as prefetch() expects.
    mSpareRelations.append(relations);
    relations.clear();
}

QString NeighborGroupAlg::info(int) const
{
    return QString("neighborRadius: %1 maxNeighborCount: %2 replaceNeighborMode: %3").arg(mNeighborRadius).arg(mMaxNeighborCount).arg(mReplaceNeighborMode ? 1 : 0);
}

NeighborGroup::NeighborGroup(SpaceObject* pSpaceObject, Space* pSpace, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg)
    : mSpaceObject(pSpaceObject)
    , mSpace(pSpace)
    , mVisible(pVisible)
    , mNeighborGroupAlg(pNeighborGroupAlg)
{
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->setNeighborGroup(this);
}

NeighborGroup::NeighborGroup(SpaceObject* pSpaceObject, Space* pSpace, bool pVisible)
    : mSpaceObject(pSpaceObject)
    , mSpace(pSpace)
    , mVisible(pVisible)
    , mNeighborGroupAlg(nullptr)
{}

NeighborGroup::NeighborGroup()
    : mSpaceObject(nullptr)
    , mSpace(nullptr)
    , mVisible(false)
    , mNeighborGroupAlg(nullptr)
{}

NeighborGroup::~NeighborGroup()
{
    // The policy deletes its spares and the group deletes the listed relations. A relation moves
    // between the two lists and is not kept in both, so none is deleted twice.
    delete mNeighborGroupAlg;
    qDeleteAll(mNeighborRelations);
}

const QString& NeighborGroup::name() const
{
    static const QString noName;
    return mSpace != nullptr ? mSpace->name() : noName;
}

// Takes ownership of the new policy and deletes the old one with its spares. Listed relations
// stay, even if they exceed the new limit. With nullptr they stay too, but the removeNeighbor()
// calls then do nothing.
void NeighborGroup::setNeighborGroupAlg(NeighborGroupAlg* pNeighborGroupAlg)
{
    // the policy held already stays as it is
    if (pNeighborGroupAlg == mNeighborGroupAlg) return;
    delete mNeighborGroupAlg;
    mNeighborGroupAlg = pNeighborGroupAlg;
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->setNeighborGroup(this);
}

// Adds a relation at the end without asking the policy: no limit, distance or order is checked.
// The group owns it from here on and deletes it in its destructor.
void NeighborGroup::appendRelation(SpaceNeighborRelation* pRelation)
{
    pRelation->setListGroup(this);
    mNeighborRelations.append(pRelation);
    written(pRelation);
}

void NeighborGroup::written(SpaceNeighborRelation* pRelation)
{
    if (registersWrites()) pRelation->relink();
}

// While the space is searching, relations are written without relink(). A group without a space
// registers its writes.
bool NeighborGroup::registersWrites() const
{
    return mSpace == nullptr || !mSpace->searching();
}

// Takes the relation out without deleting or recycling it, so the group no longer frees it. False
// means that it was not in the list.
bool NeighborGroup::removeRelation(SpaceNeighborRelation* pRelation)
{
    // the nearest go first when neighbours leave in order of distance: search from the back
    for (qsizetype index = mNeighborRelations.size() - 1; index >= 0; --index)
    {
        if (mNeighborRelations.at(index) != pRelation) continue;
        mNeighborRelations.remove(index);
        return true;
    }
    return false;
}

SpaceNeighborRelation* NeighborGroup::operator[](unsigned int pIndex)
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex];
}

SpaceNeighborRelation* NeighborGroup::neighborRelation(unsigned int pIndex)
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex];
}

const SpaceNeighborRelation* NeighborGroup::neighborRelation(unsigned int pIndex) const
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex];
}

float NeighborGroup::distance(unsigned int pIndex) const
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex]->distance();
}

// The relation behind this reference can be refilled for another neighbour, so the reference
// should not be held across changes to the list.
const Vector<float>& NeighborGroup::direction(unsigned int pIndex) const
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex]->direction();
}

const Vector<float>& NeighborGroup::value(unsigned int pIndex) const
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex]->value();
}

SpaceObject* NeighborGroup::neighbor(unsigned int pIndex)
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex]->neighbor();
}

const SpaceObject* NeighborGroup::neighbor(unsigned int pIndex) const
{
    assert(pIndex < mNeighborRelations.size() && "space neighbor index out of bounds");
    return mNeighborRelations[pIndex]->neighbor();
}

int NeighborGroup::maxNeighborCount() const
{
    return mNeighborGroupAlg != nullptr ? mNeighborGroupAlg->maxNeighborCount() : 0;
}

// Tests for unequal to 0, since a negative count such as -1 means no limit.
bool NeighborGroup::canHaveNeighbors() const
{
    return mNeighborGroupAlg != nullptr && mNeighborGroupAlg->maxNeighborCount() != 0;
}

float NeighborGroup::neighborRadius() const
{
    return mNeighborGroupAlg != nullptr ? mNeighborGroupAlg->neighborRadius() : 0.0f;
}

bool NeighborGroup::replaceNeighborMode() const
{
    return mNeighborGroupAlg != nullptr ? mNeighborGroupAlg->replaceNeighborMode() : false;
}

void NeighborGroup::setNeighborRadius(float pNeighborRadius)
{
    assert(mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
    mNeighborGroupAlg->setNeighborRadius(pNeighborRadius);
}

bool NeighborGroup::full() const
{
    assert(mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
    return mNeighborGroupAlg->full();
}

bool NeighborGroup::addNeighbor(SpaceObject* pNeighborObject)
{
    assert(mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
    if (mNeighborGroupAlg->maxNeighborCount() == 0) return false;
    return mNeighborGroupAlg->createNeighbor(mSpaceObject, pNeighborObject);
}

bool NeighborGroup::addNeighbor(SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
{
    assert(mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
    if (mNeighborGroupAlg->maxNeighborCount() == 0) return false;
    return mNeighborGroupAlg->createNeighbor(mSpaceObject, pNeighborObject, pDistance, pDirection);
}

void NeighborGroup::removeNeighbor(SpaceObject* pNeighborObject)
{
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->removeNeighbor(pNeighborObject);
}

void NeighborGroup::removeNeighbor(unsigned int pIndex)
{
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->removeNeighbor(pIndex);
}

void NeighborGroup::removeNeighbors()
{
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->removeNeighbors();
}

// Depth 0 prints the count alone; depth 1 adds the policy and the relations, each at depth 0.
// Without a policy no relations are listed, even if the group holds some.
QString NeighborGroup::info(int pDepth) const
{
    if (mNeighborGroupAlg == nullptr) return QString("empty NeighborGroup");

    QString text = QString("neighborCount: %1\n").arg(mNeighborRelations.size());
    if (pDepth == 0) return text;

    text += QString("NeighborListAlg: ") + mNeighborGroupAlg->info(pDepth - 1) + "\n";
    if (mNeighborRelations.isEmpty() == false)
    {
        text += "Neighbors\n";
        for (const SpaceNeighborRelation* relation : mNeighborRelations) text += relation->info(pDepth - 1) + "\n";
    }
    return text;
}
