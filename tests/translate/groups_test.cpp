// translate/groups tests: being written.
#include <gtest/gtest.h>
