// Stand-in for the region's user-interface resource library (the "us" one): resources only,
// made from the descriptions beside this file when the library is built (make_resources.cpp):
// the texts of the core and of every option (texts.cpp), the dialog templates of the pages
// (dialogs.cpp), the pictures and icons (pictures.cpp).
#include "win/resource_table.h"
#include "win/windows.h"

#include <iterator>

namespace {

#include "resource_tables/QK7RESus_resources.inc"

} // namespace

QORV_RESOURCE_DIRECTORY(kResources, std::size(kResources));
