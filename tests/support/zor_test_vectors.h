#ifndef ZOR_TEST_VECTORS_H
#define ZOR_TEST_VECTORS_H

// Vectors written out in tests.
#include <initializer_list>

#include "zor_math_vector.h"

// A vector of the given components; its dimension is their number.
template <typename T>
zor::math::Vector<T> vectorOf(std::initializer_list<T> pValues)
{
    zor::math::Vector<T> v(static_cast<unsigned int>(pValues.size()));
    unsigned int i = 0;
    for (T value : pValues)
        v[i++] = value;
    return v;
}

// A float vector of the given components.
inline zor::math::Vector<float> vec(std::initializer_list<float> pValues)
{
    return vectorOf<float>(pValues);
}

// An unsigned vector of the given components.
inline zor::math::Vector<unsigned int> uvec(std::initializer_list<unsigned int> pValues)
{
    return vectorOf<unsigned int>(pValues);
}

#endif
