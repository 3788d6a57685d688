/*
 * Gives the game one static entry point to its save data: a global group behind the typed
 * accessors, plus external groups found by id. Nearly everything goes through S(), which builds
 * the shared state on first use and marks the run as using save data. That mark lets the
 * frame-loop step bind Save() to the app close, once per run. Save() then writes the global group
 * first and the external groups after it. An engine reset clears only the per-run flags, so groups
 * and back-ends carry over into the next run.
 */
#include "framework/savedata/save_data_facade.h"

#include <utility>
#include <vector>

#include "framework/savedata/save_data_backend_player_prefs.h"
#include "framework/startup/app_open_close_events.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace QuarroEngine::SaveData {

using platform::Log;

struct SaveDataFacade::State {
    bool started = false;
    // Owned here and reached by groups through DefaultBackendRaw(); a group's own non-default
    // back-end is held apart from it.
    std::shared_ptr<ISaveDataBackend> defaultBackend;
    std::shared_ptr<SaveDataGroup> globalData;
    // The transparent comparator lets lookups use a string_view without building a std::string.
    std::map<std::string, std::shared_ptr<SaveDataGroup>, std::less<>> extGroups;
};

namespace {

// Binding Save() to the app close creates the app-events component, which only makes
// sense inside a running frame, and only for a run that uses save data at all. So the
// first use in a run asks for the binding and the next frame makes it.
bool g_usedThisRun = false;
bool g_boundThisRun = false;
// Kept across runs, unlike the two flags, so that the next binding can remove the listener added
// by the previous one; otherwise one close would save twice.
platform::ListenerToken g_saveOnAppClose;

void BindSaveToAppClose() {
    const auto onAppClose = AppOpenCloseEvents::_pOnAppClose();
    onAppClose.Remove(g_saveOnAppClose);  // bound by an earlier run: the event outlives runs
    // Last, so that the values other close listeners write are flushed with the rest.
    g_saveOnAppClose = onAppClose.AddLast([] { SaveDataFacade::Save(); });
    // The developer menu's "SAVE DATA FACADE" page (one button per group) registers here
    // once the debug menu exists.
}

// The bool exists only so that its initializer registers the reset handler during static
// initialization. Clearing both flags makes the next run ask for its binding again.
[[maybe_unused]] const bool g_applicationLoadedHook = [] {
    platform::Engine::resetting().Add([] {
        g_usedThisRun = false;
        g_boundThisRun = false;
    });
    return true;
}();

std::string BackendName(const std::shared_ptr<ISaveDataBackend>& backend) {
    return backend ? backend->_pSaveDataBackendId() : "null";
}

}  // namespace

void SaveDataFacade::JoinFrameLoop() {
    platform::Engine::Join(platform::FrameSlot::SaveDataBinding, [] {
        // Runs in its frame slot but does work at most once per run: a run that never touches save
        // data stops at the first test, a bound one at the second.
        if (!g_usedThisRun || g_boundThisRun) return;
        g_boundThisRun = true;
        BindSaveToAppClose();
    });
}

// Gives the state without starting it or marking the run as used, which S() does on top.
SaveDataFacade::State& SaveDataFacade::Raw() {
    static State state;
    return state;
}

SaveDataFacade::State& SaveDataFacade::S() {
    State& state = Raw();
    // Set on every call rather than only at the first start, because the state outlives a reset
    // while this flag does not.
    g_usedThisRun = true;
    if (!state.started) {
        // Marked first: building the global group reads the default back-end through here.
        state.started = true;
        if (!state.defaultBackend) {
            state.defaultBackend = std::make_shared<SaveDataBackend_PlayerPrefs>();
            Log::Info(std::string(LOG_TAG) + "InitDefaultBackend: " + state.defaultBackend->_pSaveDataBackendId());
        }
        // The default back-end has to be in place by now, since building the group reads it; in
        // the other order the group would find null.
        state.globalData = std::make_shared<SaveDataGroup>(GLOBAL_GROUP_ID, false);
        state.extGroups.clear();
    }
    return state;
}

