#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/SysUtils.h"

namespace GAF {

// The player's country, found once a process by two web services through the
// downloader. Written on the downloader thread, read on the loop thread.
class GeolocationSingleton : public SYS::Singleton<GeolocationSingleton>
{
public:
    ~GeolocationSingleton() override;

    // "Country not found" after a failure; otherwise waits once for the
    // answer while there is no country yet (empty when a failure ended the wait).
    std::string GetCountry();
    bool HasCountry();

    void SetCountry(const std::string& country);
    void SetFailed();

    // The "ip" child of the address answer's root when it is an IP literal,
    // in its canonical form; empty otherwise (no document, no element, no
    // address). Only such a literal may be appended to the country URL.
    static std::string ReadAddressAnswer(const void* data, std::size_t size);
    // The country answer without its surrounding white space.
    static std::string ReadCountryAnswer(const std::string& text);

private:
    friend class SYS::Singleton<GeolocationSingleton>;
    GeolocationSingleton();

    SYS::Win32Event answerEvent;
    std::mutex mutex;
    std::string country;
    bool failed = false;
};

// "Geolocation": asks, without blocking the start, for the public address and
// then for its country ([Geolocation] WhatsMyIpUrl, GeolocationUrl, TimeOut).
class GeolocationInitializer : public InitializableComponent
{
public:
    static const int32_t kDefaultTimeOut = 10;

    const char* GetName() const override { return "Geolocation"; }
    bool Initialize(GameInitializer& initializer) override;

    const std::string& GetAddressService() const { return addressService; }
    const std::string& GetGeolocationService() const { return geolocationService; }
    int32_t GetTimeOut() const { return timeOut; }

private:
    std::string addressService;
    std::string geolocationService;
    int32_t timeOut = kDefaultTimeOut;
    // Never released: the country outlives the initializer, and the handlers
    // of a download still under way reach the singleton on the downloader thread.
    GeolocationSingleton* singleton = nullptr;
};

} // namespace GAF
