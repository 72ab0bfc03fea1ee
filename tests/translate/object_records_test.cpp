// translate/object_records tests: being written.
#include <gtest/gtest.h>
