#pragma once

#include "cli/CommandLine.h"

namespace brl {

// `brlmb sample DIR [--seed N] [--password-file FILE]`: builds the sample agency in DIR, which
// must be empty or not there yet, and prints a summary with the trainer's clerk id and password
// (shown this once, written to no log).
ExitStatus runSample(const CommandLine& line);

} // namespace brl
