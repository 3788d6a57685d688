#pragma once
// A data asset that holds one serialisable value, authored as {"type": "<Class>",
// "_data": ...}. Derive a concrete class for each value type, describe it with the base's
// field and register it:
//
//   class LevelList : public SerializableWrapper<std::vector<std::string>> {
//   public:
//       static void Describe(platform::TypeBuilder<LevelList>& t) {
//           t.Base<SerializableWrapper<std::vector<std::string>>>();
//       }
//   };
//   platform::RegisterDataAsset<LevelList>();   // in the layer's registration function

#include "platform/data/assets.h"
#include "platform/data/fields.h"

namespace QuarroEngine::SaveData {

template <class T>
class SerializableWrapper : public platform::DataAsset {
public:
    const T& _pData() const { return _data; }

    static void Describe(platform::TypeBuilder<SerializableWrapper<T>>& t) {
        t.Field("_data", &SerializableWrapper<T>::_data);
    }

protected:
    SerializableWrapper() = default;

    T _data{};
};

}  // namespace QuarroEngine::SaveData
