// failure_of.h: what a piece of code raises, for tests of the failure numbers.
#pragma once

#include "failure.h"

// The failure number that `f` raises, or 0 when it returns normally.
template <class F>
int failure_of(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}
