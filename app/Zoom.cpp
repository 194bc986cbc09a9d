#include "app/Zoom.h"

#include <algorithm>
#include <array>

namespace Tovrel {

namespace {

constexpr std::array kZoomSteps{0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// Factors this close to a step are on it.
constexpr double kOnStep = 1e-3;

} // namespace

double ZoomedIn(double factor)
{
    const auto above =
        std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [factor](double step) { return step > factor + kOnStep; });
    return above == kZoomSteps.end() ? kZoomSteps.back() : *above;
}

double ZoomedOut(double factor)
{
    const auto below =
        std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [factor](double step) { return step < factor - kOnStep; });
    return below == kZoomSteps.rend() ? kZoomSteps.front() : *below;
}

} // namespace Tovrel
