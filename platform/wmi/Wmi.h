#pragma once

// A small stand-in for the management instrumentation service: namespaces
// of classes whose instances are read from the running system (the files
// under /etc, /proc and /sys, below $BRISK_SYSTEM_ROOT when that is set),
// queried with a small WQL: "SELECT * FROM <class>" and an optional
// "WHERE <name> = <value> [AND <name> = <value>...]".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WMI {

// Result codes as the service gives them.
constexpr uint32_t kOk = 0;
constexpr uint32_t kNotFound = 0x80041002;
constexpr uint32_t kInvalidNamespace = 0x8004100E;
constexpr uint32_t kInvalidClass = 0x80041010;
constexpr uint32_t kInvalidQuery = 0x80041017;
constexpr uint32_t kInvalidQueryType = 0x80041018;

// A property's value, with the service's type numbers.
struct Value
{
    enum Type : uint16_t
    {
        kEmpty = 0,
        kNull = 1,
        kInt16 = 2,
        kInt32 = 3,
        kReal64 = 5,
        kText = 8,
        kBoolean = 11,
        kUInt8 = 17,
        kUInt16 = 18,
        kUInt32 = 19,
    };
    Type type = kEmpty;
    int64_t number = 0; // integers and booleans
    double real = 0;
    std::string text; // UTF-8

    static Value Null() { return Value{kNull, 0, 0, {}}; }
    static Value Text(const std::string& t) { return Value{kText, 0, 0, t}; }
    static Value UInt32(uint32_t n) { return Value{kUInt32, n, 0, {}}; }
    static Value Int32(int32_t n) { return Value{kInt32, n, 0, {}}; }
    static Value Boolean(bool b) { return Value{kBoolean, b ? 1 : 0, 0, {}}; }
    // The text a WHERE clause compares with.
    std::string Compared() const;
};

// One instance: its properties by name (compared without case).
class Object
{
public:
    void Set(const std::string& name, const Value& value);
    uint32_t Get(const std::string& name, Value& value) const;

private:
    std::map<std::string, Value> properties; // lower-case names
};

// A parsed query.
struct Query
{
    std::string className;
    std::vector<std::pair<std::string, std::string>> conditions; // name, value
};
// kOk, or kInvalidQuery with nothing parsed.
uint32_t ParseQuery(const std::string& text, Query& query);

using ClassProvider = std::function<std::vector<Object>()>;

// A connection to one namespace ("ROOT\\CIMV2").
class Services
{
public:
    uint32_t ExecQuery(const std::string& language, const std::string& text, std::vector<Object>& objects) const;

private:
    friend uint32_t ConnectServer(const std::string&, std::unique_ptr<Services>&);
    std::string name;
};
uint32_t ConnectServer(const std::string& path, std::unique_ptr<Services>& services);

// Tests: a class of their own in a namespace ("CIMV2"), replacing any of that name.
void RegisterClass(const std::string& nameSpace, const std::string& className, ClassProvider provider);
void UnregisterClass(const std::string& nameSpace, const std::string& className);
// Tests: sees every query text executed.
void SetQueryObserver(std::function<void(const std::string&)> observer);

} // namespace WMI
