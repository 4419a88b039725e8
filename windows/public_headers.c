/* The public headers of the deliverables, as a C11 program reads them after the platform's own
 * windows.h: the build fails where one needs C++ or the project's own headers. */
#include <windows.h>

#include "interfaces/qk770d64.h"
#include "interfaces/qorvdrv.h"
#include "interfaces/qorvexc.h"
