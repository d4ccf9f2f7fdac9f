/*
 * Hands the command line to talviren_main and returns its exit status.
 */
#include "talviren.h"

int main(int argc, char** argv) {
  return talviren_main(argc, argv);
}
