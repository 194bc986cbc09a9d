#include "bench/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Tovrel {

double Median(std::vector<double> values)
{
    if (values.empty())
        throw std::logic_error("the median of nothing");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        throw std::logic_error("the percentile of nothing");
    std::sort(values.begin(), values.end());
    const auto rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

namespace Report {

namespace {

// Characters, not bytes: the goals hold a "≤".
size_t Width(const std::string &text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

std::string Number(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Spread(const std::vector<double> &values, int decimals)
{
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return Number(*least, decimals) + " / " + Number(Median(values), decimals) + " / " + Number(*most, decimals);
}

std::string Goal(double median, double limit, const std::string &unit)
{
    const std::string goal = "goal ≤ " + Number(limit, limit < 10 ? 1 : 0) + unit;
    return median <= limit ? goal + ": met" : goal + ": MISSED";
}

Table::Table(std::string title, std::vector<std::string> columns) : title_(std::move(title)), rows_{std::move(columns)}
{
}

void Table::row(std::vector<std::string> cells)
{
    cells.resize(rows_.front().size());
    rows_.push_back(std::move(cells));
}

void Table::print(const std::vector<std::string> &legend) const
{
    std::vector<size_t> widths(rows_.front().size(), 0);
    for (const auto &row : rows_)
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], Width(row[column]));
    std::printf("\n");
    if (!title_.empty())
        std::printf("%s\n", title_.c_str());
    for (const auto &row : rows_) {
        std::string line = " ";
        for (size_t column = 0; column < row.size(); ++column) {
            const std::string padding(widths[column] - Width(row[column]), ' ');
            line += "  " + (column == 0 ? row[column] + padding : padding + row[column]);
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    for (const std::string &line : legend)
        std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace Report

} // namespace Tovrel
