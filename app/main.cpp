// Process entry: the frame runs the renaming run once and ends with its exit status.
#include <cstdlib>

#include "app/run.h"
#include "frame/startup.h"

int main(int argc, char** argv) { std::exit(frame::run_program(argc, argv, app::MAIN)); }
