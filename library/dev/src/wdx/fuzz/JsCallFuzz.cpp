// Page scripts pass any values to Client.exec and Client.execAndCall: every
// array, through both queues, must be run or refused without a crash, and
// every result script must be written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/wdx/LuaProcessor.h"
#include "platform/webcore/WebCore.h"

namespace {

const char* const kNames[] = {"F",          "T.f",    "T.g",     "os.execute", "Open",    "a.b.c", "",
                              "loadstring", "_G.F",   "Fails",   "T",          "Missing", "F.x",   "..."};
constexpr std::size_t kMaxValues = 600;

class Input
{
public:
    // Keeps a pointer to the fuzzer's buffer without copying it, so an Input must not outlive the
    // call that received the buffer.
    Input(const uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool AtEnd() const { return at >= size; }
    // Past the end it yields 0 and does not advance, so readers need no length check, but a loop
    // that reads must test AtEnd or it would go on over zeros.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    template <class T>
    T Read()
    {
        // Bytes are gathered one at a time and copied, which avoids an unaligned read from the
        // buffer. A value cut short by the end of input is filled up with zeros.
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

WebEngine::JSValue NextValue(Input& input)
{
    switch (input.Byte() % 8) {
    case 0:
        return WebEngine::JSValue((input.Byte() & 1) != 0);
    case 1:
        return WebEngine::JSValue(input.Read<int32_t>());
    case 2:
        // Any bit pattern is possible here, so NaN, infinities and values beyond the range of an
        // integer reach the conversions too.
        return WebEngine::JSValue(input.Read<double>());
    case 3: {
        std::string text;
        // The length byte allows up to 255 characters. The AtEnd test ends the text early instead
        // of padding it with zeros, and zero bytes inside it are kept.
        for (uint8_t n = input.Byte(); n > 0 && !input.AtEnd(); --n)
            text += static_cast<char>(input.Byte());
        return WebEngine::JSValue(text);
    }
    case 4:
        return WebEngine::JSValue::Null();
    case 5:
        return WebEngine::JSValue();
    case 6:
        return WebEngine::JSValue::Object();
    default:
        return WebEngine::JSValue(kNames[input.Byte() % (sizeof kNames / sizeof kNames[0])]);
    }
}

LuaPlus::LuaState* Setup()
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    // T.f returns its two arguments swapped, then a table and a text holding a quote, a backslash,
    // CR and LF, the characters a result script has to escape.
    state->DoString("function F(...) return ... end\n"
                    "function Fails() error('failed') end\n"
                    "T = { f = function(a, b) return b, a, {}, 'q\"\\\\\\r\\n' end, g = 3 }\n"
                    "BrowserHelpers = { Open = function() return true end }\n"
                    "a = { b = {} }\n");
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // State and engine are built once per process and shared by all inputs, so anything a call
    // leaves in Lua is seen by the next input.
    static LuaPlus::LuaState* const state = Setup();
    static WebEngine::WebCore* const engine = WebEngine::WebCore::GetCreate(1, true, 0);
    Input input(data, size);
    WebEngine::WebView* const view = engine->createWebView(0, 0, false, false, 70);
    WDX::LuaProcessor processor;
    while (!input.AtEnd()) {
        const bool withResults = (input.Byte() & 1) != 0;
        std::vector<WebEngine::JSValue> values;
        // One byte in eight asks for the long array. Otherwise a second byte gives 0 to 11 values:
        // bytes 3 and 26 give 26 % 12 = 2.
        const std::size_t count = input.Byte() % 8 == 0 ? kMaxValues : input.Byte() % 12;
        for (std::size_t i = 0; i < count && !input.AtEnd(); ++i)
            values.push_back(NextValue(input));
        const WebEngine::JSArguments arguments = WebEngine::CreateJSArguments(values);
        if (withResults)
            processor.QueueCallAndReturn(view, arguments);
        else
            processor.QueueCall(view, arguments);
    }
    // All calls of the input are queued before any runs. Afterwards both queues must be empty and
    // the Lua stack back at level 0, or leftovers would pile up over the inputs sharing this
    // state.
    processor.RunQueues();
    if (processor.GetQueuedCallCount() != 0 || lua_gettop(state->GetCState()) != 0)
        std::abort();
    // The view goes only after the queues have run, because the queued calls were made for it.
    view->destroy();
    return 0;
}
