// The description image's records are packed: a test reads a field by value, since binding a
// reference to it (as EXPECT_EQ does) may name a misaligned object.
#pragma once

template <typename T> T Field(T value) {
    return value;
}
