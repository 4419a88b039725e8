// Runs the built qorvhost as a separate program.
#pragma once

#include <string>

// Runs "qorvhost ARGS" (ARGS as a shell would split them) and answers its exit code (-1 when
// it did not end normally); *output receives what it printed on stdout and stderr.
int RunHost(const std::string& args, std::string* output);
