#pragma once

#include <map>
#include <string>

#include "library/dev/src/gaf/GameEngineComponent.h"
#include "platform/webcore/WebCore.h"

namespace GUI { class Widget; }

namespace WDX {

// Runs, once a frame on the loop thread, what web pages asked of Lua: it
// updates the engine (whose notifications queue the page calls), runs the
// queued calls, emits the GUI signals that web views queued and reports a
// pending connection error.
class LuaProcessor : public GAF::GameEngineComponent
{
public:
    // Results a page may ask for; the Lua stack holds them all.
    static constexpr int32_t kMaxResultCount = 16;

    LuaProcessor() = default;
    ~LuaProcessor() override;
    LuaProcessor(const LuaProcessor&) = delete;
    LuaProcessor& operator=(const LuaProcessor&) = delete;

    bool Initialize(GAF::GameEngine&) override { return true; }
    void Release() override;
    void Compute() override;

    // The processor owns the arrays from here on.
    void QueueCall(WebEngine::WebView* view, WebEngine::JSArguments arguments);
    void QueueCallAndReturn(WebEngine::WebView* view, WebEngine::JSArguments arguments);
    void DropCalls(WebEngine::WebView* view);
    void QueueSignal(const std::string& signal, GUI::Widget* widget);
    void DropSignals(GUI::Widget* widget);
    void ConnectionError(const std::string& url);

    std::size_t GetQueuedCallCount() const { return calls.size() + callsAndReturns.size(); }
    std::size_t GetQueuedSignalCount() const { return signals.size(); }
    bool IsConnectionErrorPending() const { return connectionErrorPending; }

    // The queues of the compute, without the engine update.
    void RunQueues();

private:
    using CallQueue = std::multimap<WebEngine::WebView*, WebEngine::JSArguments>;

    void RunCallQueue(CallQueue& queue, bool withResults);
    void RunCall(WebEngine::WebView* view, WebEngine::JSArguments arguments, bool withResults);
    void EmitSignals();
    void ReportConnectionError();

    CallQueue calls;
    CallQueue callsAndReturns;
    std::multimap<GUI::Widget*, std::string> signals;
    std::multimap<GUI::Widget*, std::string> emitting;
    bool connectionErrorPending = false;
    std::string failedUrl;
    // The view of the call being run, and whether that view's calls were
    // dropped meanwhile (its widget navigated or went away).
    WebEngine::WebView* runningView = nullptr;
    bool runningViewDropped = false;
};

// The conversions of page calls, shared with the fuzz targets.
namespace Bridge {

// The page function's script text from the Lua results at the top of the
// stack, popping them (the last result is written first).
std::string BuildResultScript(lua_State* L, const std::string& pageFunction, int32_t resultCount);
// Pushes the function a page's name resolves to; false, with the stack
// unchanged, when there is none.
bool PushResolvedFunction(lua_State* L, const std::string& name);
// The text of a string in a page script literal, quotes included.
std::string QuoteForScript(const std::string& text);

} // namespace Bridge

} // namespace WDX
