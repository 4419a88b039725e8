// The external settings interface as far as the core relies on it.
#include "common/rules/api_services.h"

int UserCodeFeatureEnabled() {
    return 0;
}

int PluginCallsEnabled() {
    return 1;
}
