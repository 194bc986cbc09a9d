#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

inline double Median(std::vector<double> values)
{
    if (values.empty())
        throw std::logic_error("the median of nothing");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
