#include "ScrollBarShades.h"

#include <algorithm>
#include <cmath>

namespace ScrollBarShades {

namespace {

constexpr double kLeastContrast = 3.0;

double linear(double component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Whichever of the two is darker.
QColor darkerOf(const QColor &a, const QColor &b)
{
    return luminance(a) <= luminance(b) ? a : b;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor darkestTrack(const QPalette &palette)
{
    return palette.color(QPalette::Button).darker(107);
}

QColor rest(const QPalette &palette)
{
    const QColor track = darkestTrack(palette);
    QColor shade = palette.color(QPalette::Mid);
    // A few per cent at a time, so that the handle stays as light as the contrast allows; black
    // ends the search on any track.
    for (int step = 0; step < 64 && contrastRatio(shade, track) < kLeastContrast; ++step)
        shade = shade.darker(104);
    return shade;
}

QColor hovered(const QPalette &palette)
{
    return darkerOf(palette.color(QPalette::Dark), rest(palette).darker(125));
}

QColor dragged(const QPalette &palette)
{
    return darkerOf(palette.color(QPalette::Shadow), hovered(palette).darker(125));
}

} // namespace ScrollBarShades
