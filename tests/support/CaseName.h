#pragma once

#include <ostream>
#include <string>

// Table-driven tests name each case by its name field: in the test's name, and
// in a failure's message (gtest finds PrintTo beside the case's type).
#define KRONODEX_NAMED_CASE(Case)                                                                                      \
    [[maybe_unused]] inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// For INSTANTIATE_TEST_SUITE_P: the case's name field as the test's name.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        return std::string(info.param.name);
    }
};
