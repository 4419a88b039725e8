// This library's own builds of core operations, plugged into the core's variation points when
// the library is loaded.
#pragma once

void GrInstallCoreBuilds();
