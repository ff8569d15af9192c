#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "render/gpu.h"

namespace {

// The image rectangle as a strip of two triangles, built from the vertex index alone: no
// vertex data. Only the pixels the image covers are shaded; presentation clears the rest of
// the area to black beforehand. The first pixel row of the texture is at the top.
const char* const displayVertexSource = R"(#version 330 core
uniform vec2 uScale;
uniform vec2 uOffset;
out vec2 vUV;
void main() {
    float x = -1.0 + float(2 * (gl_VertexID & 1));
    float y = -1.0 + float(gl_VertexID & 2);
    vUV = vec2(x * 0.5 + 0.5, 0.5 - y * 0.5);
    gl_Position = vec4(x * uScale.x + uOffset.x, y * uScale.y + uOffset.y, 0.0, 1.0);
}
)";

// The whole colour pipeline, in a fixed order: brightness, HSV, hue, saturation, value, back
// to RGB, contrast, gamma, channel view. The frame in memory is never touched.
// Written without per-pixel branches: a software rasteriser runs every side of a divergent
// branch under a mask, so the usual if-chains over the hue sector cost all their sides on
// every pixel. The max-component selection keeps red before green before blue on ties, and
// the two small thresholds of the HSV conversion are kept as selects, so the result matches
// the step-by-step formulas up to float rounding. In two pieces, with the float frames' view
// (viewSource, below) between them.
const char* const displayFragmentStart = R"(#version 330 core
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
uniform int uFloat;          // 1: the texture holds a float frame's own values
uniform int uBackground;     // 0 alpha ignored; 1 a checkerboard under straight alpha;
                             // 2 under premultiplied alpha
uniform float uCheckerCell;  // the checkerboard's cell side in framebuffer pixels

// Hue in sixths of a turn [0, 6] (one unit per 60 degrees, as the sector formulas count),
// saturation, value. The offsets 0, -2, 4 and -6 pick the sector's base without a branch.
vec3 rgb2hsv(vec3 c) {
    vec4 k = vec4(0.0, -2.0, 4.0, -6.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float cmax = q.x;
    float delta = cmax - min(q.w, q.y);
    float h = abs(q.z + (q.w - q.y) / max(delta, 1e-20));
    h = delta > 0.0001 ? h : 0.0;
    float s = cmax > 0.0001 ? delta / cmax : 0.0;
    return vec3(h, s, cmax);
}

// The six sectors as three clamped ramps; exact zeros stay exact, which matters under a
// strong gamma.
vec3 hsv2rgb(vec3 hsv) {
    float h = hsv.x;
    vec3 ramp = clamp(vec3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)), 0.0, 1.0);
    float chroma = hsv.z * hsv.y;
    return chroma * ramp + (hsv.z - chroma);
}

)";

const char* const displayFragmentEnd = R"(
// The frame over a grey checkerboard fixed to the screen, by its alpha.
vec3 overCheckerboard(vec3 rgb, float alpha) {
    vec2 cell = floor(gl_FragCoord.xy / uCheckerCell);
    vec3 board = vec3(mix(0.4, 0.6, mod(cell.x + cell.y, 2.0)));
    return uBackground == 2 ? clamp(rgb + (1.0 - alpha) * board, 0.0, 1.0)
                            : mix(board, rgb, alpha);
}

void main() {
    vec4 c = texture(uTex, vUV);
    if (uFloat == 1) {
        c.rgb = viewed(c.rgb * uExposure);
        c.a = isnan(c.a) ? 0.0 : clamp(c.a, 0.0, 1.0);
    }
    vec3 hsv = rgb2hsv(c.rgb * uBright);
    hsv.x = mod(hsv.x + uHue / 60.0, 6.0);
    hsv.y = clamp(hsv.y * uSat, 0.0, 1.0);
    hsv.z = clamp(hsv.z * uVal, 0.0, 1.0);
    vec3 rgb = hsv2rgb(hsv);
    rgb = clamp((rgb - 0.5) * uContrast + 0.5, 0.0, 1.0);
    rgb = pow(rgb, vec3(1.0 / max(uGamma, 0.001)));
    rgb = uChannel == 1 ? rgb.rrr
        : uChannel == 2 ? rgb.ggg
        : uChannel == 3 ? rgb.bbb
        : uChannel == 4 ? vec3(c.a)
        : rgb;
    if (uBackground != 0 && uChannel != 4) rgb = overCheckerboard(rgb, c.a);
    fragColor = vec4(rgb, 1.0);
}
)";

// A float frame's values through its exposure and view: shared by the colour pipeline and the
// float frames' own program.
const char* const viewSource = R"(
uniform float uExposure;  // 2^stops
uniform int uView;        // 0 Tone, 1 sRGB, 2 Linear

// Exposed values as display values in [0, 1]. NaN and +inf show as the brightest and
// negatives as black in every view, as the 8-bit decode's curve treats them.
vec3 viewed(vec3 v) {
    vec3 x = max(v, 0.0);
    vec3 tone = pow(x / (x + 1.0), vec3(1.0 / 2.2));
    vec3 clipped = clamp(x, 0.0, 1.0);
    vec3 srgb = mix(clipped * 12.92, 1.055 * pow(clipped, vec3(1.0 / 2.4)) - 0.055,
                    step(0.0031308, clipped));
    vec3 shown = uView == 1 ? srgb : uView == 2 ? clipped : tone;
    bvec3 brightest = bvec3(vec3(isnan(v)) + vec3(isinf(v)) * step(0.0, v));
    return mix(shown, vec3(1.0), brightest);
}
)";

