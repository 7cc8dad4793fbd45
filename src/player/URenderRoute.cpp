/*
 * Picks how pictures are drawn and returns the route with a reason for the log. An explicit
 * setting wins first. Otherwise the auto branch checks the cheapest facts first, so the renderer
 * callback, which makes an OpenGL context, is called only when nothing else decided.
 */
#include "URenderRoute.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool HasGpuDevice()
{
    // QDir::System is needed because device nodes are neither files nor directories, so the
    // default filter would hide them.
    if (!QDir(u"/dev/dri"_s).entryList({u"renderD*"_s, u"card*"_s}, QDir::System).isEmpty())
        return true;
    return QFileInfo::exists(u"/dev/nvidia0"_s);
}

bool IsSoftwareOpenGL(const QString &renderer)
{
    for (const QString &name : {u"llvmpipe"_s, u"softpipe"_s, u"swrast"_s, u"software rasterizer"_s})
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

TRenderChoice ChooseRenderRoute(const QString &setting, const QString &platform, bool gpuDevice,
                                const std::function<QString()> &renderer)
{
    // Trimmed and lowercased, so " OpenGL " counts as opengl; any other value falls through to
    // auto.
    const QString wanted = setting.trimmed().toLower();
    if (wanted == u"software"_s)
        return {TRenderRoute::Software, u"software asked for ([Player] Render=software)"_s};
    if (wanted == u"opengl"_s)
        return {TRenderRoute::OpenGL, u"OpenGL asked for ([Player] Render=opengl)"_s};
    if (platform == u"offscreen"_s || platform == u"minimal"_s)
        return {TRenderRoute::Software, u"auto: the %1 platform has no windows to draw in"_s.arg(platform)};
    if (!gpuDevice)
        return {TRenderRoute::Software, u"auto: no GPU device on this machine"_s};
    const QString name = renderer ? renderer() : QString();
    if (name.isEmpty())
        return {TRenderRoute::Software, u"auto: no OpenGL context could be made"_s};
    if (IsSoftwareOpenGL(name))
        return {TRenderRoute::Software, u"auto: OpenGL renders on the CPU (%1)"_s.arg(name)};
    return {TRenderRoute::OpenGL, u"auto: hardware OpenGL (%1)"_s.arg(name)};
}
