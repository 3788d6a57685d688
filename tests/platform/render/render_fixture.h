/*
 * Gives render tests a 64x64 headless window with helpers that build a scene, draw it and read
 * pixels back. SetUp opens the window and resets render settings and shader globals, so one test's
 * values don't reach the next. A test then makes a camera, materials and boxes, calls Render(),
 * and checks the result with At() and Near(). Materials live in the fixture's owned list until
 * TearDown, while scene objects come from SceneObject::Create and are not held here.
 */
#pragma once
// A small offscreen window for render tests, opened once per test program and reused.

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

namespace rendertest {

struct Pixel {
    int r, g, b, a;
};

class RenderTest : public testsupport::EngineTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        EngineTest::SetUp();
        platform::WindowSettings s;
        s.width = kSize;
        s.height = kSize;
        s.headless = true;
        s.vsync = false;
        window = platform::Window::Open(s);
        // GTEST_SKIP returns from SetUp at once, so the resets below and the test body don't run,
        // though TearDown still does.
        if (!window) GTEST_SKIP() << "Window::Open returned null: no GL ES 3 context on this machine";
        platform::RenderSettings::Reset();
        platform::Shader::ClearGlobals();
    }
    void TearDown() override {
        // The materials go first, so their destructors run before the base fixture is torn down.
        owned.clear();
        EngineTest::TearDown();
    }

    // A camera at `position` looking along +z, clearing to black.
    platform::Camera* MakeCamera(platform::Vector3 position = {0, 0, -2}) {
        auto* o = platform::SceneObject::Create("Camera");
        o->tag("MainCamera");
        o->transform().position(position);
        auto* c = o->AddComponent<platform::Camera>();
        c->clearFlags = platform::CameraClearFlags::SolidColor;
        c->backgroundColor = platform::Color::black();
        return c;
    }

    platform::Material* NewMaterial(const std::string& shader, platform::Color color) {
        auto* m = new platform::Material(shader);
        m->color(color);
        owned.emplace_back(m);
        return m;
    }

    // The material is set as shared and stays owned by the caller, so several boxes can use one.
    platform::MeshRenderer* MakeBox(platform::Material* m, platform::Vector3 position = {},
                                    const std::string& primitive = "box") {
        auto* o = platform::SceneObject::Create("Box");
        o->transform().position(position);
        auto* r = o->AddComponent<platform::MeshRenderer>();
        r->primitive(primitive);
        r->sharedMaterial(m);
        return r;
    }

    // Runs a frame, then draws it again and reads the back buffer before it is shown.
    void Render() {
        Frames(1);
        platform::Graphics::RenderFrame();
    }

    // GL counts y from the bottom, so At(8, 56) is near the top left of the window.
    static Pixel At(int x, int y) {
        std::uint8_t p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    static bool IsBlack(Pixel p) { return p.r < 8 && p.g < 8 && p.b < 8; }

    platform::Window* window = nullptr;
    std::vector<std::unique_ptr<platform::Object>> owned;
};

// The tolerance is inclusive per channel and alpha is ignored: an expected 128 accepts 125 to 131.
inline ::testing::AssertionResult Near(Pixel p, int r, int g, int b, int tolerance = 3) {
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") expected (" << r
                                         << ", " << g << ", " << b << ") +-" << tolerance;
}

}  // namespace rendertest