// A borrowed pointer: it should not be kept, as SetDefaultBackend() may release the object behind
// it.
ISaveDataBackend* SaveDataFacade::DefaultBackendRaw() { return S().defaultBackend.get(); }

// ---- global group ---------------------------------------------------------------------

bool SaveDataFacade::HasKey(std::string_view key) { return S().globalData->HasKey(key); }
// Like the other accessors, this starts the facade if needed, so even a plain read leads to the
// app-close binding.
bool SaveDataFacade::GetBool(std::string_view key, bool defaultValue) {
    return S().globalData->GetBool(key, defaultValue);
}
std::int32_t SaveDataFacade::GetInt(std::string_view key, std::int32_t defaultValue) {
    return S().globalData->GetInt(key, defaultValue);
}
std::int64_t SaveDataFacade::GetLong(std::string_view key, std::int64_t defaultValue) {
    return S().globalData->GetLong(key, defaultValue);
}
std::uint64_t SaveDataFacade::GetULong(std::string_view key, std::uint64_t defaultValue) {
    return S().globalData->GetULong(key, defaultValue);
}
float SaveDataFacade::GetFloat(std::string_view key, float defaultValue) {
    return S().globalData->GetFloat(key, defaultValue);
}
double SaveDataFacade::GetDouble(std::string_view key, double defaultValue) {
    return S().globalData->GetDouble(key, defaultValue);
}
NullableString SaveDataFacade::GetString(std::string_view key, const NullableString& defaultValue) {
    return S().globalData->GetString(key, defaultValue);
}
platform::DateTime SaveDataFacade::GetDateTime(std::string_view key, const platform::DateTime& defaultValue) {
    return S().globalData->GetDateTime(key, defaultValue);
}

void SaveDataFacade::SetBool(std::string_view key, bool value) { S().globalData->SetBool(key, value); }
void SaveDataFacade::SetInt(std::string_view key, std::int32_t value) { S().globalData->SetInt(key, value); }
void SaveDataFacade::SetLong(std::string_view key, std::int64_t value) { S().globalData->SetLong(key, value); }
void SaveDataFacade::SetULong(std::string_view key, std::uint64_t value) { S().globalData->SetULong(key, value); }
void SaveDataFacade::SetFloat(std::string_view key, float value) { S().globalData->SetFloat(key, value); }
void SaveDataFacade::SetDouble(std::string_view key, double value) { S().globalData->SetDouble(key, value); }
void SaveDataFacade::SetString(std::string_view key, std::string_view value) { S().globalData->SetString(key, value); }
void SaveDataFacade::SetDateTime(std::string_view key, const platform::DateTime& value) {
    S().globalData->SetDateTime(key, value);
}
// Clears the global group alone; external groups are removed one by one through
// DeleteSaveDataGroup().
void SaveDataFacade::DeleteAll() { S().globalData->DeleteAll(); }
void SaveDataFacade::DeleteKey(std::string_view key) { S().globalData->DeleteKey(key); }

void SaveDataFacade::Save() {
    State& s = S();
    // Held while saving: a pre-save listener may create or delete groups.
    const std::shared_ptr<SaveDataGroup> global = s.globalData;
    // Copied before anything is saved, because a listener that changes extGroups would invalidate
    // a loop over the map. A group created during this pass is not in the copy and waits for the
    // next Save().
    std::vector<std::shared_ptr<SaveDataGroup>> groups;
    groups.reserve(s.extGroups.size());
    for (const auto& [id, group] : s.extGroups) groups.push_back(group);
    global->Save();
    for (const auto& group : groups) {
        // If saving group "a" makes a listener delete group "b", the copy still holds "b", but its
        // deleted mark keeps it from being saved.
        if (!group->_pIsDeleted()) group->Save();
    }
}

// The event belongs to the global group, so the reference is good only as long as that group
// lives.
platform::Event<>& SaveDataFacade::_pOnPreSave() { return S().globalData->_OnPreSave; }

// ---- back-ends ------------------------------------------------------------------------

std::shared_ptr<ISaveDataBackend> SaveDataFacade::_pDefaultBackend() { return S().defaultBackend; }

