// The preview: what a run would do in the current directory, with nothing done.
#pragma once

namespace app {

// Prints each rename the run would attempt, why it would not be carried out where it would not,
// and the counts, on standard output. Touches nothing. Returns the exit status.
int preview();

}  // namespace app
