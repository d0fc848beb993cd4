// The value transformer between an angle stored in radians and the degrees a panel shows.
// The factor is 57.2958, not 180/pi: values stored through it come back the way they always have.
#pragma once

class degreesToRadians {
public:
    static constexpr double kFactor = 57.2958;

    static bool allowsReverseTransformation() { return true; }
    // Radians to degrees, for display.
    static float transformedValue(float radians);
    // Degrees to radians, to store.
    static float reverseTransformedValue(float degrees);
};
