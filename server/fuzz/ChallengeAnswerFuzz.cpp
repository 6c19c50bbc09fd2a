// The encrypted challenge answer comes from any client: byte 0 chooses
// whether the rest goes through the decryptor as a ciphertext, or through
// the answer's reader and the check as a decrypted plaintext.
#include <cstddef>
#include <cstdint>
#include <string>

#include <cryptopp/secblock.h>
#include <log4cxx/logger.h>

#include "library/dev/src/net/Data.h"
#include "server/CannedData.h"
#include "server/LoginKey.h"
#include "server/LoginService.h"
#include "server/Passwords.h"
#include "server/Randomness.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace {

struct Stand
{
    Stand()
    {
        BriskServer::GetLogger()->setLevel(log4cxx::Level::getOff());
        // One iteration: the check runs at every input.
        BriskServer::Account account;
        account.login = "Ada";
        account.salt = "salt";
        account.iterations = 1;
        account.hash = BriskServer::HashPassword("pw", account.salt, 1);
        account.avatars = {1001};
        data.accounts[account.login] = account;
        data.avatars[1001].characteristics.avatarId = 1001;
    }
    BriskServer::CannedData data;
    BriskServer::Randomness randomness{true, 1};
    BriskServer::SessionTable sessions;
    BriskServer::LoginKey key;
    BriskServer::LoginService service{data, randomness, sessions, key};
};

Stand& GetStand()
{
    static Stand* const stand = new Stand();
    return *stand;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    Stand& stand = GetStand();
    stand.sessions.CloseAll();
    BriskServer::Session& session = stand.sessions.Open(1);
    // The challenge the seeds answer.
    session.challenge = "00112233445566778899aabbccddeeff";
    if (data[0] % 2 == 0) {
        BriskServer::Request request;
        request.type = 65;
        request.serviceCode = "LIS";
        request.body = NET::Data(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
        stand.service.Handle(session, request);
    } else {
        const CryptoPP::SecByteBlock plaintext(data + 1, size - 1);
        stand.service.CheckDecryptedAnswer(session, plaintext);
    }
    return 0;
}
