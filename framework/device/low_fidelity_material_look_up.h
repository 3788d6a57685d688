#pragma once
// The project's table of cheaper stand-ins for materials on low-fidelity devices: a data
// asset found as the built-in resource "LowFidelityMaterialLookUp". Each normal material
// has at most one row.

#include <map>
#include <vector>

#include "framework/startup/quarro_scriptable_singleton.h"
#include "platform/render/material.h"

class LowFidelityMaterialLookUp : public QuarroScriptableSingleton<LowFidelityMaterialLookUp> {
public:
    static constexpr const char* LOG_TAG = "[LowFidelityMaterialLookUp] ";

    struct Row {
        platform::Ref<platform::Material> _normalMaterial;
        platform::Ref<platform::Material> _loFiMaterial;
        static void Describe(platform::TypeBuilder<Row>& t) {
            t.Field("_normalMaterial", &Row::_normalMaterial).Field("_loFiMaterial", &Row::_loFiMaterial);
        }
    };

    void Initialise() override;
    // Builds the map from the rows (rows without a normal material are left out).
    void Init();
    // The stand-in for `normalMaterial`; null for none, or when the table has no row for it.
    platform::Material* GetLowFidelityMaterial(const platform::Material* normalMaterial) const;

    std::vector<Row> _rows;

    static void Describe(platform::TypeBuilder<LowFidelityMaterialLookUp>& t) {
        t.Field("_rows", &LowFidelityMaterialLookUp::_rows);
    }

private:
    bool _isDictBuilt = false;
    // By the normal material's instance id: assets live for the whole run.
    std::map<int, platform::Ref<platform::Material>> _dict;
};
