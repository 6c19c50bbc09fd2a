#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace TST {

// What this process's open descriptors point at, as /proc shows it
// ("socket:[1234]", "/tmp/dir/file", "pipe:[99]").
std::set<std::string> OwnDescriptorTargets();

// A shell command that writes, one line each, what the descriptors of the
// shell running it point at, for a child to learn what it inherited.
std::string ListInheritedDescriptorsCommand(const std::string& listingPath);
// The lines written by that command.
std::set<std::string> ReadDescriptorListing(const std::string& listingPath);

// "<descriptor> <target>" of every socket and pipe of this process that a
// program it starts would inherit (FD_CLOEXEC unset).
std::set<std::string> InheritableSocketsAndPipes();

// Descriptors of the inheritable sockets whose peer has this port: a client's
// connections to a server of the test, not the server's own.
std::set<int> InheritableSocketsConnectedTo(uint16_t port);

// The sockets among `targets`.
std::set<std::string> Sockets(const std::set<std::string>& targets);

} // namespace TST
