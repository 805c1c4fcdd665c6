/*
 * Sorts its own copy of the values to find median and extremes: 4, 1, 3, 2 give 2.5, 1 and 4.
 */
#include "bench/common/benchstats.h"

#include <algorithm>

namespace bench {

Stats summarize(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back(), int(n)};
}

}  // namespace bench
