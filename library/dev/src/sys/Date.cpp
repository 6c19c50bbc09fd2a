/*
 * Holds the build time of the program and gives out its parts. The constructor takes it from
 * LUMEN_BUILD_TIMESTAMP, as seconds since the epoch, or else from the compiler's date and time
 * text. The getters just read the stored value.
 */
#include "library/dev/src/sys/Date.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace SYS {

namespace {

#ifdef LUMEN_BUILD_TIMESTAMP
boost::posix_time::ptime BuildTime()
{
    return boost::posix_time::from_time_t(static_cast<std::time_t>(LUMEN_BUILD_TIMESTAMP));
}
#else
// The compile time of this file stands in for the link time stamp that an
// ELF program does not carry. The compiler takes it from SOURCE_DATE_EPOCH
// (UTC) when that is set.
boost::posix_time::ptime BuildTime()
{
    static const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Room for the three letters that "%3s" reads and the terminator.
    char month[4] = {};
    int day = 0;
    int year = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // A day below ten is padded with a blank in __DATE__, which %d skips. Text that cannot be read
    // gives the epoch.
    if (std::sscanf(__DATE__, "%3s %d %d", month, &day, &year) != 3
        || std::sscanf(__TIME__, "%d:%d:%d", &hours, &minutes, &seconds) != 3)
        return boost::posix_time::from_time_t(0);
    const char* found = std::strstr(months, month);
    if (!found)
        return boost::posix_time::from_time_t(0);
    // Each name takes three letters: "Mar" is found at offset 6, and 6 / 3 + 1 is month 3.
    const int monthNumber = static_cast<int>((found - months) / 3) + 1;
    const boost::gregorian::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(monthNumber),
                                      static_cast<unsigned short>(day));
    return boost::posix_time::ptime(date, boost::posix_time::hours(hours) + boost::posix_time::minutes(minutes)
                                              + boost::posix_time::seconds(seconds));
}
#endif

} // namespace

Date::Date()
    : value(BuildTime())
{
}

int Date::GetYear() const
{
    // A special value, such as not-a-date-time, has no calendar fields, so it is tested first and
    // gives 0.
    return value.is_special() ? 0 : static_cast<int>(value.date().year());
}

int Date::GetMonth() const
{
    return value.is_special() ? 0 : static_cast<int>(value.date().month());
}

int Date::GetDay() const
{
    return value.is_special() ? 0 : static_cast<int>(value.date().day());
}

int Date::GetHours() const
{
    return value.is_special() ? 0 : static_cast<int>(value.time_of_day().hours());
}

int Date::GetMinutes() const
{
    return value.is_special() ? 0 : static_cast<int>(value.time_of_day().minutes());
}

int Date::GetSeconds() const
{
    return value.is_special() ? 0 : static_cast<int>(value.time_of_day().seconds());
}

std::string Date::ToString() const
{
    // The month appears as a short name, not as a number.
    return boost::posix_time::to_simple_string(value);
}

} // namespace SYS
