#pragma once
// The audio mixer: a tree of named groups, each with a volume in decibels, and named parameters that
// expose one group's volume each ("MusicMasterVolume" -> group "Music").
//
// A voice routed to a group sounds at its own volume times the linear gain of that group and of every
// group above it. Volumes are clamped to -80..+20 dB, and -80 dB is silence (a gain of exactly 0).
// Changes reach playing voices at the next AudioDevice::Update().
//
// Groups are shared with the voices routed to them, so a voice never dangles even if the mixer goes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform::audio {

constexpr float kMinDecibels = -80.0f;
constexpr float kMaxDecibels = 20.0f;

// 10^(dB/20), with -80 dB and below as 0.
float DecibelsToLinear(float dB);
// The inverse, -80 for 0 or less.
float LinearToDecibels(float gain);

class MixerGroup {
public:
    MixerGroup(std::string name, std::shared_ptr<MixerGroup> parent);

    const std::string& name() const { return _name; }
    const std::shared_ptr<MixerGroup>& parent() const { return _parent; }

    float volumeDecibels() const { return _decibels; }
    void SetVolumeDecibels(float dB);  // clamped to -80..+20; NaN is ignored
    float linearGain() const { return _gain; }
    // This group's gain times that of every group above it.
    float EffectiveGain() const;
    // Whether `group` is this group or one of its ancestors.
    bool IsUnder(const MixerGroup& group) const;

private:
    std::string _name;
    std::shared_ptr<MixerGroup> _parent;
    float _decibels = 0.0f;
    float _gain = 1.0f;
};

class Mixer {
public:
    explicit Mixer(std::string name = "Mixer");

    const std::string& name() const { return _name; }

    // Adds a group under `parentName` (empty: a top group). Logs an error and returns null when the
    // name is empty or taken or the parent does not exist.
    std::shared_ptr<MixerGroup> AddGroup(std::string_view name, std::string_view parentName = {});
    std::shared_ptr<MixerGroup> FindGroup(std::string_view name) const;
    // The first top group (conventionally "Master"), or null for an empty mixer.
    std::shared_ptr<MixerGroup> master() const;
    const std::vector<std::shared_ptr<MixerGroup>>& groups() const { return _groups; }

    // Binds a parameter name to a group's volume. Logs an error and returns false for an unknown group
    // or a name already bound.
    bool ExposeParameter(std::string_view parameter, std::string_view groupName);
    // Sets / reads the bound group's volume in dB. An unknown parameter logs a warning and returns false.
    bool SetFloat(std::string_view parameter, float dB);
    bool GetFloat(std::string_view parameter, float& dB) const;

    // Builds a mixer from a description:
    //   {"name": "Main",
    //    "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -6}, ...],
    //    "parameters": {"MasterVolume": "Master", "MusicMasterVolume": "Music", ...}}
    // Parents must come before their children. Null (with the reason logged) for a malformed one.
    static std::unique_ptr<Mixer> FromJson(const nlohmann::json& description);
    static std::unique_ptr<Mixer> FromJsonText(std::string_view text);

private:
    struct Parameter {
        std::string name;
        std::shared_ptr<MixerGroup> group;
    };
    const Parameter* FindParameter(std::string_view name) const;

    std::string _name;
    std::vector<std::shared_ptr<MixerGroup>> _groups;
    std::vector<Parameter> _parameters;
};

}  // namespace platform::audio
