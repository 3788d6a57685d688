/*
 * Holds volume groups in a tree and turns their decibel settings into the linear gains that voices
 * multiply by. FromJsonText() parses and hands over to FromJson(), which builds the tree through
 * AddGroup() and then binds names through ExposeParameter(). At run time SetFloat() finds the
 * bound group and stores its volume with a ready linear gain, and MixerGroup::EffectiveGain()
 * multiplies those gains up the parent chain. A group's parent is fixed at construction, so the
 * chain has no cycles and walks along it end.
 */
#include "platform/audio/mixer.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace platform::audio {

float DecibelsToLinear(float dB) {
    // Written as a negated test so that NaN also gives silence. The formula alone would leave
    // 0.0001 at -80 dB instead of exact 0.
    if (!(dB > kMinDecibels)) return 0.0f;
    // For example, -20 dB gives 0.1 and +20 dB gives 10.
    return std::pow(10.0f, dB / 20.0f);
}

float LinearToDecibels(float gain) {
    if (!(gain > 0.0f)) return kMinDecibels;
    const float dB = 20.0f * std::log10(gain);
    // A tiny gain such as 0.00001 works out at -100 dB and is raised to -80.
    return dB < kMinDecibels ? kMinDecibels : dB;
}

MixerGroup::MixerGroup(std::string name, std::shared_ptr<MixerGroup> parent)
        : _name(std::move(name)), _parent(std::move(parent)) {}

void MixerGroup::SetVolumeDecibels(float dB) {
    if (std::isnan(dB)) return;
    _decibels = dB < kMinDecibels ? kMinDecibels : (dB > kMaxDecibels ? kMaxDecibels : dB);
    // The gain is computed once here, so reading it costs no pow(). Both fields must change
    // together.
    _gain = DecibelsToLinear(_decibels);
}

float MixerGroup::EffectiveGain() const {
    float gain = _gain;
    // Multiplying gains adds decibels: a group at -6 dB under one at -20 dB gives about 0.501 *
    // 0.1 = 0.05, or -26 dB. One silent ancestor silences everything below it.
    for (const MixerGroup* g = _parent.get(); g != nullptr; g = g->_parent.get()) gain *= g->_gain;
    return gain;
}

bool MixerGroup::IsUnder(const MixerGroup& group) const {
    // Compares identity, not names, since groups of different mixers may share a name.
    for (const MixerGroup* g = this; g != nullptr; g = g->_parent.get())
        if (g == &group) return true;
    return false;
}

Mixer::Mixer(std::string name) : _name(std::move(name)) {}

std::shared_ptr<MixerGroup> Mixer::AddGroup(std::string_view name, std::string_view parentName) {
    if (name.empty()) {
        Log::Error("Mixer '" + _name + "': a group needs a name");
        return nullptr;
    }
    if (FindGroup(name)) {
        Log::Error("Mixer '" + _name + "': there is already a group '" + std::string(name) + "'");
        return nullptr;
    }
    std::shared_ptr<MixerGroup> parent;
    if (!parentName.empty()) {
        // The parent must already be in the list, which is why parents are added before their
        // children.
        parent = FindGroup(parentName);
        if (!parent) {
            Log::Error("Mixer '" + _name + "': group '" + std::string(name) + "' names an unknown parent '" +
                       std::string(parentName) + "'");
            return nullptr;
        }
    }
    auto group = std::make_shared<MixerGroup>(std::string(name), std::move(parent));
    _groups.push_back(group);
    return group;
}

std::shared_ptr<MixerGroup> Mixer::FindGroup(std::string_view name) const {
    for (const auto& g : _groups)
        if (g->name() == name) return g;
    return nullptr;
}

std::shared_ptr<MixerGroup> Mixer::master() const {
    // The first group added can't have a parent, as there was none to name, so a mixer with groups
    // always finds one here.
    for (const auto& g : _groups)
        if (!g->parent()) return g;
    return nullptr;
}

