#pragma once

#include <vector>

// The figures every benchmark reports for a set of repeated measurements.
namespace bench {

struct Stats
{
    double median = 0;
    double min = 0;
    double max = 0;
    int n = 0;
};

// Median (the mean of the middle two for an even count), minimum and
// maximum; all zero with n = 0 for no values.
Stats summarize(std::vector<double> values);

}  // namespace bench
