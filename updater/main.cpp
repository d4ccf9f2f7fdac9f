/*
 * Hands the command line to morskale_main, whose result becomes the exit status.
 */
#include "morskale.h"

int main(int argc, char** argv) {
  return morskale_main(argc, argv);
}
