#include "framework/device/low_fidelity_material_look_up.h"

void LowFidelityMaterialLookUp::Initialise() {
    QuarroScriptableSingleton<LowFidelityMaterialLookUp>::Initialise();
    Init();
}

void LowFidelityMaterialLookUp::Init() {
    // Clearing first lets Init run again, which it must after _rows changes, since lookups then no
    // longer read the rows.
    _dict.clear();
    for (const Row& row : _rows) {
        if (row._normalMaterial) _dict[row._normalMaterial->GetInstanceID()] = row._loFiMaterial;
    }
    _isDictBuilt = true;
}

platform::Material* LowFidelityMaterialLookUp::GetLowFidelityMaterial(const platform::Material* normalMaterial) const {
    if (!normalMaterial) return nullptr;
    if (_isDictBuilt) {
        auto it = _dict.find(normalMaterial->GetInstanceID());
        return it == _dict.end() ? nullptr : it->second.get();
    }
    for (const Row& row : _rows) {
        if (row._normalMaterial.get() == normalMaterial) return row._loFiMaterial.get();
    }
    return nullptr;
}
