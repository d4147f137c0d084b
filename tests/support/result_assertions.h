#pragma once

#include <gtest/gtest.h>

// A Result that should hold a value; on failure the test shows the error's message.
#define ASSERT_OK(result) ASSERT_TRUE((result).ok()) << (result).error().message
#define EXPECT_OK(result) EXPECT_TRUE((result).ok()) << (result).error().message
