#pragma once

#include <string>
#include <vector>

namespace Tovrel {

double Median(std::vector<double> values);
// The value that fraction of the values are at most (the nearest rank).
double Percentile(std::vector<double> values, double fraction);

// The benchmark's printed tables: columns as wide as their widest cell, the
// first left-aligned and the others right-aligned, and a legend under each.
namespace Report {

std::string Number(double value, int decimals);
// "min / median / max", each with decimals places.
std::string Spread(const std::vector<double> &values, int decimals);
// Whether a median meets a goal of at most limit: "goal ≤ 1.5: met" or
// "goal ≤ 1.5: MISSED".
std::string Goal(double median, double limit, const std::string &unit = {});

class Table {
public:
    Table(std::string title, std::vector<std::string> columns);
    void row(std::vector<std::string> cells);
    void print(const std::vector<std::string> &legend) const;

private:
    std::string title_;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace Report

} // namespace Tovrel
