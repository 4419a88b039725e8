// Creation, hand-over and release of the device record.
#pragma once

#include "gr64/gr_pdev.h"

// Fills the device record's job fields (resolution, orientation, colour, banding, ...) from its
// settings; 1.
int GrInitPdevFromSettings(Pdev* pdev);
// Reads the paper's size, printable area and offsets from the settings into the record.
void GrReadPaperGeometry(Pdev* pdev);
// Puts the driver folder into "PATH" (under a lock) and leaves the folder in `buffer` (of
// `size` characters), or with `withLibrary` the full path of the output library; 1, or 0 when
// the folder cannot be found or does not fit.
int GrAddDriverDirToPath(Pdev* pdev, HANDLE printer, WCHAR* buffer, size_t size, int withLibrary);
// The Windows folder, a backslash and `name`; 0 with an empty buffer when it does not fit.
int GrWindowsDirFile(WCHAR* buffer, UINT size, const WCHAR* name);
int GrSameColorQualityDuplex(const void* a, const void* b);
// The old job's device mode with the new one's job fields, into `newDevmode`; only between
// this driver's device modes of the same size.
int GrTakeOverDevmode(const void* oldDevmode, void* newDevmode);
int GrMergeJobFields(void* target, const void* source);
