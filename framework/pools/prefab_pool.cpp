/*
 * Keeps a set of cloned scene objects ready, hands them out and takes them back. _instanceDatas
 * owns one entry per clone; _instancePool sorts pointers to those entries into free and active,
 * and _instanceDataDict leads from a clone's instance ID back to its entry. Initialize has to run
 * before anything can be handed out: it creates the clones, or adopts those made offline, and then
 * fills the inner pool. AllocateFromPool takes a free entry, or applies the policy for an
 * exhausted pool, and ReturnToPool reverses the hand-out. Growth only appends entries, so the
 * original ones stay at the front of the list.
 */
#include "framework/pools/prefab_pool.h"

#include <algorithm>
#include <string>

#include "framework/util/extensions.h"
#include "platform/app/application.h"
#include "platform/core/log.h"

using platform::Log;
using platform::SceneObject;

// ---- InstanceData -----------------------------------------------------------------

void PrefabPool::InstanceData::_pCallbackComponents(std::vector<platform::Ref<platform::Component>> components) {
    // The cached interface pointers belong to the old components, so they are dropped and looked
    // up again.
    _callbackComponents = std::move(components);
    _callbacks.clear();
    CheckCacheCallbacks();
}

const std::vector<IPoolCallbacks*>& PrefabPool::InstanceData::_pCallbacks() {
    // Covers an entry whose component references are set but whose interface pointers have not
    // been looked up yet.
    if (_callbacks.empty()) CheckCacheCallbacks();
    return _callbacks;
}

void PrefabPool::InstanceData::CheckCacheCallbacks() {
    if (!_callbacks.empty() || _callbackComponents.empty()) return;
    _callbacks.resize(_callbackComponents.size(), nullptr);
    for (std::size_t i = 0; i < _callbackComponents.size(); ++i) {
        platform::Component* c = _callbackComponents[i].get();
        // Both lists keep the same indices. A dead reference or a component without the interface
        // leaves null in its slot and is logged.
        _callbacks[i] = dynamic_cast<IPoolCallbacks*>(c);
        if (!_callbacks[i])
            Log::Error(std::string(LOG_TAG) + "InstanceData.CheckCacheCallbacks: Component[" + std::to_string(i) +
                       "]: '" + (c ? c->ToString() : std::string("null")) +
                       "' does not inherit IPoolComponents interface");
    }
}

// ---- set-up -------------------------------------------------------------------------

void PrefabPool::PrefabInfo::Describe(platform::TypeBuilder<PrefabInfo>& t) {
    t.Field("_prefab", &PrefabInfo::_prefab).Field("_count", &PrefabInfo::_count);
}

void PrefabPool::Describe(platform::TypeBuilder<PrefabPool>& t) {
    t.Field("_initType", &PrefabPool::_initType)
        .Field("_prefabs", &PrefabPool::_prefabs)
        .Field("_instanceName", &PrefabPool::_instanceName)
        .Field("_isShuffleInstances", &PrefabPool::_isShuffleInstances)
        .Field("_isCreateOffline", &PrefabPool::_isCreateOffline)
        .Field("_isEnableDefaultInstanceStateSetting", &PrefabPool::_isEnableDefaultInstanceStateSetting)
        .Field("_instanceContainerOverride", &PrefabPool::_instanceContainerOverride)
        .Field("_onInstantiateFailed", &PrefabPool::_onInstantiateFailed)
        .Field("_isGrowOk", &PrefabPool::_isGrowOk)
        .Field("_isTrackUsage", &PrefabPool::_isTrackUsage);
}

PrefabPool::PrefabPool() = default;
PrefabPool::~PrefabPool() = default;

std::string PrefabPool::_pLogTag() const { return "[PrefabPool:" + sceneObject().name() + "] "; }

bool PrefabPool::_pCanGrow() const {
    return _onInstantiateFailed == EInstantiateFailedPolicy::GROW_BY_ONE ||
           _onInstantiateFailed == EInstantiateFailedPolicy::GROW_BY_ORIG ||
           _onInstantiateFailed == EInstantiateFailedPolicy::GROW_DOUBLE;
}

platform::Transform* PrefabPool::_pInstanceContainerTransform() const {
    if (platform::Transform* t = _instanceContainerOverride.get()) return t;
    return &transform();
}

