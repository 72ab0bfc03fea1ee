// translate/fonts_text tests: being written.
#include <gtest/gtest.h>
