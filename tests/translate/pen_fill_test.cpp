// translate/pen_fill tests: being written.
#include <gtest/gtest.h>
