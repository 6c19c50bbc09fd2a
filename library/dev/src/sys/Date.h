#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace SYS {

// One date-time value; the default is the program's build time (UTC). The
// accessors answer 0 for the special values (not-a-date-time, infinities).
class Date
{
public:
    Date();
    explicit Date(const boost::posix_time::ptime& value)
        : value(value)
    {
    }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;

    // "2009-Jan-13 14:22:01".
    std::string ToString() const;
    const boost::posix_time::ptime& GetValue() const { return value; }

private:
    boost::posix_time::ptime value;
};

} // namespace SYS
