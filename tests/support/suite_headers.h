// Headers nearly every test file reads, compiled once a suite: the test framework's and the
// standard library's are two thirds of a test file's compile time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
