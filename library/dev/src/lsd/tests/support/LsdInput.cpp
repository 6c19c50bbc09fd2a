// The input tests' keyboard and frame helpers, for the player's commands.
#include "ipt/tests/support/TestInput.cpp"
