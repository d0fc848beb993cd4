#ifndef ZOR_SPACE_MANAGER_H
#define ZOR_SPACE_MANAGER_H

#include <QList>
#include <QString>

#include "zor_data_indexhash.h"
#include "zor_space_exception.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class Space;
class SpaceObject;
class NeighborGroupAlg;

// The process-wide registry of spaces by name, in the order they were added; owns the spaces.
class ZOR_SPACE_EXPORT SpaceManager
{
public:
    static SpaceManager* get();
    static void destroy();

    // takes ownership; throws SpaceException (name stored already: the space stays the caller's)
    void addSpace(Space* pSpace);
    // throws SpaceException
    void removeSpace(const QString& pSpaceName);
    void removeSpaces();
    // throws SpaceException
    Space* space(const QString& pSpaceName);
    bool checkSpace(const QString& pSpaceName) const;
    QList<QString> spaceNames() const;

    // throws SpaceException
    virtual void addObject(const QString& pSpaceName, SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg);
    // throws SpaceException
    virtual void removeObject(const QString& pSpaceName, SpaceObject* pObject);

    // passes on whatever a space raises
    void update();

    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    SpaceManager();
    virtual ~SpaceManager();

    zor::data::IndexHash<QString, Space> mSpaces;

    static SpaceManager* sSpaceManager;
};

}
}

#endif
