#include "library/dev/src/msg/login/LoginMessages.h"

#include <cryptopp/misc.h>

namespace MESSAGE {
namespace LoginService {

void WipeString(std::string& text)
{
    if (!text.empty())
        CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(&text[0]), text.size());
    text.clear();
}

void ChallengeAnswer::Wipe()
{
    WipeString(login);
    WipeString(password);
    WipeString(additional);
    WipeString(challenge);
}

void MatrixAnswer::Wipe()
{
    WipeString(first);
    WipeString(values);
}

} // namespace LoginService
} // namespace MESSAGE
