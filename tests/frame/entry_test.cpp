// frame/entry tests: being written.
#include <gtest/gtest.h>
