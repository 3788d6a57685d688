#pragma once
// Something a request queue can send: it calls its result listeners once, when it has
// succeeded or failed.

#include <functional>
#include <string>

class IWebRequest {
public:
    using ResultListener = std::function<void(IWebRequest&)>;

    virtual ~IWebRequest() = default;
    virtual void Send() = 0;
    virtual void Add_pOnResult(ResultListener listener) = 0;
    // Not every request can take a listener back; those throw std::logic_error.
    virtual void Remove_pOnResult(const ResultListener& listener) = 0;
    // Names the request in queues and messages.
    virtual std::string ToString() const = 0;
};
