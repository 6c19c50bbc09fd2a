#include <cstdio>
#include <string>

#include <gtest/gtest.h>

TEST(VfaDumpTest, Placeholder) {}