const Mixer::Parameter* Mixer::FindParameter(std::string_view name) const {
    for (const Parameter& p : _parameters)
        if (p.name == name) return &p;
    return nullptr;
}

bool Mixer::ExposeParameter(std::string_view parameter, std::string_view groupName) {
    if (parameter.empty() || FindParameter(parameter)) {
        Log::Error("Mixer '" + _name + "': parameter '" + std::string(parameter) + "' is empty or already exposed");
        return false;
    }
    auto group = FindGroup(groupName);
    if (!group) {
        Log::Error("Mixer '" + _name + "': parameter '" + std::string(parameter) + "' names an unknown group '" +
                   std::string(groupName) + "'");
        return false;
    }
    // Several parameters may share one group; only the parameter name has to be unique.
    _parameters.push_back(Parameter{std::string(parameter), std::move(group)});
    return true;
}

bool Mixer::SetFloat(std::string_view parameter, float dB) {
    const Parameter* p = FindParameter(parameter);
    if (!p) {
        Log::Warning("Mixer '" + _name + "': no exposed parameter '" + std::string(parameter) + "'");
        return false;
    }
    // Clamping happens in the group, so after SetFloat with 30, GetFloat reads back 20. NaN leaves
    // the volume as it was, yet the call returns true.
    p->group->SetVolumeDecibels(dB);
    return true;
}

bool Mixer::GetFloat(std::string_view parameter, float& dB) const {
    const Parameter* p = FindParameter(parameter);
    if (!p) {
        Log::Warning("Mixer '" + _name + "': no exposed parameter '" + std::string(parameter) + "'");
        return false;
    }
    dB = p->group->volumeDecibels();
    return true;
}

std::unique_ptr<Mixer> Mixer::FromJson(const nlohmann::json& d) {
    // Every failure returns through here, and the half-built mixer is destroyed with its local
    // pointer.
    auto fail = [](const std::string& why) {
        Log::Error("Mixer: bad description: " + why);
        return std::unique_ptr<Mixer>();
    };
    if (!d.is_object()) return fail("it is not a JSON object");
    std::string name = "Mixer";
    if (d.contains("name")) {
        if (!d["name"].is_string()) return fail("\"name\" is not a string");
        name = d["name"].get<std::string>();
    }
    auto mixer = std::make_unique<Mixer>(name);
    if (!d.contains("groups") || !d["groups"].is_array()) return fail("\"groups\" is missing or not an array");
    for (const auto& g : d["groups"]) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) return fail("a group has no name");
        std::string parent;
        if (g.contains("parent")) {
            if (!g["parent"].is_string()) return fail("the parent of a group is not a string");
            parent = g["parent"].get<std::string>();
        }
        auto group = mixer->AddGroup(g["name"].get<std::string>(), parent);
        if (!group) return fail("group '" + g["name"].get<std::string>() + "' cannot be added");
        // A group without a volume stays at 0 dB, a gain of 1.
        if (g.contains("volume")) {
            if (!g["volume"].is_number()) return fail("the volume of group '" + group->name() + "' is not a number");
            group->SetVolumeDecibels(g["volume"].get<float>());
        }
    }
    // Parameters come after the groups because ExposeParameter() looks each group up by name.
    if (d.contains("parameters")) {
        if (!d["parameters"].is_object()) return fail("\"parameters\" is not an object");
        for (const auto& [param, group] : d["parameters"].items()) {
            if (!group.is_string()) return fail("parameter '" + param + "' does not name a group");
            if (!mixer->ExposeParameter(param, group.get<std::string>()))
                return fail("parameter '" + param + "' cannot be exposed");
        }
    }
    return mixer;
}

std::unique_ptr<Mixer> Mixer::FromJsonText(std::string_view text) {
    // The last argument turns exceptions off: bad text yields a discarded value, tested next.
    nlohmann::json d = nlohmann::json::parse(text, nullptr, false);
    if (d.is_discarded()) {
        Log::Error("Mixer: bad description: the text is not valid JSON");
        return nullptr;
    }
    return FromJson(d);
}

}  // namespace platform::audio
