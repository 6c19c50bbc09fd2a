// The input tests' keyboard and frame helpers, for the camera commands.
#include "ipt/tests/support/TestInput.cpp"
