#ifndef ZOR_TEST_VECTORS_H
#define ZOR_TEST_VECTORS_H

// Vectors written out in tests.
#include <initializer_list>

#include "zor_math_vector.h"

// A vector of the given components; its dimension is their number.
inline zor::math::Vector<float> vec(std::initializer_list<float> pValues)
{
    zor::math::Vector<float> v(static_cast<unsigned int>(pValues.size()));
    unsigned int i = 0;
    for (float value : pValues)
        v[i++] = value;
    return v;
}

// An unsigned vector of the given components.
inline zor::math::Vector<unsigned int> uvec(std::initializer_list<unsigned int> pValues)
{
    zor::math::Vector<unsigned int> v(static_cast<unsigned int>(pValues.size()));
    unsigned int i = 0;
    for (unsigned int value : pValues)
        v[i++] = value;
    return v;
}

#endif
