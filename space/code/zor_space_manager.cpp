/*
 * Keeps spaces under their names and routes calls to them. addObject() and removeObject() look a
 * space up by name and hand the work on, while update() and info() run over the spaces by index.
 * An unknown name raises a SpaceException before anything is changed. Spaces are deleted on
 * removal or together with the manager.
 */
#include "zor_space_manager.h"

#include "zor_space.h"

using namespace zor::space;

const QString SpaceManager::sClassName = "SpaceManager";
SpaceManager* SpaceManager::sSpaceManager = nullptr;

SpaceManager::SpaceManager()
{}

SpaceManager::~SpaceManager()
{
    removeSpaces();
}

SpaceManager* SpaceManager::get()
{
    if (sSpaceManager == nullptr) sSpaceManager = new SpaceManager();
    return sSpaceManager;
}

void SpaceManager::destroy()
{
    if (sSpaceManager == nullptr) return;
    delete sSpaceManager;
    sSpaceManager = nullptr;
}

void SpaceManager::addSpace(Space* pSpace)
{
    if (mSpaces.contains(pSpace->name()))
        throw SpaceException("ERR_DUPLICATE_SPACE", QString("Space : %1 Already Exists").arg(pSpace->name()), __FILE__, "addSpace", __LINE__);
    // The name at this moment becomes the key, while spaceNames() and info() ask the space itself.
    mSpaces.add(pSpace->name(), *pSpace);
}

void SpaceManager::removeSpace(const QString& pSpaceName)
{
    if (mSpaces.contains(pSpaceName) == false)
        throw SpaceException("ERR_UNKNOWN_SPACE", QString("Space : %1 Not Found").arg(pSpaceName), __FILE__, "removeSpace", __LINE__);
    Space* space = mSpaces[pSpaceName];
    // Taken out of the registry before the delete, so a lookup can't reach a space that is being
    // destroyed. The name is not read after the delete, so it may refer to a string inside the
    // space.
    mSpaces.remove(pSpaceName);
    delete space;
}

void SpaceManager::removeSpaces()
{
    const unsigned int count = mSpaces.size();
    // The entries still point to deleted spaces until clear() runs, so nothing may look up a space
    // during this loop.
    for (unsigned int i = 0; i < count; ++i) delete mSpaces[i];
    mSpaces.clear();
}

Space* SpaceManager::space(const QString& pSpaceName)
{
    if (mSpaces.contains(pSpaceName) == false)
        throw SpaceException("ERR_UNKNOWN_SPACE", QString("Space : %1 Not Found").arg(pSpaceName), __FILE__, "space", __LINE__);
    return mSpaces[pSpaceName];
}

bool SpaceManager::checkSpace(const QString& pSpaceName) const
{
    return mSpaces.contains(pSpaceName);
}

QList<QString> SpaceManager::spaceNames() const
{
    QList<QString> names;
    const unsigned int count = mSpaces.size();
    for (unsigned int i = 0; i < count; ++i) names.append(mSpaces[i]->name());
    return names;
}

void SpaceManager::addObject(const QString& pSpaceName, SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg)
{
    if (mSpaces.contains(pSpaceName) == false)
        throw SpaceException("ERR_UNKNOWN_SPACE", QString("Space : %1 Not Found").arg(pSpaceName), __FILE__, "addObject", __LINE__);
    mSpaces[pSpaceName]->addObject(pObject, pVisible, pNeighborGroupAlg);
}

void SpaceManager::removeObject(const QString& pSpaceName, SpaceObject* pObject)
{
    if (mSpaces.contains(pSpaceName) == false)
        throw SpaceException("ERR_UNKNOWN_SPACE", QString("Space : %1 Not Found").arg(pSpaceName), __FILE__, "removeObject", __LINE__);
    mSpaces[pSpaceName]->removeObject(pObject);
}

void SpaceManager::update()
{
    const unsigned int count = mSpaces.size();
    // An exception from one space ends the loop, and the later ones are not updated in that call.
    for (unsigned int i = 0; i < count; ++i) mSpaces[i]->update();
}

QString SpaceManager::info(int pDepth) const
{
    QString text;
    const unsigned int count = mSpaces.size();
    for (unsigned int i = 0; i < count; ++i)
    {
        const Space* space = mSpaces[i];
        text += QString("Space: %1\n").arg(space->name());
        // Depth 0 stops at the names. A negative depth moves further away from 0, so it cuts
        // nothing off here.
        if (pDepth != 0) text += space->info(pDepth - 1);
    }
    return text;
}
