/*
 * Reads animation curves from JSON and writes them back in a form the reader accepts. Reading goes
 * from the curve object to its keys and then to single numbers, and a DataError thrown on the way
 * gains the key index and field name as it passes outwards. The target curve is assigned only
 * after everything has been checked, so a failed read leaves it as it was.
 */
#include "platform/animation/curve_fields.h"

#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

// A number in quotes is refused, not converted. The text in what only labels the error message.
float ReadNumber(const Json& j, const char* what) {
    if (j.is_number()) {
        const double d = j.get<double>();
        if (!std::isfinite(d)) throw DataError(std::string(what) + " is not a finite number");
        return static_cast<float>(d);
    }
    throw DataError(std::string(what) + ": expected a number, got " + detail::JsonKindName(j));
}

// Tangents may be infinite (a step), written as "inf" / "-inf".
float ReadTangent(const Json& j, const char* what) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "inf" || s == "Infinity" || s == "+inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf" || s == "-Infinity") return -std::numeric_limits<float>::infinity();
        // Other strings fail here, including quoted numbers such as "2" and the text "nan".
        throw DataError(std::string(what) + ": expected a number or \"inf\", got " + detail::JsonKindName(j));
    }
    return ReadNumber(j, what);
}

// JSON numbers cannot express infinity, so a step is written as one of the strings ReadTangent
// understands.
Json WriteTangent(float t) {
    if (std::isinf(t)) return t > 0 ? "inf" : "-inf";
    return t;
}

Keyframe ReadKey(const Json& j) {
    Keyframe k;
    if (j.is_array()) {
        // Tangents come as a pair or not at all in the array form: [0.5, 1] and [0.5, 1, 2, 0]
        // pass, but [0.5, 1, 2] is an error.
        if (j.size() != 2 && j.size() != 4)
            throw DataError("expected [time, value] or [time, value, inTangent, outTangent], got " +
                            std::to_string(j.size()) + " numbers");
        k.time = ReadNumber(j[0], "time");
        k.value = ReadNumber(j[1], "value");
        if (j.size() == 4) {
            k.inTangent = ReadTangent(j[2], "inTangent");
            k.outTangent = ReadTangent(j[3], "outTangent");
        }
        return k;
    }
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "time") k.time = ReadNumber(*it, "time");
            else if (key == "value") k.value = ReadNumber(*it, "value");
            else if (key == "inTangent") k.inTangent = ReadTangent(*it, "inTangent");
            else if (key == "outTangent") k.outTangent = ReadTangent(*it, "outTangent");
            else throw DataError("unknown key field '" + key + "'");
        }
        // Checked after the loop because the fields may appear in any order.
        if (!j.contains("time") || !j.contains("value")) throw DataError("a key needs a time and a value");
        return k;
    }
    // This call has to throw, since there is no key to return after it.
    detail::ThrowExpected("a key array or object", j);
}

}  // namespace

void FieldTraits<AnimationCurve>::Read(AnimationCurve& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) detail::ThrowExpected("an object with \"keys\"", j);
    // Everything is collected in locals, so an error in a later field cannot leave v half changed.
    std::vector<Keyframe> keys;
    WrapMode pre = WrapMode::ClampForever;
    WrapMode post = WrapMode::ClampForever;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& name = it.key();
        try {
            if (name == "keys") {
                if (!it->is_array()) detail::ThrowExpected("an array of keys", *it);
                keys.reserve(it->size());
                for (std::size_t i = 0; i < it->size(); ++i) {
                    try {
                        keys.push_back(ReadKey((*it)[i]));
                    } catch (const DataError& e) {
                        throw DataError("key " + std::to_string(i) + ": " + e.what());
                    }
                }
            } else if (name == "preWrap") {
                FieldTraits<WrapMode>::Read(pre, *it, ctx);
            } else if (name == "postWrap") {
                FieldTraits<WrapMode>::Read(post, *it, ctx);
            } else {
                throw DataError("a curve has no field '" + name + "' (keys, preWrap, postWrap)");
            }
        } catch (const DataError& e) {
            const std::string what = e.what();
            // The unknown-field message already names the field, so it passes through unchanged.
            // Others get the field name in front: a string as the time of key 2 is reported as
            // "keys: key 2: time: expected a number, got ...".
            if (what.rfind("a curve", 0) == 0) throw;
            throw DataError(name + ": " + what);
        }
    }
    // Each pair is compared because keys may come unsorted, so equal times need not be neighbours.
    // The times are already floats here: 0.1 and 0.1000000001 round to the same value and count as
    // duplicates.
    for (std::size_t a = 0; a < keys.size(); ++a)
        for (std::size_t b = a + 1; b < keys.size(); ++b)
            if (keys[a].time == keys[b].time)
                throw DataError("keys " + std::to_string(a) + " and " + std::to_string(b) + " have the same time " +
                                std::to_string(keys[a].time));
    AnimationCurve curve(std::move(keys));
    curve.preWrapMode(pre);
    curve.postWrapMode(post);
    v = std::move(curve);
}

// Both tangents are written for every key, even if the source used the short [time, value] form,
// and both wrap modes are written even if they were left out.
Json FieldTraits<AnimationCurve>::Write(const AnimationCurve& v) {
    Json keys = Json::array();
    for (const Keyframe& k : v.keys())
        keys.push_back(Json::array({k.time, k.value, WriteTangent(k.inTangent), WriteTangent(k.outTangent)}));
    return Json{{"keys", keys},
                {"preWrap", FieldTraits<WrapMode>::Write(v.preWrapMode())},
                {"postWrap", FieldTraits<WrapMode>::Write(v.postWrapMode())}};
}

}  // namespace platform
