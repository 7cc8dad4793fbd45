#pragma once
// Which route draws the engine's pictures: its OpenGL interface on a real GPU, or the
// software renderer (no GPU, a software OpenGL, or a platform without windows).
#include <QString>
#include <functional>

enum class TRenderRoute { Software, OpenGL };

struct TRenderChoice {
    TRenderRoute Route = TRenderRoute::Software;
    QString Why; // for the log
};

// setting: [Player] Render= auto | opengl | software (anything else counts as auto).
// platform: the Qt platform's name. gpuDevice: the machine has a GPU's device node; without
// one no hardware OpenGL exists, which saves making a context to ask (on a display without
// a GPU that costs a few hundred milliseconds of start-up: the CPU renderer loads LLVM).
// renderer: asked only when the choice depends on it; the OpenGL renderer's name, empty
// when no OpenGL context could be made.
TRenderChoice ChooseRenderRoute(const QString &setting, const QString &platform, bool gpuDevice,
                                const std::function<QString()> &renderer);

// Whether a GPU's device node exists (/dev/dri/renderD*, /dev/dri/card*, /dev/nvidia0).
bool HasGpuDevice();

// Mesa's renderers that run on the CPU: no faster than the software route, and more memory.
bool IsSoftwareOpenGL(const QString &renderer);
