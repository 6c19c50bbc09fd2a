#pragma once

#include <map>
#include <string>

namespace LSD {

// One texture sent as a PNG image with an HTTP POST. Runs on the uploader's
// thread; every outcome is logged, never the cookies (they carry the session).
class UploadTask
{
public:
    UploadTask(const std::string& textureName, const std::string& address)
        : textureName(textureName), address(address)
    {
    }

    void Upload() const;

    const std::string& GetTextureName() const { return textureName; }
    const std::string& GetAddress() const { return address; }
    std::map<std::string, std::string>& GetCookies() { return cookies; }
    const std::map<std::string, std::string>& GetCookies() const { return cookies; }

    // Tests on the loopback address keep clear of the user's proxy.
    static void SetIgnoreHttpProxy(bool value);

private:
    std::string textureName;
    std::string address;
    std::map<std::string, std::string> cookies;
};

} // namespace LSD
