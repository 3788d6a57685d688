#pragma once
// Clones of one or more templates made up front, kept inactive under a container and
// handed out and taken back instead of creating and destroying scene objects at run time.
//
// When no free clone is left the pool follows its policy: fail, take over the oldest
// handed-out clone, or grow (by one, by the original count, or doubling). Components on a
// clone that implement IPoolCallbacks hear of its creation, hand-out and return. Handing
// out and taking back creates and destroys no scene object; only growth makes clones.
//
// A pool is set up in scene data (or by code before Initialize) and initialises itself on
// creation (AWAKE), at its first frame (START) or when told (MANUAL). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/pools/object_pool.h"
#include "framework/startup/initialisation_state.h"
#include "platform/core/event.h"
#include "platform/core/type_name.h"
#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"

class PrefabPool;

// Implemented by components on a pooled clone's own object (not its children).
class IPoolCallbacks {
public:
    virtual ~IPoolCallbacks() = default;
    virtual void OnInstantiated(PrefabPool& pool) = 0;
    virtual void OnAllocatedFromPool() = 0;
    virtual void OnReturnToPool() = 0;
};

#define EVOLVE_INSTANTIATE_FAILED_POLICY_MEMBERS(X) \
    X(FAIL, 0)                                      \
    X(USE_OLDEST, 1)                                \
    X(GROW_BY_ONE, 2)                               \
    X(GROW_BY_ORIG, 3)                              \
    X(GROW_DOUBLE, 4)
EVOLVE_ENUM(EInstantiateFailedPolicy, std::int32_t, EVOLVE_INSTANTIATE_FAILED_POLICY_MEMBERS)
inline std::string ToString(EInstantiateFailedPolicy value) { return platform::EnumName(value); }

class PrefabPool : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[PrefabPool] ";

    struct PrefabInfo {
        platform::Ref<platform::SceneObject> _prefab;
        std::int32_t _count = 0;
        static void Describe(platform::TypeBuilder<PrefabInfo>& t);
    };

    class InstanceData {
    public:
        platform::Ref<platform::SceneObject> _instance;
        // The template it was cloned from; null when it was cloned from another clone.
        platform::Ref<platform::SceneObject> _prefab;

        const std::vector<platform::Ref<platform::Component>>& _pCallbackComponents() const {
            return _callbackComponents;
        }
        // Stores the components and rebuilds the callback cache from them.
        void _pCallbackComponents(std::vector<platform::Ref<platform::Component>> components);
        // One slot per component; a slot whose component lacks the interface stays null.
        const std::vector<IPoolCallbacks*>& _pCallbacks();

        // Calls `call` on every live callback, from the last to the first.
        template <class F>
        void ForEachCallbackReversed(F call) {
            const std::vector<IPoolCallbacks*>& callbacks = _pCallbacks();
            for (std::size_t i = callbacks.size(); i-- > 0;) {
                if (callbacks[i] && _callbackComponents[i]) call(*callbacks[i]);
            }
        }

    private:
        void CheckCacheCallbacks();
        std::vector<platform::Ref<platform::Component>> _callbackComponents;
        std::vector<IPoolCallbacks*> _callbacks;
    };

    struct UsageData {
        std::int32_t _minFreeCount = 0;
        std::int32_t _growCount = 0;
    };

    using InstanceEvent = platform::Event<platform::SceneObject*>;

    // ---- authored settings
    EInitializeType _initType = EInitializeType::MANUAL;
    std::vector<PrefabInfo> _prefabs;
    std::string _instanceName;
    bool _isShuffleInstances = false;
    bool _isCreateOffline = false;
    bool _isEnableDefaultInstanceStateSetting = true;
    InstanceEvent _OnSetInstanceStateAllocated;
    InstanceEvent _OnSetInstanceStateFree;
    InstanceEvent _OnInstanceCreated;
    platform::Ref<platform::Transform> _instanceContainerOverride;
    EInstantiateFailedPolicy _onInstantiateFailed = EInstantiateFailedPolicy::FAIL;
    bool _isGrowOk = false;
    bool _isTrackUsage = false;

    PrefabPool();
    ~PrefabPool() override;

    // Builds the pool once; later calls do nothing.
    void Initialize();
    // Initialize, for pools that wait to be told (MANUAL).
    void SafeInitialize();

    // Hands out a clone (activated first, then placed); null when the pool is empty and its
    // policy finds none. With a parent, the clone keeps its world pose and local scale.
    platform::SceneObject* AllocateFromPool(std::optional<platform::Vector3> position = std::nullopt,
                                            std::optional<platform::Quaternion> rotation = std::nullopt,
                                            platform::Transform* parent = nullptr);
    platform::SceneObject* Instantiate() { return AllocateFromPool(); }
    platform::SceneObject* Instantiate(const platform::Vector3& position, const platform::Quaternion& rotation) {
        return AllocateFromPool(position, rotation);
    }

    void ReturnToPool(platform::SceneObject* instance);
    void ReturnAllToPool();
    // Returns rather than destroys: the clone lives on, free.
    void Destroy(platform::SceneObject* instance) { ReturnToPool(instance); }
    void DestroyAllInstances() { ReturnAllToPool(); }

    // Logs how much of the pool was used (with usage tracking).
    void ReportUsage();

    // Editor tools: clones stored with the scene. Refused while the game runs.
    bool OfflineCreateInstances();
    bool OfflineDestroyInstances();

    // IObjectInstantiator's view of the pool.
    platform::SceneObject* CreateInstance() { return AllocateFromPool(); }
    void DestroyInstance(platform::SceneObject* instance) { ReturnToPool(instance); }

    std::string _pLogTag() const;
    bool _pIsInitialised() const { return _isInitialized; }
    int _pPoolSize() const { return static_cast<int>(_instanceDatas.size()); }
    int _pActiveCount() const { return _instancePool ? _instancePool->ActiveCount() : 0; }
    int _pFreeCount() const { return _instancePool ? _instancePool->FreeCount() : 0; }
    int _pOrigInstanceCount() const { return _origInstanceCount; }
    bool _pCanGrow() const;
    bool _pCanReuseInstances() const { return _onInstantiateFailed == EInstantiateFailedPolicy::USE_OLDEST; }
    platform::Transform* _pInstanceContainerTransform() const;
    const UsageData* _pUsageData() const { return _usageData ? &*_usageData : nullptr; }
    // Every clone, in creation order (after the optional shuffle).
    const std::vector<std::unique_ptr<InstanceData>>& _pInstanceDatas() const { return _instanceDatas; }

    void OnCreate() override;
    void OnStart() override;

    static void Describe(platform::TypeBuilder<PrefabPool>& t);

