/*
 * Keeps an object's group for each space it belongs to, registered under the space's name, and
 * forwards questions and changes to the right one. Calls by name go through group(), while calls
 * for all spaces walk the registry by index. Groups belong to their spaces, and addNeighborGroup()
 * and removeNeighborGroup() only keep the registry in step. On destruction the object leaves every
 * space still registered here.
 */
#include "zor_space_neighbors.h"

#include <cassert>
#include <iostream>

#include "zor_base_exception.h"
#include "zor_space.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"

using namespace zor::space;
using zor::math::Vector;

Neighbors::Neighbors(SpaceObject* pSpaceObject)
    : mSpaceObject(pSpaceObject)
{}

Neighbors::Neighbors()
    : mSpaceObject(nullptr)
{}

// Runs from the last index down, since the registry shrinks during the walk.
Neighbors::~Neighbors()
{
    // each removal takes the group's entry out of this registry
    for (int i = static_cast<int>(mNeighborGroups.size()) - 1; i >= 0; --i)
    {
        // Guards against a removal that takes out more than one entry: if three groups shrink to
        // one after the first pass, index 1 is skipped and index 0 is still handled.
        if (static_cast<unsigned int>(i) >= mNeighborGroups.size()) continue;
        NeighborGroup* group = mNeighborGroups[static_cast<unsigned int>(i)];
        // Fetched before the removal, because the space deletes the group and the handler below
        // still needs the space.
        Space* space = group->space();
        try
        {
            space->removeObject(mSpaceObject);
        }
        catch (const SpaceException&)
        {
            // a member list edited from outside: the object still leaves
            space->endMembership(mSpaceObject);
        }
    }
    mNeighborGroups.clear();
}

// Callers use the result at once without a null test, so they depend on the container's error to
// stop an unknown name.
NeighborGroup* Neighbors::group(const QString& pSpaceName) const
{
    if (mNeighborGroups.contains(pSpaceName) == false) std::cout << "space " << pSpaceName.toStdString() << " not found\n";
    // the container raises its own error for an unknown name
    return mNeighborGroups[pSpaceName];
}

unsigned int Neighbors::neighborGroupCount() const
{
    return mNeighborGroups.size();
}

NeighborGroup* Neighbors::neighborGroup(const QString& pSpaceName)
{
    return group(pSpaceName);
}

// The bound is checked by assertion only; callers keep the index below neighborGroupCount().
NeighborGroup* Neighbors::neighborGroup(unsigned int pIndex)
{
    assert(pIndex < mNeighborGroups.size() && "index out of bounds");
    return mNeighborGroups[pIndex];
}

// Asks about a name without printing or raising anything, so it suits names that may be unknown.
bool Neighbors::checkNeighborGroup(const QString& pSpaceName) const
{
    return mNeighborGroups.contains(pSpaceName);
}

// Asks the container directly instead of through group(), turning an unknown name into -1. Test
// for -1 before passing the result to neighborGroup(unsigned int), where it would become the
// largest unsigned value.
int Neighbors::neighborGroupIndex(const QString& pSpaceName)
{
    try
    {
        return static_cast<int>(mNeighborGroups.index(pSpaceName));
    }
    catch (zor::base::Exception& exception)
    {
        // the one place where a caught container error is written
        std::cout << exception.info().toStdString();
        return -1;
    }
}

void Neighbors::removeNeighbors(const QString& pSpaceName) { group(pSpaceName)->removeNeighbors(); }

void Neighbors::removeNeighbors()
{
    // The count is read once: emptying the lists leaves the groups registered, so the object stays
    // a member of its spaces.
    const unsigned int count = mNeighborGroups.size();
    for (unsigned int i = 0; i < count; ++i) mNeighborGroups[i]->removeNeighbors();
}

bool Neighbors::addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject) { return group(pSpaceName)->addNeighbor(pNeighborObject); }
bool Neighbors::addNeighbor(const QString& pSpaceName, SpaceObject* pNeighborObject, float pDistance, const Vector<float>& pDirection)
{
    return group(pSpaceName)->addNeighbor(pNeighborObject, pDistance, pDirection);
}
// Each of these forwarders looks the name up again; a loop over many neighbours can fetch the
// group once through neighborGroup() and ask it directly.
bool Neighbors::full(const QString& pSpaceName) const { return group(pSpaceName)->full(); }
// Hands out the group's own list, not a copy, so changes reach the group and the reference ends
// with it.
QVector<SpaceNeighborRelation*>& Neighbors::neighborRelations(const QString& pSpaceName) { return group(pSpaceName)->neighborRelations(); }
SpaceNeighborRelation* Neighbors::neighborRelation(const QString& pSpaceName, unsigned int pIndex) { return group(pSpaceName)->neighborRelation(pIndex); }
SpaceObject* Neighbors::neighbor(const QString& pSpaceName, unsigned int pIndex) { return group(pSpaceName)->neighbor(pIndex); }
float Neighbors::distance(const QString& pSpaceName, unsigned int pIndex) const { return group(pSpaceName)->distance(pIndex); }
const Vector<float>& Neighbors::direction(const QString& pSpaceName, unsigned int pIndex) const { return group(pSpaceName)->direction(pIndex); }
unsigned int Neighbors::neighborCount(const QString& pSpaceName) const { return group(pSpaceName)->neighborCount(); }
int Neighbors::maxNeighborCount(const QString& pSpaceName) const { return group(pSpaceName)->maxNeighborCount(); }
float Neighbors::neighborRadius(const QString& pSpaceName) const { return group(pSpaceName)->neighborRadius(); }
bool Neighbors::replaceNeighborMode(const QString& pSpaceName) const { return group(pSpaceName)->replaceNeighborMode(); }
bool Neighbors::canHaveNeighbors(const QString& pSpaceName) const { return group(pSpaceName)->canHaveNeighbors(); }
bool Neighbors::visible(const QString& pSpaceName) const { return group(pSpaceName)->visible(); }
void Neighbors::setVisible(const QString& pSpaceName, bool pVisible) { group(pSpaceName)->setVisible(pVisible); }

void Neighbors::setVisible(bool pVisible)
{
    const unsigned int count = mNeighborGroups.size();
    for (unsigned int i = 0; i < count; ++i) mNeighborGroups[i]->setVisible(pVisible);
}

// The key is the space's name at this moment. Removal asks the space for its name again, so the
// name must not change while the group is registered.
void Neighbors::addNeighborGroup(NeighborGroup* pNeighborGroup)
{
    assert(mNeighborGroups.contains(pNeighborGroup->space()->name()) == false && "neighborgroup already exists");
    mNeighborGroups.add(pNeighborGroup->space()->name(), *pNeighborGroup);
}

// Finds the entry by the space's name, not by the pointer, so the group and its space must both
// still exist when this is called.
void Neighbors::removeNeighborGroup(NeighborGroup* pNeighborGroup)
{
    assert(mNeighborGroups.contains(pNeighborGroup->space()->name()) == true && "neighborgroup does not exist");
    mNeighborGroups.remove(pNeighborGroup->space()->name());
}

QString Neighbors::info(int pDepth) const
{
    QString text;
    const unsigned int count = mNeighborGroups.size();
    for (unsigned int i = 0; i < count; ++i)
    {
        const NeighborGroup* group = mNeighborGroups[i];
        // The key and the group come from the same index, so the heading shows the name the group
        // was registered under.
        text += QString("neighbor collection for space : %1\n").arg(mNeighborGroups.key(i));
        text += group->info(pDepth);
    }
    return text;
}
