#include "platform/core/object.h"

#include <typeinfo>

#include "platform/core/type_name.h"

namespace platform {

namespace detail {
void ReleaseLife(LifeRecord* life) {
    if (--life->handles == 0 && life->object == nullptr) delete life;
}
}  // namespace detail

namespace {
int g_nextInstanceId = 1;
}

Object::Object() : _instanceId(g_nextInstanceId++), _life(new detail::LifeRecord{this, 0}) {}

Object::~Object() {
    _life->object = nullptr;
    if (_life->handles == 0) delete _life;
}

std::string Object::TypeName() const { return DemangledName(typeid(*this)); }

std::string Object::ToString() const { return _name + " (" + TypeName() + ")"; }

}  // namespace platform
