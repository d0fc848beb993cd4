// A colour as the models keep it and the visualisation receives it: four floats, red, green,
// blue and alpha, from 0 to 1. Kept apart from QColor, whose 16-bit channels would not give back
// the floats that were stored (0.5 would come back as 0.500008).
#pragma once

#include <QColor>

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    static Color fromQColor(const QColor& colour)
    {
        return {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
    }
    QColor toQColor() const { return QColor::fromRgbF(red, green, blue, alpha); }

    friend bool operator==(const Color& a, const Color& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }
    friend bool operator!=(const Color& a, const Color& b) { return !(a == b); }
};