// OnCreate, OnStart and SafeInitialize each act for one value of _initType, so just one of them
// sets the pool up. Calling SafeInitialize again is harmless, as Initialize returns once it has
// succeeded.
void PrefabPool::OnCreate() {
    if (_initType == EInitializeType::AWAKE) Initialize();
}

void PrefabPool::OnStart() {
    if (_initType == EInitializeType::START) Initialize();
}

void PrefabPool::SafeInitialize() {
    if (_initType == EInitializeType::MANUAL) Initialize();
}

void PrefabPool::Initialize() {
    if (_isInitialized) return;
    // Offline clones already have their entries, so they only need dead ones dropped and the
    // lookup rebuilt.
    if (_isCreateOffline) {
        Log::Info(_pLogTag() + "InitOfflineInstances");
        FinalizeInstanceData();
    } else {
        CreateInstances();
    }
    // The internal pool hands out the list's entries in list order; growth raises its size
    // and so appends the new entries.
    _allocCursor = 0;
    // The constructor calls the function below once per entry straight away, so the entry list
    // must be final and the cursor at zero by now. With 5 entries the cursor ends at 5, and
    // growing to 6 later makes one more call, which reads entry 5.
    _instancePool = std::make_unique<QuarroEngine::ObjectPool<InstanceData*>>(
        static_cast<int>(_instanceDatas.size()), [this]() -> InstanceData* {
            // The bare pointer stays valid when the vector reallocates or is shuffled, because
            // each entry is a separate heap object and only its unique_ptr moves.
            return _allocCursor < _instanceDatas.size() ? _instanceDatas[_allocCursor++].get() : nullptr;
        });
    // The lowest free count starts at the full size and can only fall. Without tracking,
    // _usageData stays empty and the code that counts usage is skipped.
    if (_isTrackUsage) _usageData = UsageData{_instancePool->FreeCount(), 0};
    _isInitialized = true;
}

void PrefabPool::CreateInstances() {
    Log::Info(_pLogTag() + "CreateInstances");
    _instanceDatas.clear();
    _instanceDataDict.clear();
    // While this is false AddInstanceData leaves the lookup alone; FinalizeInstanceData then
    // builds it in one pass.
    _hasInstanceDataDict = false;
    // A failed clone ends the work for its prefab only; the remaining prefabs still get their
    // turn.
    for (const PrefabInfo& info : _prefabs) CreateAndAddInstances(info._prefab.get(), true, info._count);
    // Must come before the inner pool is filled, since list order becomes hand-out order. It also
    // sets the order in which growth picks its sources.
    if (_isShuffleInstances) Extensions::Shuffle(_instanceDatas);
    FinalizeInstanceData();
}

void PrefabPool::FinalizeInstanceData() {
    Log::Info(_pLogTag() + "FinalizeInstanceData");
    // Offline clones may have been destroyed since they were stored.
    _instanceDatas.erase(std::remove_if(_instanceDatas.begin(), _instanceDatas.end(),
                                        [](const std::unique_ptr<InstanceData>& d) { return !d || !d->_instance; }),
                         _instanceDatas.end());
    // Counted after the dead entries are gone and left alone by growth, so the indices below it
    // are the original clones.
    _origInstanceCount = static_cast<std::int32_t>(_instanceDatas.size());
    _growCloneInstanceIdx = 0;
    Log::Info(_pLogTag() + "CreateInstanceDataDict");
    _instanceDataDict.clear();
    _instanceDataDict.reserve(_instanceDatas.size());
    for (const auto& d : _instanceDatas) _instanceDataDict[d->_instance->GetInstanceID()] = d.get();
    _hasInstanceDataDict = true;
}

void PrefabPool::AddInstanceData(std::unique_ptr<InstanceData> data) {
    // Reads data before the move below empties it. Clones added by growth pass here with the flag
    // set and can therefore be returned like the others.
    if (_hasInstanceDataDict) _instanceDataDict[data->_instance->GetInstanceID()] = data.get();
    _instanceDatas.push_back(std::move(data));
}

