#pragma once

#include <array>

// Which keypad buttons are enabled. r is the number of playlist entries from
// the first number of the current page onward: count - TENS * 10.
namespace keypad {

using NumberStates = std::array<bool, 10>;

struct States
{
    NumberStates numbers {};
    bool pageUp = false;
    bool pageDown = false;
    bool operator==(const States &) const = default;
};

// After a page step (MNUMPAGE): number buttons only.
constexpr NumberStates pageNumberStates(int r)
{
    NumberStates numbers {};
    for (int k = 0; k < 10; ++k)
        numbers[k] = k < r;
    return numbers;
}

// For a newly opened playlist (MNUMCMD): the page buttons come only when the
// playlist goes on past the last number of the page.
constexpr States commandStates(int r)
{
    const bool more = r >= 11;
    return {pageNumberStates(r), more, more};
}

}  // namespace keypad
