#pragma once
// How a play request meets a sound of the same group that is already playing: start a new
// one beside it, restart it, or let it go on and change it a little (louder, higher).
//
// Each behaviour is one shared, stateless instance kept under its name, so a play request
// names the behaviour it wants as text and finding it allocates nothing.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class AudioSource;
}

enum class CREATION_BEHAVIOUR : int32_t { CREATE_NEW = 0, MODIFY_THEN_CREATE_IF_NONE_EXIST = 1, ALWAYS_MODIFY = 2 };

class SoundSpawnBehaviourBase {
public:
    static constexpr const char* NAME = "SoundSpawnBehaviourBase";

    virtual ~SoundSpawnBehaviourBase() = default;

    virtual std::string_view _pBehaviourName() const { return NAME; }
    virtual CREATION_BEHAVIOUR _pCreationBehaviour() const { return CREATION_BEHAVIOUR::CREATE_NEW; }
    // Whether a request that reuses a playing element restarts its sound.
    virtual bool _pRetrigger() const { return true; }
    virtual void OnSoundPlay(platform::AudioSource& /*source*/) {}
    // A request reused a playing element without restarting it.
    virtual void OnSoundContinue(platform::AudioSource& /*source*/) {}

    static void Register() { Add(std::make_shared<SoundSpawnBehaviourBase>()); }

    // The behaviour registered under `name`, or null. Shared: a sound keeps the behaviour it
    // started with even if another is registered under that name while it plays.
    static std::shared_ptr<SoundSpawnBehaviourBase> Find(std::string_view name);
    // Stores `behaviour` under its name, replacing an earlier one of that name.
    static void Add(std::shared_ptr<SoundSpawnBehaviourBase> behaviour);

private:
    using Registry = std::map<std::string, std::shared_ptr<SoundSpawnBehaviourBase>, std::less<>>;
    static Registry& _allBehaviours();
};

class SoundSpawnBehaviourRetrigger : public SoundSpawnBehaviourBase {
public:
    static constexpr const char* NAME = "SoundSpawnBehaviourRetrigger";
    std::string_view _pBehaviourName() const override { return NAME; }
    CREATION_BEHAVIOUR _pCreationBehaviour() const override {
        return CREATION_BEHAVIOUR::MODIFY_THEN_CREATE_IF_NONE_EXIST;
    }
    bool _pRetrigger() const override { return true; }
    static void Register() { Add(std::make_shared<SoundSpawnBehaviourRetrigger>()); }
};

class SoundSpawnBehaviourIncreaseExistingVolume : public SoundSpawnBehaviourBase {
public:
    static constexpr const char* NAME = "SoundSpawnBehaviourIncreaseExistingVolume";
    std::string_view _pBehaviourName() const override { return NAME; }
    CREATION_BEHAVIOUR _pCreationBehaviour() const override {
        return CREATION_BEHAVIOUR::MODIFY_THEN_CREATE_IF_NONE_EXIST;
    }
    bool _pRetrigger() const override { return false; }
    void OnSoundContinue(platform::AudioSource& source) override;
    static void Register() { Add(std::make_shared<SoundSpawnBehaviourIncreaseExistingVolume>()); }
};

class SoundSpawnBehaviourIncreasePitch : public SoundSpawnBehaviourBase {
public:
    static constexpr const char* NAME = "SoundSpawnBehaviourIncreasePitch";
    std::string_view _pBehaviourName() const override { return NAME; }
    CREATION_BEHAVIOUR _pCreationBehaviour() const override {
        return CREATION_BEHAVIOUR::MODIFY_THEN_CREATE_IF_NONE_EXIST;
    }
    bool _pRetrigger() const override { return false; }
    void OnSoundContinue(platform::AudioSource& source) override;
    static void Register() { Add(std::make_shared<SoundSpawnBehaviourIncreasePitch>()); }
};

class SoundSpawnBehaviourRegistrar {
public:
    // Registers the four behaviours above (base, retrigger, louder, higher), replacing any
    // registered earlier under the same names.
    static void Register();
};
