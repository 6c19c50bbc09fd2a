#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace JavaNET {

// The callbacks of a callback-style call; any of them may be empty.
template <class T>
using ResultCallback = std::function<void(const T&)>;
using EmptyResultCallback = std::function<void()>;
using ErrorCallback = std::function<void(int, int, const std::string&)>;
using TimeoutCallback = std::function<void()>;

// The callbacks of one call in flight.
class BaseSingleResponseHandler
{
public:
    BaseSingleResponseHandler(const ErrorCallback& errorCallback_, const TimeoutCallback& timeoutCallback_);
    virtual ~BaseSingleResponseHandler();
    BaseSingleResponseHandler(const BaseSingleResponseHandler&) = delete;
    BaseSingleResponseHandler& operator=(const BaseSingleResponseHandler&) = delete;

    ErrorCallback errorCallback;
    TimeoutCallback timeoutCallback;
};

// F is the call's result-callback type: one instantiation a result type,
// shared by every call and service with that result, and told apart at reply
// time by its dynamic type.
template <class F>
class GenericSingleResponseHandler : public BaseSingleResponseHandler
{
public:
    GenericSingleResponseHandler(const F& resultCallback_, const ErrorCallback& errorCallback_,
                                 const TimeoutCallback& timeoutCallback_)
        : BaseSingleResponseHandler(errorCallback_, timeoutCallback_)
        , resultCallback(resultCallback_)
    {
    }

    F resultCallback;
};

namespace Detail {

void LogNoResponseHandler(unsigned int correlator);
void LogDuplicateCorrelator(unsigned int correlator);
void LogInvalidHandlerType();

} // namespace Detail

// The listener R of a service answered from a registry of pending calls: the
// reply operations (written per service with the table of calls) take the
// call's entry out and run its result callback; errors and time-outs run the
// error or time-out callback of whatever call was pending. An entry leaves the
// registry before any of its callbacks runs, so callbacks may start calls.
template <class R>
class GenericResponseHandler : public virtual R
{
public:
    using HolderPtr = std::shared_ptr<BaseSingleResponseHandler>;

    ~GenericResponseHandler() override { responseHandlers.clear(); }

    // A correlator already filed keeps its first entry; the newcomer is told
    // through its error callback rather than left waiting for ever.
    void AddResponseHandler(unsigned int correlator, const HolderPtr& holder)
    {
        if (!holder)
            return;
        if (responseHandlers.emplace(correlator, holder).second)
            return;
        Detail::LogDuplicateCorrelator(correlator);
        const ErrorCallback callback = holder->errorCallback;
        if (callback)
            callback(255, 1, "Duplicate correlator");
    }

    HolderPtr GetAndRemoveResponseHandler(unsigned int correlator)
    {
        const auto found = responseHandlers.find(correlator);
        if (found == responseHandlers.end()) {
            Detail::LogNoResponseHandler(correlator);
            return HolderPtr();
        }
        HolderPtr holder = found->second;
        responseHandlers.erase(found);
        return holder;
    }

    template <class F>
    F GetResultCallback(unsigned int correlator)
    {
        const HolderPtr holder = GetAndRemoveResponseHandler(correlator);
        if (!holder)
            return F();
        const auto* typed = dynamic_cast<const GenericSingleResponseHandler<F>*>(holder.get());
        if (!typed) {
            // The call is out of the registry: it is told, not left waiting.
            LogResponseHandlerOfInvalidType();
            const ErrorCallback callback = holder->errorCallback;
            if (callback)
                callback(0, 2, "Reply of another kind than the call's");
            return F();
        }
        return typed->resultCallback;
    }

    void LogResponseHandlerOfInvalidType() const { Detail::LogInvalidHandlerType(); }

    void HandleError(unsigned int correlator, int category, int code, const std::string& message) override
    {
        const HolderPtr holder = GetAndRemoveResponseHandler(correlator);
        if (!holder)
            return;
        const ErrorCallback callback = holder->errorCallback;
        if (callback)
            callback(category, code, message);
    }

    void HandleTimeout(unsigned int correlator) override
    {
        const HolderPtr holder = GetAndRemoveResponseHandler(correlator);
        if (!holder)
            return;
        const TimeoutCallback callback = holder->timeoutCallback;
        if (callback)
            callback();
    }

    std::size_t GetPendingCount() const { return responseHandlers.size(); }
    bool IsPending(unsigned int correlator) const { return responseHandlers.count(correlator) != 0; }

protected:
    // A call's entry, filed under the correlator its request got.
    template <class F>
    void FileCall(unsigned int correlator, const F& resultCallback, const ErrorCallback& errorCallback,
                  const TimeoutCallback& timeoutCallback)
    {
        AddResponseHandler(correlator,
                           std::make_shared<GenericSingleResponseHandler<F>>(resultCallback, errorCallback,
                                                                              timeoutCallback));
    }

    // A reply: the pending call's result callback, when it was filed for F.
    template <class F, class... Result>
    void RunResultCallback(unsigned int correlator, const Result&... result)
    {
        const F callback = this->template GetResultCallback<F>(correlator);
        if (callback)
            callback(result...);
    }

private:
    std::map<unsigned int, HolderPtr> responseHandlers;
};

} // namespace JavaNET
