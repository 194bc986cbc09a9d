#pragma once

namespace Tovrel {

// The steps the entry view zooms by, as web browsers step: from a quarter
// of a page's own size to five times it. A factor between two steps goes
// to the nearer one in the direction asked; the last step stays.
double ZoomedIn(double factor);
double ZoomedOut(double factor);

} // namespace Tovrel
