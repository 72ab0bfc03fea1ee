// translate/record_loop tests: being written.
#include <gtest/gtest.h>
