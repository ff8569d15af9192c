#include <epoxy/gl.h>

#include <cstdio>

#include "app/viewer_state.h"
#include "render/render.h"

namespace {

// One triangle that covers the viewport, built from the vertex index alone: no vertex data.
// The square [-1, 1]^2 inside it carries the texture, first pixel row at the top.
const char* const displayVertexSource = R"(#version 330 core
uniform vec2 uScale;
uniform vec2 uOffset;
out vec2 vUV;
void main() {
    float x = -1.0 + float(4 * (gl_VertexID & 1));
    float y = -1.0 + float(2 * (gl_VertexID & 2));
    vUV = vec2(x * 0.5 + 0.5, 0.5 - y * 0.5);
    gl_Position = vec4(x * uScale.x + uOffset.x, y * uScale.y + uOffset.y, 0.0, 1.0);
}
)";

// The whole colour pipeline, in a fixed order: brightness, HSV, hue, saturation, value,
// back to RGB, contrast, gamma, channel view. The frame in memory is never touched.
const char* const displayFragmentSource = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
uniform float uHue;
uniform float uSat;
uniform float uVal;
uniform float uBright;
uniform float uContrast;
uniform float uGamma;
uniform int uChannel;

vec3 rgb2hsv(vec3 c) {
    float cmax = max(c.r, max(c.g, c.b));
    float cmin = min(c.r, min(c.g, c.b));
    float delta = cmax - cmin;
    float h = 0.0;
    if (delta > 0.0001) {
        if (cmax == c.r)
            h = 60.0 * mod((c.g - c.b) / delta + 6.0, 6.0);
        else if (cmax == c.g)
            h = 60.0 * ((c.b - c.r) / delta + 2.0);
        else
            h = 60.0 * ((c.r - c.g) / delta + 4.0);
    }
    float s = cmax > 0.0001 ? delta / cmax : 0.0;
    return vec3(h, s, cmax);
}

vec3 hsv2rgb(vec3 hsv) {
    float k = hsv.z * hsv.y;
    float h2 = hsv.x / 60.0;
    float x = k * (1.0 - abs(mod(h2, 2.0) - 1.0));
    float m = hsv.z - k;
    vec3 rgb;
    if (h2 < 1.0)
        rgb = vec3(k, x, 0.0);
    else if (h2 < 2.0)
        rgb = vec3(x, k, 0.0);
    else if (h2 < 3.0)
        rgb = vec3(0.0, k, x);
    else if (h2 < 4.0)
        rgb = vec3(0.0, x, k);
    else if (h2 < 5.0)
        rgb = vec3(x, 0.0, k);
    else
        rgb = vec3(k, 0.0, x);
    return rgb + vec3(m);
}

void main() {
    if (vUV.x < 0.0 || vUV.x > 1.0 || vUV.y < 0.0 || vUV.y > 1.0) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec4 c = texture(uTex, vUV);
    vec3 hsv = rgb2hsv(c.rgb * uBright);
    hsv.x = mod(hsv.x + uHue + 3600.0, 360.0);
    hsv.y = clamp(hsv.y * uSat, 0.0, 1.0);
    hsv.z = clamp(hsv.z * uVal, 0.0, 1.0);
    vec3 rgb = hsv2rgb(hsv);
    rgb = clamp((rgb - 0.5) * uContrast + 0.5, 0.0, 1.0);
    rgb = pow(max(rgb, 0.0), vec3(1.0 / max(uGamma, 0.001)));
    if (uChannel == 1)
        rgb = vec3(rgb.r);
    else if (uChannel == 2)
        rgb = vec3(rgb.g);
    else if (uChannel == 3)
        rgb = vec3(rgb.b);
    else if (uChannel == 4)
        rgb = vec3(c.a);
    fragColor = vec4(rgb, 1.0);
}
)";

// Looked up in this order; the order is that of UniformSlot.
const char* const uniformNames[uniformSlotCount] = {"uScale", "uOffset", "uTex",    "uHue",
                                                    "uSat",   "uVal",    "uBright", "uContrast",
                                                    "uGamma", "uChannel"};

constexpr GLsizei infoLogSize = 512;

}  // namespace

const char* displayShaderSource(uint32_t type) {
    return type == GL_VERTEX_SHADER ? displayVertexSource : displayFragmentSource;
}

uint32_t compileShader(uint32_t type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) return shader;
    char log[infoLogSize] = {};
    glGetShaderInfoLog(shader, infoLogSize, nullptr, log);
    std::fprintf(stderr, "[Renderer] Shader compile error: %s\n", log);
    glDeleteShader(shader);
    return 0;
}

bool createDisplayProgramFrom(const char* vertexSource, const char* fragmentSource) {
    DisplayResources& gpu = gViewer.display;
    GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
    if (vertexShader == 0) return false;
    GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragmentShader == 0) {
        glDeleteShader(vertexShader);
        return false;
    }
    gpu.displayProgramId = glCreateProgram();
    glAttachShader(gpu.displayProgramId, vertexShader);
    glAttachShader(gpu.displayProgramId, fragmentShader);
    glLinkProgram(gpu.displayProgramId);
    // Attached shaders live on inside the program until it is deleted.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint status = 0;
    glGetProgramiv(gpu.displayProgramId, GL_LINK_STATUS, &status);
    if (status == 0) {
        char log[infoLogSize] = {};
        glGetProgramInfoLog(gpu.displayProgramId, infoLogSize, nullptr, log);
        std::fprintf(stderr, "[Renderer] Link error: %s\n", log);
        glDeleteProgram(gpu.displayProgramId);
        gpu.displayProgramId = 0;
        return false;
    }
    // A missing uniform stays -1, which makes its glUniform call a no-op.
    for (int slot = 0; slot < uniformSlotCount; ++slot)
        gpu.uniformLocations[slot] = glGetUniformLocation(gpu.displayProgramId, uniformNames[slot]);
    glGenVertexArrays(1, &gpu.vertexArrayId);
    glBindVertexArray(gpu.vertexArrayId);
    const float* c = emptyViewerColour;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    gpu.glResourcesReady = true;
    return true;
}

bool createDisplayProgram() {
    return createDisplayProgramFrom(displayVertexSource, displayFragmentSource);
}

void releaseDisplayResources() {
    DisplayResources& gpu = gViewer.display;
    if (gpu.displayTexture != 0) {
        glDeleteTextures(1, &gpu.displayTexture);
        gpu.displayTexture = 0;
    }
    if (gpu.displayProgramId != 0) {
        glDeleteProgram(gpu.displayProgramId);
        gpu.displayProgramId = 0;
    }
    if (gpu.vertexArrayId != 0) {
        glDeleteVertexArrays(1, &gpu.vertexArrayId);
        gpu.vertexArrayId = 0;
    }
    gpu.glResourcesReady = false;
    gpu.textureWidth = 0;
    gpu.textureHeight = 0;
}
