// The input tests' keyboard and frame helpers, for the camera commands.
#include "library/dev/src/ipt/tests/support/TestInput.cpp"
