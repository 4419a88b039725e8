// The filter plug-ins of the output channel: the chain of paths handed to the first filter and
// the function table a filter hands back.
#pragma once

#include "gr64/gr_pdev.h"
#include "interfaces/filter.h"

#include <cstddef>

struct PluginEntryList;
struct PluginIdList;

// The install paths of the listed filters that have one, in list order, then the output
// library's path and a null entry (counted); null when no filter has a path, the output path
// is null or memory is short (nothing is left allocated).
PluginIdList* GrBuildFilterChain(const PluginEntryList* filters, const char* outputLibraryPath);
// Frees a chain of GrBuildFilterChain.
void GrFreeFilterChain(PluginIdList* chain);
// Binds the filter table of the loaded first filter (`outputModule`); 1 when bound.
int GrBindFilterInterface(Pdev* pdev);
// Frees the record's filter list and chain and turns the chain off.
void GrDropFilters(Pdev* pdev);
