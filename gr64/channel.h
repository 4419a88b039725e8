// The output channel of a job: the output library bound at document start, its document and
// page calls, and its release at document end.
#pragma once

#include "gr64/gr_pdev.h"

// Loads the output library by its full path in the driver folder, binds its write call and
// opens the document; 0 when it cannot be loaded.
int GrBindOutput(Pdev* pdev, DWORD jobId);
void GrChannelStartPage(Pdev* pdev);
// 0 when the page end is refused.
int GrChannelEndPage(Pdev* pdev);
// Ends and closes the document and unloads the library.
void GrChannelEndDoc(Pdev* pdev);
