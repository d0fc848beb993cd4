#ifndef ZOR_TEST_SPACE_ORACLE_H
#define ZOR_TEST_SPACE_ORACLE_H

// The brute-force neighbours a search is checked against.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

// the policy's measure, computed independently: float differences, squares summed in axis order
inline float policyDistance(const zor::math::Vector<float>& pFrom, const zor::math::Vector<float>& pTo)
{
    float sum = 0.0f;
    for (unsigned int d = 0; d < pFrom.dim(); ++d)
    {
        const float delta = pTo.values()[d] - pFrom.values()[d];
        sum += delta * delta;
    }
    return std::sqrt(sum);
}

// the distance without single-precision rounding
inline double trueDistance(const zor::math::Vector<float>& pFrom, const zor::math::Vector<float>& pTo)
{
    double sum = 0.0;
    for (unsigned int d = 0; d < pFrom.dim(); ++d)
    {
        const double delta = double(pTo.values()[d]) - double(pFrom.values()[d]);
        sum += delta * delta;
    }
    return std::sqrt(sum);
}

// Every visible other member within the radius (inclusive; a negative radius takes all), nearest
// first, ties in member order, cut to the count (a negative count takes all), each with the
// distance pDistance gives.
template <class Distance>
std::vector<std::pair<Distance, zor::space::SpaceObject*>> bruteForceNeighbours(zor::space::Space& pSpace, zor::space::SpaceObject* pObject, float pRadius, int pMaxCount,
                                                                                Distance (*pDistance)(const zor::math::Vector<float>&, const zor::math::Vector<float>&))
{
    std::vector<std::pair<Distance, zor::space::SpaceObject*>> all;
    for (zor::space::SpaceProxyObject* proxy : pSpace.objects())
    {
        zor::space::SpaceObject* other = proxy->spaceObject();
        if (!proxy->visible() || other == pObject) continue;
        const Distance d = pDistance(pObject->position(), other->position());
        if (pRadius >= 0.0f && !(d <= pRadius)) continue;
        all.emplace_back(d, other);
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
    if (pMaxCount >= 0 && all.size() > std::size_t(pMaxCount)) all.resize(std::size_t(pMaxCount));
    return all;
}

#endif
