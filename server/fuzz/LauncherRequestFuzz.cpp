// Launch, update and notification requests come from any local process, the
// feed file from the data folder: byte 0 even, the rest is a request (byte 1
// picks the method, the rest is the path and query) through the site's
// router and templates; odd, the rest is a feed.json text through its
// loader, whose packages then make a feed. Every XML answer must parse, and
// no answer names a file that is not an image or a listed package.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/Exception.h>

#include "server/LaunchSite.h"

namespace {

struct Site
{
    Site()
    {
        folder = std::filesystem::temp_directory_path() / ("launcher-request-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "launcher/images");
        std::filesystem::create_directories(folder / "update/packages");
        std::ofstream(folder / "launcher/images/skin.png") << "png";
        std::ofstream(folder / "update/packages/patch_1229.zip") << "package";
        std::ofstream(folder / "update/packages/patch_1229.zip.sig") << "signature";
        std::ifstream in(std::string(BRISK_SERVER_DATA_DIR) + "/launcher/Launcher.xml.in");
        std::ostringstream text;
        text << in.rdbuf();
        site.SetContent(text.str(), {"skin.png"}, {{"patch_1229.zip", 1229, 7}}, folder.string());
        BriskServer::LaunchSite::Addresses addresses;
        addresses.httpPort = 8080;
        addresses.port = 9000;
        addresses.clockPort = 9000;
        addresses.baseUrl = "http://127.0.0.1:8080/services";
        site.SetAddresses(addresses);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(Get().folder, error);
        });
    }
    static Site& Get()
    {
        static Site* const site = new Site();
        return *site;
    }
    std::filesystem::path folder;
    BriskServer::LaunchSite site;
};

void MustParse(const std::string& text)
{
    try {
        Poco::XML::DOMParser parser;
        Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(text);
    } catch (const Poco::Exception&) {
        std::abort();
    }
}

void Check(const Site& site, const BriskServer::SiteAnswer& answer)
{
    if (answer.contentType.rfind("text/xml", 0) == 0)
        MustParse(answer.body);
    if (answer.file.empty())
        return;
    const std::filesystem::path file(answer.file);
    const std::string name = file.filename().string();
    const bool image = file.parent_path() == site.folder / "launcher/images" && name == "skin.png";
    const bool package = file.parent_path() == site.folder / "update/packages"
                         && (name == "patch_1229.zip" || name == "patch_1229.zip.sig");
    if (!image && !package)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Site& site = Site::Get();
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if ((data[0] & 1) == 0) {
        static const char* const methods[] = {"GET", "HEAD", "POST", "PUT"};
        const std::string method = methods[data[1] % 4];
        const BriskServer::SiteAnswer answer = site.site.Answer(method, rest);
        Check(site, answer);
        return 0;
    }
    std::vector<BriskServer::FeedPackage> packages;
    std::string reason;
    if (!BriskServer::ParseUpdateFeed(rest, packages, reason))
        return 0;
    BriskServer::LaunchSite fed;
    fed.SetContent("<launcher/>", {}, packages);
    for (const BriskServer::FeedPackage& package : fed.GetPackages())
        MustParse(fed.FormatUpdateFeed(package.to - 1));
    MustParse(fed.FormatUpdateFeed(data[1]));
    return 0;
}
