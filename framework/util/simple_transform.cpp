/*
 * Copies a node's position and rotation once at construction, and prints the three axes followed
 * by the position inside one pair of brackets.
 */
#include "framework/util/simple_transform.h"

#include "platform/scene/transform.h"

SimpleTransform::SimpleTransform(const platform::Transform& sceneNode)
        : _position(sceneNode.position()), _rotation(sceneNode.rotation()) {}

std::string SimpleTransform::ToString() const {
    std::string out("[");
    out.append(right().ToString()).append(",").append(up().ToString()).append(",").append(forward().ToString());
    return out.append(",").append(_position.ToString()).append("]");
}
