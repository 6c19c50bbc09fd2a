#!/usr/bin/lua
print("x")
