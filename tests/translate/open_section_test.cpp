// translate/open_section tests: being written.
#include <gtest/gtest.h>
