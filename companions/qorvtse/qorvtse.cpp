// Stand-in for the maker's terminal-server test library. Its one export answers what the
// environment variable QORV_TSE_ANSWER holds (default 0: not a terminal server), so tests
// can script every answer the driver may meet.
#include "win/wintypes.h"

#include <cstdlib>

QORV_EXPORT int _IsTSE_WMICOM_QORV_Printer_Driver() {
    const char* answer = std::getenv("QORV_TSE_ANSWER");
    return answer ? std::atoi(answer) : 0;
}
