// Where the tests find the built modules and the project's data files.
#pragma once

#include <string>

std::string TestBinDir();    // the build's bin folder (deliverables, companions, qorvhost)
std::string TestSourceDir(); // the source tree (models/, fuzz corpora)
