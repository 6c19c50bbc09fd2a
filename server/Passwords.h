#pragma once

#include <cstdint>
#include <string>

namespace BriskServer {

struct Account;

// PBKDF2 with HMAC-SHA256: 32 bytes of hash.
std::string HashPassword(const std::string& password, const std::string& salt, std::uint32_t iterations);

// The hash of `password` against the account's, compared in constant time;
// without an account a stand-in hash is computed all the same, so that an
// unknown login takes as long as a wrong password.
bool PasswordMatches(const Account* account, const std::string& password);

// The iterations of a new entry.
const std::uint32_t kDefaultIterations = 20000;

// An accounts.json entry for the login and password, with a fresh salt.
std::string FormatAccountEntry(const std::string& login, const std::string& password);

} // namespace BriskServer
