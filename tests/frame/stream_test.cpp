// frame/stream tests: being written.
#include <gtest/gtest.h>
