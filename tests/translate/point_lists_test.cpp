// translate/point_lists tests: being written.
#include <gtest/gtest.h>