void PrefabPool::CreateAndAddInstances(SceneObject* source, bool isTemplate, int count) {
    if (!source) return;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<InstanceData> data = CreateOneInstance(*source, isTemplate);
        if (!data) {
            Log::Warning(_pLogTag() + "Failed to instantiate instance from source '" + source->name() + "'");
            // Clones made before the failure stay in the list.
            return;
        }
        AddInstanceData(std::move(data));
    }
}

std::unique_ptr<PrefabPool::InstanceData> PrefabPool::CreateOneInstance(SceneObject& source, bool isTemplate) {
    // Cloned inactive, so that none of the clone's components runs before it is handed out.
    const bool deactivated = isTemplate && source.activeSelf();
    // The template itself is switched off for the moment of cloning, and switched back on before
    // the result is checked, so a failed clone leaves it as it was.
    if (deactivated) source.SetActive(false);
    SceneObject* clone = platform::Instantiate(source, _pInstanceContainerTransform());
    if (deactivated) source.SetActive(true);
    if (!clone) return nullptr;
    // A clone of another clone (growth from a handed-out one) copies its active state.
    if (!isTemplate && clone->activeSelf()) clone->SetActive(false);

    auto data = std::make_unique<InstanceData>();
    data->_instance = clone;
    // Left null for a clone of a clone, which tells growth later to copy the instance instead of a
    // prefab.
    if (isTemplate) data->_prefab = &source;
    if (!_instanceName.empty()) clone->name(_instanceName);
    // Raised before the callbacks are collected, so a component that a listener adds to the clone
    // is still found.
    _OnInstanceCreated.Raise(clone);

    std::vector<IPoolCallbacks*> found;
    clone->GetComponents<IPoolCallbacks>(found);
    std::vector<platform::Ref<platform::Component>> components;
    components.reserve(found.size());
    for (IPoolCallbacks* cb : found) components.emplace_back(dynamic_cast<platform::Component*>(cb));
    data->_pCallbackComponents(std::move(components));
    data->ForEachCallbackReversed([this](IPoolCallbacks& cb) { cb.OnInstantiated(*this); });

    // Follows OnInstantiated, so with default state setting on, a clone that a callback activated
    // or moved still ends up inactive in the container.
    SetInstanceStateFree(*clone);
    return data;
}

// ---- states -------------------------------------------------------------------------

void PrefabPool::SetInstanceStateFree(SceneObject& instance) {
    // With default state setting off, the pool touches neither activity nor parent nor position;
    // listeners of the event below have to do it.
    if (_isEnableDefaultInstanceStateSetting) {
        instance.SetActive(false);
        instance.transform().SetParent(_pInstanceContainerTransform(), false);
        instance.transform().localPosition(platform::Vector3::zero());
    }
    _OnSetInstanceStateFree.Raise(&instance);
}

void PrefabPool::SetInstanceStateAllocated(SceneObject& instance) {
    if (_isEnableDefaultInstanceStateSetting) instance.SetActive(true);
    _OnSetInstanceStateAllocated.Raise(&instance);
}

// ---- hand-out and return ------------------------------------------------------------

PrefabPool::InstanceData* PrefabPool::AllocateInternal() {
    if (!_isInitialized) {
        Log::Error(_pLogTag() + "Not initialized");
        return nullptr;
    }
    InstanceData* data = _instancePool->Allocate();
    // Null here means that no entry is free. The caller chooses between reuse, growth and giving
    // up.
    if (!data) return nullptr;
    // Keeps the low-water mark: if 10 clones exist and at most 7 were ever out together, it ends
    // at 3.
    if (_usageData) _usageData->_minFreeCount = std::min(_usageData->_minFreeCount, _instancePool->FreeCount());
    if (SceneObject* o = data->_instance.get()) SetInstanceStateAllocated(*o);
    return data;
}