void SaveDataFacade::SetDefaultBackend(std::shared_ptr<ISaveDataBackend> backend) {
    Log::Info(std::string(LOG_TAG) + "SetDefaultBackend: " + BackendName(backend));
    // On the very first use S() still creates the preference-store back-end and the global group,
    // and only then is the default replaced. A null is kept as given, since S() picks a back-end
    // only at the start.
    S().defaultBackend = std::move(backend);
}

void SaveDataFacade::SetBackend(std::shared_ptr<ISaveDataBackend> backend) {
    Log::Info(std::string(LOG_TAG) + "SetBackend: " + BackendName(backend));
    // Changes the global group only; the default back-end and the external groups stay as they
    // are.
    S().globalData->_pNonDefaultBackend(std::move(backend));
}

// ---- groups ---------------------------------------------------------------------------

const std::shared_ptr<SaveDataGroup>& SaveDataFacade::_pGlobalData() { return S().globalData; }

std::shared_ptr<SaveDataGroup> SaveDataFacade::CreateSaveDataGroup(
    std::string_view groupID, std::shared_ptr<ISaveDataBackend> nonDefaultBackend) {
    Log::Info(std::string(LOG_TAG) + "CreateSaveDataGroup: " + std::string(groupID));
    State& s = S();
    auto it = s.extGroups.find(groupID);
    // A duplicate id is logged as an error but still yields the existing group, and the back-end
    // passed in is ignored.
    if (it != s.extGroups.end()) {
        Log::Error(std::string(LOG_TAG) + "CreateSaveDataGroup: Group already exists:" + std::string(groupID));
        return it->second;
    }
    auto group = std::make_shared<SaveDataGroup>(std::string(groupID), true, std::move(nonDefaultBackend));
    s.extGroups.emplace(std::string(groupID), group);
    return group;
}

std::shared_ptr<SaveDataGroup> SaveDataFacade::FindOrCreateSaveDataGroup(
    std::string_view groupID, std::shared_ptr<ISaveDataBackend> nonDefaultBackend) {
    if (std::shared_ptr<SaveDataGroup> group = FindExternalGroup(groupID)) {
        // Null means the caller has no preference. A different back-end is only reported: the
        // group found is returned with the one it already has.
        if (nonDefaultBackend && nonDefaultBackend != group->_pNonDefaultBackend()) {
            Log::Error(std::string(LOG_TAG) + "FindOrCreateSaveDataGroup: Found group with wrong back-end");
        }
        return group;
    }
    return CreateSaveDataGroup(groupID, std::move(nonDefaultBackend));
}

// Searches the external groups only, so the global group is not found here; an unknown id gives
// null without a log entry.
std::shared_ptr<SaveDataGroup> SaveDataFacade::FindExternalGroup(std::string_view groupID) {
    State& s = S();
    auto it = s.extGroups.find(groupID);
    return it != s.extGroups.end() ? it->second : nullptr;
}

void SaveDataFacade::DeleteSaveDataGroup(std::string_view groupID) {
    Log::Info(std::string(LOG_TAG) + "DeleteSaveDataGroup: " + std::string(groupID));
    State& s = S();
    auto it = s.extGroups.find(groupID);
    if (it == s.extGroups.end()) return;
    // This reference keeps the group alive after the erase below, so that it can still be marked
    // deleted. Callers holding the group, and a Save() in progress, see that mark.
    const std::shared_ptr<SaveDataGroup> group = it->second;
    group->DeleteAll();
    s.extGroups.erase(it);
    group->MarkDeleted();
}

const std::map<std::string, std::shared_ptr<SaveDataGroup>, std::less<>>& SaveDataFacade::_pExtGroups() {
    return S().extGroups;
}

// Uses Raw() so that the reset does not itself start the facade; the next call through S() builds
// everything anew. The per-run flags and the app-close listener are left alone, and groups still
// held by callers live on without a deleted mark.
void SaveDataFacade::ResetForTests() { Raw() = State{}; }

}  // namespace QuarroEngine::SaveData
