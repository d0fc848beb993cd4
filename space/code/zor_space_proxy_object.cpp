/*
 * Defines the constructor that must not be used and info(), which needs a non-null object.
 */
#include "zor_space_proxy_object.h"

using namespace zor::space;

SpaceProxyObject::SpaceProxyObject()
    : mSpaceObject(nullptr)
    , mNeighborGroup(nullptr)
{
    assert(false && "illegal constuctor");
}

QString SpaceProxyObject::info(int pDepth) const
{
    return mSpaceObject->info(pDepth);
}
