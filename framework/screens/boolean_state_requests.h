#pragma once
// One on/off setting that many independent callers want changed at the same time (the back
// key blocked by several screens, UI input by several loaders, a sound channel muted by
// several systems).
//
// Each caller files a request (source, priority, wanted state). The highest priority wins;
// requests of that priority that disagree go to ResolveConflict (by default the default
// state); with no request the default state holds. The result is pushed through the setter
// only when it differs from what the getter reads, so the controlled thing may also be
// changed behind the set's back.
//
// Sources are engine objects held through weak handles: a source that is destroyed while
// its request stands reads null and its request is dropped at the next evaluation. A plain
// caller that is not an engine object names itself with a Context. Updating a standing
// request allocates nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "platform/core/object.h"

class BooleanStateRequests {
public:
    static constexpr const char* LOG_TAG = "[BooleanStateRequests] ";
    static constexpr int DEFAULT_PRIORITY = 0;

    using DSetState = std::function<void(bool state)>;
    using DGetState = std::function<bool()>;

    // Which fields of a request make it "the same request" when it is filed again.
    enum class ERequestField : std::int32_t {
        NULL_ = 0,
        SOURCE = 1,
        PRIORITY = 2,
        STATE = 4,
    };
    static constexpr ERequestField DEFAULT_ID_FIELDS = ERequestField::SOURCE;

    struct Request {
        Request(platform::Object* source, int priority, bool state)
                : _source(source), _priority(priority), _state(state) {}
        platform::Ref<platform::Object> _source;  // reads null once the source is destroyed
        int _priority = DEFAULT_PRIORITY;
        bool _state = false;
    };

    // A named request source for callers that are not engine objects. It must outlive its
    // requests, or be withdrawn first; a destroyed Context reads null like any source.
    class Context : public platform::Object {
    public:
        Context() : Context("Anon") {}
        explicit Context(std::string name) : _name(std::move(name)) { this->name(_name); }
        std::string ToString() const { return _name; }
        std::string TypeName() const override { return "Context"; }
        std::string _name = "Anon";
    };

    BooleanStateRequests(DSetState setState, DGetState getState, bool defaultState,
                         ERequestField requestIdFields = DEFAULT_ID_FIELDS);
    virtual ~BooleanStateRequests() = default;
    BooleanStateRequests(const BooleanStateRequests&) = delete;
    BooleanStateRequests& operator=(const BooleanStateRequests&) = delete;
    BooleanStateRequests(BooleanStateRequests&&) = default;
    BooleanStateRequests& operator=(BooleanStateRequests&&) = default;

    // True files (or updates) the source's request, false withdraws it.
    void RequestState(bool wantRequest, platform::Object* source, int priority, bool wantState);
    void SetDefaultState(bool defaultState);
    // Drops every request and applies the default.
    void Clear();
    // action(source, priority, state) for each request in the order first filed.
    void ForEachStateRequest(const std::function<void(platform::Object*, int, bool)>& action) const;

    bool _pDefaultState() const { return _defaultState; }
    ERequestField _pRequestIdFields() const { return _requestIdFields; }

    // The text a log line gives a request source: a Context's name, an engine object's
    // "name (Type)", "null" for none.
    static std::string SourceText(const platform::Object* source);

protected:
    // Decides between requests of the winning priority that want different states.
    virtual bool ResolveConflict(int priority);

    void ResetState();
    void AddStateRequest(platform::Object* source, int priority, bool state);
    void RemoveStateRequest(platform::Object* source, int priority, bool state);
    std::list<Request>::iterator FindRequest(const platform::Object* source, int priority, bool state);
    bool GetDesiredState(bool isRefreshing);
    void CheckState(const DSetState& onWrongState, bool isRefreshing);
    void RefreshState();

private:
    DSetState _setState;
    DGetState _getState;
    bool _defaultState = false;
    ERequestField _requestIdFields = DEFAULT_ID_FIELDS;
    std::list<Request> _requests;
};

constexpr BooleanStateRequests::ERequestField operator|(BooleanStateRequests::ERequestField a,
                                                        BooleanStateRequests::ERequestField b) {
    return static_cast<BooleanStateRequests::ERequestField>(static_cast<std::int32_t>(a) |
                                                            static_cast<std::int32_t>(b));
}
constexpr bool HasField(BooleanStateRequests::ERequestField set, BooleanStateRequests::ERequestField field) {
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(field)) != 0;
}
// "SOURCE | PRIORITY", "NULL" for none.
std::string ERequestFieldName(BooleanStateRequests::ERequestField fields);
