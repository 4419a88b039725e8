// The external settings interface as far as the core relies on it.
#include "common/rules/api_services.h"

namespace {
int userCodeFeature = 0;
} // namespace

int UserCodeFeatureEnabled() {
    return userCodeFeature;
}

void UserCodeFeatureForce(int on) {
    userCodeFeature = on != 0 ? 1 : 0;
}

int PluginCallsEnabled() {
    return 1;
}
