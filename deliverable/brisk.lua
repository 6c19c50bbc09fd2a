-- Run once the script layer is up, before the game engine starts.
print("brisk.lua loaded")
