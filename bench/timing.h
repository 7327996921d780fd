/*
 * timing.h --
 *
 *	What the in-process benchmarks share: the wall time of one call in
 *	milliseconds and the median of a run's figures.
 */

#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace zqbench {

inline double Millis(const std::function<void()> &fn)
{
    auto start = std::chrono::steady_clock::now();
    fn();
    std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
    return d.count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace zqbench
