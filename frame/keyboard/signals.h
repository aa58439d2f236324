// The process's signals (on Windows, the console's control events) as the keyboard sees them:
// the platform's ways of saying Ctrl+Break, and the pause of a waiting key read. Implemented
// once per platform.
#pragma once

namespace frame {

// Linux: SIGINT and SIGQUIT set the break flag; the other terminating signals hand the terminal
// back first; the job-control stops hand it back before the process stops, and a continue takes
// it again. Windows: the console control handler for Ctrl+Break and the window's closing.
void install_signal_handlers();
// Puts back what the process found, with the terminal handed back; but from then on a break
// (SIGINT or SIGQUIT; Ctrl+C or Ctrl+Break) ends the process at once with `exit_status`, not by
// its signal, so the run's status stands.
void remove_signal_handlers(int exit_status);

// 20 milliseconds at most, so a waiting read takes almost no processor time. On Windows the
// wait is on the console's input, which a key ends early.
void pause_between_key_reads();

}  // namespace frame
