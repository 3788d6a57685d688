#pragma once
// Field traits of the maths value types. Vectors, colours and rectangles are arrays of
// numbers; a rotation is Euler angles in degrees [x, y, z] or a quaternion {"x","y","z","w"};
// a colour may also be "#RRGGBB" or "#RRGGBBAA".

#include "platform/data/fields.h"
#include "platform/math/math.h"

namespace platform {

namespace detail {
// Reads an array of exactly `count` numbers (`minCount` allowed for optional tails).
void ReadNumbers(const Json& j, float* out, int count, int minCount);
bool ParseHexColor(const std::string& text, float rgba[4]);
}  // namespace detail

template <>
struct FieldTraits<Vector2> {
    static const char* Name() { return "Vector2"; }
    static void Read(Vector2& v, const Json& j, LoadContext&) { detail::ReadNumbers(j, &v.x, 2, 2); }
    static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
    static void Copy(Vector2& d, const Vector2& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Vector3> {
    static const char* Name() { return "Vector3"; }
    static void Read(Vector3& v, const Json& j, LoadContext&) { detail::ReadNumbers(j, &v.x, 3, 2); }
    static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(Vector3& d, const Vector3& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Vector4> {
    static const char* Name() { return "Vector4"; }
    static void Read(Vector4& v, const Json& j, LoadContext&) { detail::ReadNumbers(j, &v.x, 4, 4); }
    static Json Write(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Copy(Vector4& d, const Vector4& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Quaternion> {
    static const char* Name() { return "Quaternion"; }
    static void Read(Quaternion& q, const Json& j, LoadContext&);
    static Json Write(const Quaternion& q) {
        Vector3 e = q.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
    static void Copy(Quaternion& d, const Quaternion& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Color> {
    static const char* Name() { return "Color"; }
    static void Read(Color& c, const Json& j, LoadContext&);
    static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Rect> {
    static const char* Name() { return "Rect"; }
    static void Read(Rect& r, const Json& j, LoadContext&) { detail::ReadNumbers(j, &r.x, 4, 4); }
    static Json Write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
    static void Copy(Rect& d, const Rect& s, CopyContext&) { d = s; }
};

}  // namespace platform
