/*
 * Multiplies or divides by kFactor in double precision and rounds to float once, at the end.
 */
#include "degreesToRadians.h"

float degreesToRadians::transformedValue(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * kFactor);
}

float degreesToRadians::reverseTransformedValue(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) / kFactor);
}