private:
    void CreateInstances();
    void FinalizeInstanceData();
    void CreateAndAddInstances(platform::SceneObject* source, bool isTemplate, int count);
    std::unique_ptr<InstanceData> CreateOneInstance(platform::SceneObject& source, bool isTemplate);
    void AddInstanceData(std::unique_ptr<InstanceData> data);
    InstanceData* AllocateInternal();
    InstanceData* GrowAndReallocateInstance();
    InstanceData* GetInstanceData(platform::SceneObject* instance);
    void SetInstanceStateFree(platform::SceneObject& instance);
    void SetInstanceStateAllocated(platform::SceneObject& instance);

    std::vector<std::unique_ptr<InstanceData>> _instanceDatas;
    std::unordered_map<int, InstanceData*> _instanceDataDict;
    bool _hasInstanceDataDict = false;
    std::int32_t _origInstanceCount = 0;
    std::int32_t _growCloneInstanceIdx = 0;
    bool _isInitialized = false;
    std::unique_ptr<QuarroEngine::ObjectPool<InstanceData*>> _instancePool;
    std::size_t _allocCursor = 0;  // the internal pool's next list entry
    std::optional<UsageData> _usageData;
};

// A process-wide pool for one template, made on first use on its own object that survives
// scene loads: `PoolType` is the concrete class (deriving from this), `PrefabType` the
// component the clones carry. It starts with 16 clones and doubles when it runs dry.
template <class PoolType, class PrefabType>
class OnDemandPrefabPool : public PrefabPool {
public:
    static constexpr const char* LOG_TAG = "[OnDemandPrefabPool] ";
    static constexpr int INIT_POOL_SIZE = 16;

    static PoolType* _pInstance() {
        if (!_sInstance) {
            platform::SceneObject* holder =
                platform::SceneObject::Create(platform::SimpleName(platform::DemangledName(typeid(PoolType))));
            platform::DontDestroyOnLoad(holder);
            _sInstance = holder->AddComponent<PoolType>();
        }
        return _sInstance.get();
    }

    // The template to pool (null leaves the pool uninitialised).
    virtual platform::SceneObject* _pPrefab() const = 0;

    PrefabType* InstantiateTyped() {
        platform::SceneObject* clone = AllocateFromPool();
        return clone ? clone->GetComponent<PrefabType>() : nullptr;
    }
    void Destroy(PrefabType* instance) {
        if (instance) ReturnToPool(&instance->sceneObject());
    }

    void OnCreate() override {
        platform::SceneObject* prefab = _pPrefab();
        if (!prefab) return;
        _initType = EInitializeType::MANUAL;
        _prefabs.assign(1, PrefabInfo{prefab, INIT_POOL_SIZE});
        _instanceName = prefab->name() + " (Clone)";
        _isShuffleInstances = false;
        _isCreateOffline = false;
        _onInstantiateFailed = EInstantiateFailedPolicy::GROW_DOUBLE;
        _isGrowOk = true;
        Initialize();
    }

private:
    static inline platform::Ref<PoolType> _sInstance;
};
