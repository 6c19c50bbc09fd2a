// The input tests' keyboard and frame helpers, for the player's commands.
#include "library/dev/src/ipt/tests/support/TestInput.cpp"
