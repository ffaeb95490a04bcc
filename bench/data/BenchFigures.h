#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// The figures of one measurement over several rounds: the machine is shared and noisy, so every
// benchmark says min, median and max, and compares sizes or programs round by round in one run.
struct BenchFigures {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // One line: the figures, the target and whether the median meets it.
    void print(const char* what, const char* unit, const char* target, bool ok) const {
        std::printf("  %-46s min %9.3f  median %9.3f  max %9.3f %-3s  target %-10s %s\n", what, min(), median(), max(),
                    unit, target, ok ? "OK" : "MISSED");
    }
};
