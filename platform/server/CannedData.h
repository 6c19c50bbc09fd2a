#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "msg/AvatarCharacteristicsMessage.h"
#include "msg/login/LoginMessages.h"

namespace BriskServer {

// server.json: what the login and the session table need of the server.
struct ServerSettings
{
    // The partition the login hands out first.
    std::uint32_t partitionBase = 1;
    // The login reply's connection ticket.
    std::string connectionTicket;
    // Milliseconds since 1970, the login reply's server date; the dates of
    // the deterministic mode.
    std::uint64_t serverDate = 0;
    // Streams at once; further ones are closed at accept.
    std::uint32_t sessionLimit = 64;
    // The servers' version per service code, as the login reply reports them.
    std::map<std::string, std::uint32_t> serviceVersions;
    // The back end's path on the HTTP listener, before "/net/perform".
    std::string basePath = "/services";
};

// One account of accounts.json; the password only as its PBKDF2 hash.
struct Account
{
    // As MESSAGE::NormalizeNameCase gives it.
    std::string login;
    std::string salt;
    std::uint32_t iterations = 0;
    std::string hash;
    std::vector<std::uint32_t> avatars;
    std::vector<std::uint32_t> friends;
};

// One avatar of avatars.json: the characteristics record and what the
// login reply tells of it.
struct CannedAvatar
{
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    MESSAGE::LoginService::AvatarInformations informations;
    // The back end's money of the avatar ("money" and "credit").
    std::int32_t gold = 0;
    std::int32_t credit = 0;
};

// Every canned file, loaded and checked at start.
struct CannedData
{
    ServerSettings server;
    // By login.
    std::map<std::string, Account> accounts;
    // By avatar id.
    std::map<std::uint32_t, CannedAvatar> avatars;

    const Account* FindAccount(const std::string& login) const;
    const CannedAvatar* FindAvatar(std::uint32_t id) const;
};

// The loaders take the file's text: false and the reason for any fault
// (syntax, missing key, wrong type, out of range); `out` is then unchanged.
bool ParseServerSettings(const std::string& text, ServerSettings& out, std::string& reason);

// accounts.json: {"accounts": [{"login", "salt" and "hash" in hexadecimal,
// "iterations", "avatars", "friends"}]}; a login twice is refused.
bool ParseAccounts(const std::string& text, std::map<std::string, Account>& out, std::string& reason);
// avatars.json: {"avatars": [{"id", "name", ... }]}; keys of later issues
// (money, inventory, equipment) are carried in the file and not read yet.
bool ParseAvatars(const std::string& text, std::map<std::uint32_t, CannedAvatar>& out, std::string& reason);

// Loads every canned file of the folder; false with the failing file's path
// and the reason.
bool LoadCannedData(const std::string& folder, CannedData& out, std::string& file, std::string& reason);

} // namespace BriskServer
