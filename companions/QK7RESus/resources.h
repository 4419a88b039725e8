// The resource library's table of resources, made from its descriptions when the library is
// built (make_resources.cpp writes it out as the library's data).
#pragma once

#include "win/resource_table.h"

#include <vector>

// Every resource: the texts, then the templates, pictures, icons and cursors, then the buttons'
// texts. The entries point into storage that lives as long as the program.
std::vector<QorvResource> MakeResources();
