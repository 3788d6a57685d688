#pragma once
// A 2D position and rotation (radians) with its axes, optionally in a mirrored
// (right-handed) frame.

#include <string>

#include "platform/math/math.h"

class Transform2d {
public:
    Transform2d() { UpdateAxes(); }
    Transform2d(const platform::Vector2& position, float rotation) : _position(position), _rotation(rotation) {
        UpdateAxes();
    }

    static const Transform2d& Identity();

    const platform::Vector2& Position() const { return _position; }
    void Position(const platform::Vector2& value) { _position = value; }
    float Rotation() const { return _rotation; }
    void Rotation(float radians) {
        _rotation = radians;
        UpdateAxes();
    }
    bool IsRightHanded() const { return _isRightHanded; }
    void IsRightHanded(bool value) {
        _isRightHanded = value;
        UpdateAxes();
    }
    void _setIsRightHanded(bool value) { IsRightHanded(value); }
    bool IsRotated() const { return _rotation != 0.0f; }
    // false resets the rotation to 0; true changes nothing.
    void IsRotated(bool value) {
        if (!value) Rotation(0.0f);
    }
    platform::Vector2 Right() const { return _isRightHanded ? -_xaxis : _xaxis; }
    platform::Vector2 Left() const { return -Right(); }
    platform::Vector2 Up() const { return _yaxis; }
    platform::Vector2 _transposedXaxis() const { return {_xaxis.x, _yaxis.x}; }
    platform::Vector2 _transposedYaxis() const { return {_xaxis.y, _yaxis.y}; }

    // Axis i: 0 x, 1 y, anything else zero.
    platform::Vector2 operator[](int i) const;
    float operator()(int i, int j) const;

    void SetIdentity();
    platform::Vector2 TransformPoint(const platform::Vector2& p) const;
    platform::Vector2 TransformDirection(const platform::Vector2& d) const;
    platform::Vector2 InverseTransformPoint(const platform::Vector2& p) const;
    platform::Vector2 InverseTransformDirection(const platform::Vector2& d) const;
    void UpdateAxes();
    std::string ToString() const;

    platform::Vector2 _xaxis{1, 0};
    platform::Vector2 _yaxis{0, 1};
    platform::Vector2 _position{};
    float _rotation = 0;
    bool _isRightHanded = false;

private:
    // Plain frame: the axes are the identity and can be skipped.
    bool IsPlain() const { return _rotation == 0.0f && !_isRightHanded; }
};
