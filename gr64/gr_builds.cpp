// The graphics library's builds of core operations: it shows no pages, so its contexts keep
// the template's constant page table.
#include "gr64/gr_builds.h"

#include "common/context/context.h"

void GrInstallCoreBuilds() {
    CtxSetCopyPageTable(0);
}
