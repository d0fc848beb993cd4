#include "zor_space_rtree.h"

namespace zor
{
namespace space
{

// compiled once here; the header's extern declaration keeps other files from instantiating it
template class RTree<SpaceProxyObject*, float, float, 8, 4>;

}
}