// A float frame with every adjustment at its default: its exposure and view, nothing else, so
// that showing float frames costs little more than showing 8-bit ones.
const char* const floatPlainFragmentStart = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
)";
const char* const floatPlainFragmentEnd = R"(
void main() {
    fragColor = vec4(viewed(texture(uTex, vUV).rgb * uExposure), 1.0);
}
)";

const std::string& displayFragmentSource() {
    static const std::string source =
        std::string(displayFragmentStart) + viewSource + displayFragmentEnd;
    return source;
}

const std::string& floatPlainFragmentSource() {
    static const std::string source =
        std::string(floatPlainFragmentStart) + viewSource + floatPlainFragmentEnd;
    return source;
}

// Every adjustment at its default and the RGB view: the frame's own colours, nothing else.
// Shown 1:1 on whole pixels this writes the frame's bytes exactly.
const char* const plainFragmentSource = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    fragColor = vec4(texture(uTex, vUV).rgb, 1.0);
}
)";

// Looked up in this order; the order is that of UniformSlot.
const char* const uniformNames[uniformSlotCount] = {
    "uScale", "uOffset",  "uTex",   "uHue",  "uSat",      "uVal",       "uBright",     "uContrast",
    "uGamma", "uChannel", "uFloat", "uExposure", "uView", "uBackground", "uCheckerCell"};

constexpr GLsizei infoLogSize = 512;

// The compiled vertex stage with a fragment stage from `fragmentSource`, linked; 0 after
// logging the compile or link error.
GLuint linkWithVertexStage(GLuint vertexShader, const char* fragmentSource) {
    GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragmentShader == 0) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDeleteShader(fragmentShader);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 0) return program;
    char log[infoLogSize] = {};
    glGetProgramInfoLog(program, infoLogSize, nullptr, log);
    std::fprintf(stderr, "[Renderer] Link error: %s\n", log);
    glDeleteProgram(program);
    return 0;
}

}  // namespace

const char* displayShaderSource(uint32_t type) {
    return type == GL_VERTEX_SHADER ? displayVertexSource : displayFragmentSource().c_str();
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

bool createDisplayProgramFrom(DisplayResources& gpu, const char* vertexSource,
                              const char* fragmentSource) {
    GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
    if (vertexShader == 0) return false;
    gpu.displayProgramId = linkWithVertexStage(vertexShader, fragmentSource);
    if (gpu.displayProgramId != 0)
        gpu.plainProgramId = linkWithVertexStage(vertexShader, plainFragmentSource);
    if (gpu.plainProgramId != 0)
        gpu.floatPlainProgramId =
            linkWithVertexStage(vertexShader, floatPlainFragmentSource().c_str());
    glDeleteShader(vertexShader);  // attached shaders live on inside the programs
    if (gpu.displayProgramId == 0 || gpu.plainProgramId == 0 || gpu.floatPlainProgramId == 0) {
        releaseDisplayResources(gpu);
        return false;
    }
    // A missing uniform stays -1, which makes its glUniform call a no-op.
    for (int slot = 0; slot < uniformSlotCount; ++slot)
        gpu.uniformLocations[slot] = glGetUniformLocation(gpu.displayProgramId, uniformNames[slot]);
    for (int slot = 0; slot < plainUniformCount; ++slot)
        gpu.plainUniformLocations[slot] =
            glGetUniformLocation(gpu.plainProgramId, uniformNames[slot]);
    for (int slot = 0; slot < uniformSlotCount; ++slot)
        gpu.floatPlainUniformLocations[slot] =
            glGetUniformLocation(gpu.floatPlainProgramId, uniformNames[slot]);
    glGenVertexArrays(1, &gpu.vertexArrayId);
    glBindVertexArray(gpu.vertexArrayId);
    // A constant of the context: asked once here, not on every presentation.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu.maxTextureSize);
    const float* c = emptyViewerColour;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    gpu.glResourcesReady = true;
    return true;
}

bool createDisplayProgram(DisplayResources& gpu) {
    return createDisplayProgramFrom(gpu, displayVertexSource, displayFragmentSource().c_str());
}

void releaseDisplayResources(DisplayResources& gpu) {
    if (gpu.displayTexture != 0) {
        glDeleteTextures(1, &gpu.displayTexture);
        gpu.displayTexture = 0;
    }
    if (gpu.displayProgramId != 0) {
        glDeleteProgram(gpu.displayProgramId);
        gpu.displayProgramId = 0;
    }
    if (gpu.plainProgramId != 0) {
        glDeleteProgram(gpu.plainProgramId);
        gpu.plainProgramId = 0;
    }
    if (gpu.floatPlainProgramId != 0) {
        glDeleteProgram(gpu.floatPlainProgramId);
        gpu.floatPlainProgramId = 0;
    }
    if (gpu.vertexArrayId != 0) {
        glDeleteVertexArrays(1, &gpu.vertexArrayId);
        gpu.vertexArrayId = 0;
    }
    gpu.glResourcesReady = false;
    gpu.textureWidth = 0;
    gpu.textureHeight = 0;
    gpu.textureInternalFormat = 0;
    gpu.textureFilter = 0;
    gpu.uploaded = PictureIdentity{};
    gpu.uploadedFloat = false;
    gpu.uploadedPremultiplied = false;
    gpu.uploadFailureTold = false;
}
