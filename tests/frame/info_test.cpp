// frame/info tests: being written.
#include <gtest/gtest.h>
