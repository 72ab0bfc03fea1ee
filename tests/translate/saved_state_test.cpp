// translate/saved_state tests: being written.
#include <gtest/gtest.h>
