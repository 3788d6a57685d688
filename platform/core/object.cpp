/*
 * Counts live objects and manages their life records, which are deleted by whichever goes last:
 * the object or its final handle.
 */
#include "platform/core/object.h"

#include <typeinfo>

#include "platform/core/type_name.h"

namespace platform {

namespace {
int g_nextInstanceId = 1;
std::size_t g_liveObjects = 0;
std::size_t g_liveRecords = 0;

void DeleteLife(detail::LifeRecord* life) {
    delete life;
    --g_liveRecords;
}
}  // namespace

namespace detail {
void ReleaseLife(LifeRecord* life) {
    if (--life->handles == 0 && life->object == nullptr) DeleteLife(life);
}
}  // namespace detail

Object::Object() : _instanceId(g_nextInstanceId++), _life(new detail::LifeRecord{this, 0}) {
    ++g_liveObjects;
    ++g_liveRecords;
}

Object::~Object() {
    --g_liveObjects;
    // Cleared before the handle check, so remaining handles read null and the last ReleaseLife
    // deletes the record.
    _life->object = nullptr;
    if (_life->handles == 0) DeleteLife(_life);
}

std::size_t Object::LiveCount() { return g_liveObjects; }
std::size_t Object::LiveRecordCount() { return g_liveRecords; }

// typeid on a polymorphic object gives its most derived class, not Object.
std::string Object::TypeName() const { return DemangledName(typeid(*this)); }

std::string Object::ToString() const { return _name + " (" + TypeName() + ")"; }

}  // namespace platform
