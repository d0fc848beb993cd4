#include "zor_space_neighbor_group.h"

#include <cassert>
#include <cmath>

#include "zor_space.h"
#include "zor_space_object.h"

using namespace zor::space;
using zor::math::Vector;

const QString NeighborGroupAlg::sClassName = "NeighborGroupAlg";
float NeighborGroupAlg::sNeighborRadius = 5.0;
int NeighborGroupAlg::sMaxNeighborCount = 10;
bool NeighborGroupAlg::sReplaceNeighborMode = false;

const QString NeighborGroup::sClassName = "NeighborGroup";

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
    if (mNeighborGroup != nullptr && mNeighborGroup->mSpace != nullptr) mNeighborDirection.setDim(mNeighborGroup->mSpace->dim());
}

bool NeighborGroupAlg::full() const
{
    // any negative count means no limit
    if (mMaxNeighborCount < 0 || mReplaceNeighborMode) return false;
    if (mNeighborGroup == nullptr) return mMaxNeighborCount == 0;
    return mNeighborGroup->mNeighborRelations.size() >= mMaxNeighborCount;
}

bool NeighborGroupAlg::acceptable(float pDistance) const
{
    if (mNeighborRadius >= 0.0 && pDistance > mNeighborRadius) return false;

    const QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    if (mMaxNeighborCount > 0 && relations.size() >= mMaxNeighborCount)
    {
        if (mReplaceNeighborMode == false) return false;
        // a tie with the farthest one may still enter in front of an equally far first one
        if (pDistance > relations.constLast()->mDistance) return false;
    }
    return true;
}

qsizetype NeighborGroupAlg::insertPosition(float pDistance) const
{
    const QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    const qsizetype count = relations.size();
    if (count == 0) return 0;
    SpaceNeighborRelation* const* data = relations.constData();
    // in front of an equally far first one, else behind the last one not farther
    if (data[0]->mDistance >= pDistance) return 0;
    qsizetype index = count - 1;
    while (index > 0 && data[index]->mDistance > pDistance) --index;
    return index + 1;
}

void NeighborGroupAlg::place(SpaceNeighborRelation* pRelation, qsizetype pPosition)
{
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    relations.append(pRelation);
    SpaceNeighborRelation** data = relations.data();
    for (qsizetype index = relations.size() - 1; index > pPosition; --index) data[index] = data[index - 1];
    data[pPosition] = pRelation;
}

bool NeighborGroupAlg::insert(SpaceNeighborRelation* pRelation)
{
    place(pRelation, insertPosition(pRelation->mDistance));
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    if (mMaxNeighborCount > 0 && relations.size() > mMaxNeighborCount)
    {
        SpaceNeighborRelation* last = relations.takeLast();
        recycle(last);
        return last != pRelation;
    }
    return true;
}

SpaceNeighborRelation* NeighborGroupAlg::acceptedRelation(float pDistance, qsizetype& pPosition)
{
    pPosition = insertPosition(pDistance);
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    if (mMaxNeighborCount > 0 && relations.size() == mMaxNeighborCount)
    {
        // A full list: a candidate that would land behind the last one is trimmed again at
        // once, and otherwise the last one makes room, so its relation is refilled.
        if (pPosition == relations.size()) return nullptr;
        return relations.takeLast();
    }
    return spareRelation();
}

SpaceNeighborRelation* NeighborGroupAlg::spareRelation()
{
    if (mSpareRelations.isEmpty()) return new SpaceNeighborRelation(mNeighborDirection.dim());
    return mSpareRelations.takeLast();
}

void NeighborGroupAlg::appendRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim)
{
    SpaceNeighborRelation* relation = spareRelation();
    relation->reset(pObject, pNeighborObject, pDistance, pDirection, pDim);
    mNeighborGroup->mNeighborRelations.append(relation);
}

void NeighborGroupAlg::recycle(SpaceNeighborRelation* pRelation)
{
    mSpareRelations.append(pRelation);
}

bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");

    // a full list that does not replace is refused before anything is measured
    if (mMaxNeighborCount > 0 && mReplaceNeighborMode == false && mNeighborGroup->mNeighborRelations.size() >= mMaxNeighborCount) return false;

    const unsigned int dim = mNeighborDirection.dim();
    assert(pObject->dim() == dim && pNeighborObject->dim() == dim && "space object and neighbor must have identical dimension");
    const float* position = pObject->position().values();
    const float* neighborPosition = pNeighborObject->position().values();
    float* direction = mNeighborDirection.values();
    const float distance = std::sqrt(measure(position, neighborPosition, direction, dim));

    if (acceptable(distance) == false) return false;

    qsizetype at = 0;
    SpaceNeighborRelation* relation = acceptedRelation(distance, at);
    if (relation == nullptr) return false;
    relation->reset(pObject, pNeighborObject, distance, direction, dim);
    place(relation, at);
    return true;
}

bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");
    // checked before the tests, so a self relation stops the program also when it would be rejected
    assert(pObject != pNeighborObject && "space object and neighbor can't refer to one and the same object");

    if (acceptable(pDistance) == false) return false;

    qsizetype at = 0;
    SpaceNeighborRelation* relation = acceptedRelation(pDistance, at);
    if (relation == nullptr) return false;
    relation->reset(pObject, pNeighborObject, pDistance, pDirection.values(), pDirection.dim());
    place(relation, at);
    return true;
}

bool NeighborGroupAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject, const Vector<float>& pValue, const Vector<float>& pDirection, float pDistance)
{
    if (mMaxNeighborCount == 0) return false;
    assert(mNeighborGroup != nullptr && "neighbor collection alg is not linked to a neighbor group");
    assert(pObject != pNeighborObject && "space object and neighbor can't refer to one and the same object");

    if (acceptable(pDistance) == false) return false;

    SpaceNeighborRelation* relation = spareRelation();
    relation->reset(pObject, pNeighborObject, pValue, pDirection, pDistance);
    return insert(relation);
}

void NeighborGroupAlg::removeNeighbor(SpaceObject* pNeighborObject)
{
    if (mNeighborGroup == nullptr) return;
    QVector<SpaceNeighborRelation*>& relations = mNeighborGroup->mNeighborRelations;
    for (qsizetype index = relations.size() - 1; index >= 0; --index)
    {
        if (relations.at(index)->mNeighborObject == pNeighborObject) recycle(relations.takeAt(index));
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
    delete mNeighborGroupAlg;
    qDeleteAll(mNeighborRelations);
}

const QString& NeighborGroup::name() const
{
    static const QString noName;
    return mSpace != nullptr ? mSpace->name() : noName;
}

void NeighborGroup::setNeighborGroupAlg(NeighborGroupAlg* pNeighborGroupAlg)
{
    // the policy held already stays as it is
    if (pNeighborGroupAlg == mNeighborGroupAlg) return;
    delete mNeighborGroupAlg;
    mNeighborGroupAlg = pNeighborGroupAlg;
    if (mNeighborGroupAlg != nullptr) mNeighborGroupAlg->setNeighborGroup(this);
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
    return mNeighborRelations[pIndex]->mNeighborObject;
}

int NeighborGroup::maxNeighborCount() const
{
    return mNeighborGroupAlg != nullptr ? mNeighborGroupAlg->maxNeighborCount() : 0;
}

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