SceneObject* PrefabPool::AllocateFromPool(std::optional<platform::Vector3> position,
                                          std::optional<platform::Quaternion> rotation, platform::Transform* parent) {
    InstanceData* data = AllocateInternal();
    // AllocateInternal also returns null for a pool that is not initialized; the second test keeps
    // that case away from the policies, which need _instancePool.
    if (!data && _isInitialized) {
        switch (_onInstantiateFailed) {
            case EInstantiateFailedPolicy::USE_OLDEST:
                // The oldest hand-out is taken over as it is: no return callbacks, no free state.
                _instancePool->FreeOldest(1);
                // The free list was empty, so the entry just freed is the one that comes back. It
                // joins the end of the active list and now counts as the newest. Whoever held the
                // clone before still has a pointer to it.
                data = AllocateInternal();
                break;
            case EInstantiateFailedPolicy::GROW_BY_ONE:
            case EInstantiateFailedPolicy::GROW_BY_ORIG:
            case EInstantiateFailedPolicy::GROW_DOUBLE: data = GrowAndReallocateInstance(); break;
            default: break;
        }
    }
    if (!data) return nullptr;
    SceneObject* clone = data->_instance.get();
    if (!clone) {
        // Something outside the pool destroyed the clone; the entry is dead weight from now on.
        Log::Error(_pLogTag() + "A pooled instance was destroyed outside the pool");
        return nullptr;
    }
    // The pose is applied before parenting, so position and rotation are meant in world space.
    platform::Transform& t = clone->transform();
    // One pose change for both, so the clone's subtree is marked moved once.
    if (position && rotation) t.SetPositionAndRotation(*position, *rotation);
    else if (position) t.position(*position);
    else if (rotation) t.rotation(*rotation);
    if (parent) {
        // Parenting with true keeps the world placement and may rewrite the local scale to do so.
        // Putting the saved value back makes the clone follow its parent's scale: a local scale of
        // 1 is 1 again afterwards.
        const platform::Vector3 scale = t.localScale();
        t.SetParent(parent, true);
        t.localScale(scale);
    }
    // Comes last, so callbacks see the clone with its final pose and parent.
    data->ForEachCallbackReversed([](IPoolCallbacks& cb) { cb.OnAllocatedFromPool(); });
    return clone;
}

PrefabPool::InstanceData* PrefabPool::GrowAndReallocateInstance() {
    Log::Info(_pLogTag() + "GrowAndReallocateInstance");
    int count = 0;
    // With 4 original clones and 8 now, growing by one adds 1, by the original count 4, and
    // doubling 8.
    switch (_onInstantiateFailed) {
        case EInstantiateFailedPolicy::GROW_BY_ONE: count = 1; break;
        case EInstantiateFailedPolicy::GROW_BY_ORIG: count = _origInstanceCount; break;
        case EInstantiateFailedPolicy::GROW_DOUBLE: count = _pPoolSize(); break;
        default: break;
    }
    // With no initial clone there is nothing to copy (growing by one would have no source).
    if (count <= 0 || _origInstanceCount <= 0) return nullptr;
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        // Sources are taken in turn from the original entries, and the index carries over between
        // growths. With 3 originals and the index at 2, the next clone copies entry 2 and the one
        // after it entry 0, which keeps the mix of prefabs.
        InstanceData& from = *_instanceDatas[static_cast<std::size_t>(_growCloneInstanceIdx)];
        // The prefab is preferred because the instance may be in use and changed by its user.
        SceneObject* source = from._prefab ? from._prefab.get() : from._instance.get();
        std::unique_ptr<InstanceData> data = source ? CreateOneInstance(*source, from._prefab != nullptr) : nullptr;
        if (!data) {
            Log::Warning(_pLogTag() + "Failed to instantiate source '" + (source ? source->name() : "null") + "'");
            failed = true;
            // Leaves before the index moves on, so the next growth tries the same source again.
            break;
        }
        AddInstanceData(std::move(data));
        if (++_growCloneInstanceIdx >= _origInstanceCount) _growCloneInstanceIdx = 0;
    }
    // Takes in every entry not yet pooled (clones of an earlier failed growth too).
    _instancePool->Size(static_cast<int>(_instanceDatas.size()));
    // This request gets nothing, but clones made before the failure are now in the free list and
    // serve the next ones.
    if (failed) return nullptr;
    if (_usageData) {
        _usageData->_growCount += 1;
        if (!_isGrowOk)
            Log::Warning(_pLogTag() + "- Has grown " + std::to_string(_usageData->_growCount) + " times; currSize=" +
                         std::to_string(_pPoolSize()) + ", origSize=" + std::to_string(_origInstanceCount));
    }
    Log::Error("Pool size increased: " + sceneObject().name());
    // Cannot recurse into another growth: AllocateInternal only takes a free entry and applies no
    // policy.
    return AllocateInternal();
}

