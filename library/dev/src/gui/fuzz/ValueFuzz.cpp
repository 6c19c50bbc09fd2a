// Property values come from screen documents and styles: durations, colours,
// alignments and size policies over any text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gui/Alignment.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

// The text goes between XML tags, so the three markup characters become entities: "a<b" turns into
// "a&lt;b". Unescaped, a '<' would open a tag and the size policy reader would no longer see the
// value whole. Other bytes pass unchanged, so the document can still be refused.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* name : {"Quarrow.GUI", "Quarrow.XML", "Quarrow.SYS"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    return XML::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        GUI::Registration::ParseDurationInMs(text);
    } catch (const std::exception&) {
        // A bad duration is the reader's WARN; nothing else may escape.
    }
    GetColorByString(text);
    GUI::Registration::ParseBool(text);
    GUI::IsGrowingSizeType(text);
    // Codes stay within 0 to 3 and print back to themselves.
    const GUI::AlignmentCodes codes = GUI::ParseAlignment(text);
    // The codes must survive the trip, not the text: "Qt::AlignCenter" gives 2 and 2, prints as
    // "Qt::AlignHCenter|Qt::AlignVCenter" and parses to 2 and 2 again.
    if (codes.horizontal < 0 || codes.horizontal > 3 || codes.vertical < 0 || codes.vertical > 3 ||
        GUI::ParseAlignment(GUI::AlignmentToString(codes.horizontal, codes.vertical)) != codes)
        __builtin_trap();

    // One input feeds two values: "Fixed\n3" gives the type "Fixed" and the stretch "3". Without a
    // newline the type is the whole text; the npos test matters because npos + 1 wraps to 0 and
    // would copy the text into the stretch as well.
    const std::string::size_type split = text.find('\n');
    const std::string type = text.substr(0, split);
    const std::string stretch = split == std::string::npos ? std::string() : text.substr(split + 1);
    const std::string policy = "<sizepolicy><hsizetype>" + Escaped(type) + "</hsizetype><horstretch>" +
                               Escaped(stretch) + "</horstretch><vsizetype>" + Escaped(stretch) +
                               "</vsizetype></sizepolicy>";
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(policy.data(), policy.size()));
    if (document && document->GetRoot()) {
        int32_t horizontal = 0;
        int32_t vertical = 0;
        GUI::Registration::ReadSizePolicy(document->GetRoot(), horizontal, vertical);
        // -1 is the lowest stretch the reader may give, whatever the text says.
        if (horizontal < -1 || vertical < -1)
            __builtin_trap();
    }
    return 0;
}
