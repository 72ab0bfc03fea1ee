// frame/data_bytes tests: being written.
#include <gtest/gtest.h>
