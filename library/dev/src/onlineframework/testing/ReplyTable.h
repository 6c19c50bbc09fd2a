#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"

namespace OnlineFramework {
namespace Testing {

// One row of a replies file: what the fake back end answers to a request of
// that service code and command.
struct ReplyRow
{
    std::string serviceCode;
    std::uint8_t command = 0;
    // "<cmd>*": answers every request of the command, never used up.
    bool everyRequest = false;
    int line = 0;
    JavaNET::Testing::BackEndAnswer answer;
};

// A request that found no row: it got no answer.
struct UnansweredRequest
{
    std::string serviceCode;
    std::uint8_t command = 0;
    std::uint32_t correlator = 0;
};

// Scripted answers of the fake back end, read from rows, a line each:
//   <SVC> <cmd>[*] [delay:<ms>] reply <values>     version word, then the values
//   <SVC> <cmd>[*] [delay:<ms>] raw <values>       exactly the values
//   <SVC> <cmd>[*] [delay:<ms>] error <errorType> <errorCode> "<details>"
//   <SVC> <cmd>[*] [delay:<ms>] silent | close | status <n>
// Values: bool: u8: i16: u16: i32: u32: i64: u64: f32: f64: str:"..." hex:,
// little-endian, each aligned to its size from the body's start (texts: a
// 32-bit length, then the bytes). "#" starts a comment.
// A request takes the first unused row of its service and command; a resend
// (same correlator) keeps its row.
class ReplyTable
{
public:
    // Adds the rows of the text; at the first bad one nothing is added and
    // the error reads "<file>:<line>: <reason>".
    bool Read(const std::string& text, const std::string& fileName, std::string& error);
    bool Load(const std::string& path, std::string& error);

    const std::vector<ReplyRow>& GetRows() const { return rows; }

    // The answers of the fake from now on; the table outlives the fake or is
    // taken off it first (SetResponder(nullptr)).
    void Script(JavaNET::Testing::FakeBackEnd& backEnd);
    // The row's answer for the request; silence without one.
    JavaNET::Testing::BackEndAnswer Answer(const JavaNET::Testing::BackEndRequest& request);
    // Requests without a row, each once, in their order of arrival.
    std::vector<UnansweredRequest> GetUnanswered() const;

private:
    using RequestKey = std::tuple<std::string, std::uint8_t, std::uint32_t>;

    mutable std::mutex mutex;
    std::vector<ReplyRow> rows;
    std::vector<bool> used;
    std::map<RequestKey, std::size_t> taken;
    std::set<RequestKey> refused;
    std::vector<UnansweredRequest> unanswered;
};

} // namespace Testing
} // namespace OnlineFramework