PrefabPool::InstanceData* PrefabPool::GetInstanceData(SceneObject* instance) {
    if (!instance) return nullptr;
    if (!_hasInstanceDataDict) {
        Log::Error(std::string(LOG_TAG) + "GetInstanceData: No instance data dict");
        return nullptr;
    }
    // An object that is not from this pool yields null without a log line; ReturnToPool reports
    // it.
    auto it = _instanceDataDict.find(instance->GetInstanceID());
    return it == _instanceDataDict.end() ? nullptr : it->second;
}

void PrefabPool::ReturnToPool(SceneObject* instance) {
    if (!instance) return;
    InstanceData* data = GetInstanceData(instance);
    if (!data) {
        Log::Error(std::string(LOG_TAG) + "ReturnToPool: Unexpected instance: " + instance->ToString());
        return;
    }
    // Runs before the free state is set, so callbacks still find the clone as its user left it.
    data->ForEachCallbackReversed([](IPoolCallbacks& cb) { cb.OnReturnToPool(); });
    SetInstanceStateFree(*instance);
    // Searches the active list for the entry, so the cost rises with the number handed out. An
    // entry that is not active is left where it is.
    if (_instancePool) _instancePool->Free(data);
}

void PrefabPool::ReturnAllToPool() {
    if (!_instancePool) return;
    // Two separate walks: every callback runs before the pool puts any clone into its free state,
    // so callbacks can still rely on the other clones. Entries become free only after both.
    for (InstanceData* data : _instancePool->ActiveObjects())
        data->ForEachCallbackReversed([](IPoolCallbacks& cb) { cb.OnReturnToPool(); });
    // A clone destroyed elsewhere has no state to set and is skipped.
    for (InstanceData* data : _instancePool->ActiveObjects())
        if (SceneObject* o = data->_instance.get()) SetInstanceStateFree(*o);
    _instancePool->FreeAll();
}

// ---- reports and tools --------------------------------------------------------------

void PrefabPool::ReportUsage() {
    if (!_usageData) return;
    // Growth is reported first, because once the pool has grown the lowest free count no longer
    // describes the original size.
    if (_pPoolSize() > _origInstanceCount) {
        Log::Info(_pLogTag() + "- Has grown " + std::to_string(_usageData->_growCount) + " times; currSize=" +
                  std::to_string(_pPoolSize()) + ", origSize=" + std::to_string(_origInstanceCount));
    } else if (_usageData->_minFreeCount <= 0) {
        // Zero means that every clone was out at the same moment at least once.
        Log::Info(_pLogTag() + "- Has Used ALL Allocations, Consider Raising");
    } else {
        // The number is how many clones were never needed at once: 3 if at most 7 of 10 were out.
        Log::Info(_pLogTag() + "- Has NOT Used Some Allocations: " + std::to_string(_usageData->_minFreeCount));
    }
}

bool PrefabPool::OfflineCreateInstances() {
    if (platform::Application::isPlaying()) {
        Log::Error(_pLogTag() + "Offline create not allowed when playing");
        return false;
    }
    if (!_isCreateOffline) {
        Log::Error(_pLogTag() + "Offline create not allowed by settings");
        return false;
    }
    // Also builds the entries and the lookup, but not the inner pool; Initialize does that at run
    // time from the stored entries.
    CreateInstances();
    return true;
}

bool PrefabPool::OfflineDestroyInstances() {
    if (platform::Application::isPlaying()) {
        Log::Error(_pLogTag() + "Offline destroy not allowed when playing");
        return false;
    }
    if (!_isCreateOffline) {
        Log::Error(_pLogTag() + "Offline destroy not allowed by settings");
        return false;
    }
    // The clones go first, as the entries cleared below are what leads to them. Those already gone
    // are skipped.
    for (const auto& d : _instanceDatas)
        if (SceneObject* o = d->_instance.get()) platform::DestroyImmediate(o);
    _instanceDatas.clear();
    _instanceDataDict.clear();
    return true;
}
