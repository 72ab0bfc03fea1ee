// translate/end_to_end tests: being written.
#include <gtest/gtest.h>
