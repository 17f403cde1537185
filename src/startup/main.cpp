// program_entry: the executable `mervane`.
#include "startup/process_args.hpp"
#include "startup/run.hpp"

int main(int argc, char** argv) {
  mervane::startup::init_process_args(argc, argv);
  mervane::startup::app_main();
}
