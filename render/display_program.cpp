#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

// The lookup textures of `stages` on the units after the pictures', into `assembled`; false
// after saying which one the GL or its size refused.
bool uploadLookupTextures(const std::vector<DisplayStage>& stages, AssembledProgram& assembled) {
    GLint unit = maxPictures;
    for (const DisplayStage& stage : stages)
        for (const LookupTexture& lookup : stage.lookups) {
            const bool shapeKnown = lookup.dimensions >= 1 && lookup.dimensions <= 3 &&
                                    (lookup.channels == 1 || lookup.channels == 3) &&
                                    lookup.width > 0 && lookup.height > 0 && lookup.depth > 0;
            const uint64_t count = static_cast<uint64_t>(lookup.width) * lookup.height *
                                   lookup.depth * static_cast<uint64_t>(lookup.channels);
            if (!shapeKnown || count != lookup.values.size()) {
                std::fprintf(stderr,
                             "[Renderer] Lookup table %s has no shape it can be drawn with\n",
                             lookup.sampler.c_str());
                return false;
            }
            const GLenum target = lookup.dimensions == 1   ? GL_TEXTURE_1D
                                  : lookup.dimensions == 2 ? GL_TEXTURE_2D
                                                           : GL_TEXTURE_3D;
            const GLint internalFormat = lookup.channels == 1 ? GL_R32F : GL_RGB32F;
            const GLenum format = lookup.channels == 1 ? GL_RED : GL_RGB;
            const GLint filter = lookup.linear ? GL_LINEAR : GL_NEAREST;
            while (glGetError() != GL_NO_ERROR) {
            }
            GLuint texture = 0;
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glGenTextures(1, &texture);
            glBindTexture(target, texture);
            assembled.lookupTextures.push_back(texture);
            assembled.lookupTargets.push_back(target);
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            const float* data = lookup.values.data();
            if (target == GL_TEXTURE_1D)
                glTexImage1D(target, 0, internalFormat, lookup.width, 0, format, GL_FLOAT, data);
            else if (target == GL_TEXTURE_2D)
                glTexImage2D(target, 0, internalFormat, lookup.width, lookup.height, 0, format,
                             GL_FLOAT, data);
            else
                glTexImage3D(target, 0, internalFormat, lookup.width, lookup.height, lookup.depth,
                             0, format, GL_FLOAT, data);
            glActiveTexture(GL_TEXTURE0);
            if (glGetError() != GL_NO_ERROR) {
                std::fprintf(stderr,
                             "[Renderer] Lookup table %s could not be put on the "
                             "graphics card\n",
                             lookup.sampler.c_str());
                return false;
            }
            ++unit;
        }
    return true;
}

void deleteAssembled(AssembledProgram& assembled) {
    if (!assembled.lookupTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(assembled.lookupTextures.size()),
                         assembled.lookupTextures.data());
    assembled.lookupTextures.clear();
    assembled.lookupTargets.clear();
    if (assembled.program != 0) glDeleteProgram(assembled.program);
    assembled.program = 0;
}

// Links the program of `choice` (its fragment stage from `fragmentSource` when given, else
// assembled from the stages), looks up its uniforms by name, points its samplers at their units
// and uploads its lookup textures. A failure leaves `program` 0 after saying why.
AssembledProgram assemble(const DisplayResources& gpu, const StageChoice& choice,
                          const char* fragmentSource) {
    const std::vector<DisplayStage> stages = displayStagesFor(choice);
    AssembledProgram assembled;
    assembled.choice = choice;
    const std::string assembledSource = fragmentSource ? "" : assembleFragmentSource(stages);
    assembled.program = linkWithVertexStage(
        gpu.vertexShaderId, fragmentSource ? fragmentSource : assembledSource.c_str());
    if (assembled.program == 0) return assembled;
    if (!uploadLookupTextures(stages, assembled)) {
        deleteAssembled(assembled);
        return assembled;
    }
    // A uniform the GLSL does not use stays -1, which makes its glUniform call a no-op.
    for (const DisplayStage& stage : stages)
        for (const StageUniform& uniform : stage.uniforms) {
            assembled.uniforms.push_back(uniform);
            assembled.locations.push_back(glGetUniformLocation(assembled.program, uniform.name));
        }
    // Samplers are set once: each texture stays on its unit.
    glUseProgram(assembled.program);
    for (int32_t i = 0; i < maxPictures; ++i)
        glUniform1i(glGetUniformLocation(assembled.program, pictureSamplerNames[i]), i);
    GLint unit = maxPictures;
    for (const DisplayStage& stage : stages)
        for (const LookupTexture& lookup : stage.lookups)
            glUniform1i(glGetUniformLocation(assembled.program, lookup.sampler.c_str()), unit++);
    glUseProgram(0);
    return assembled;
}

// The choices a presentation needs first, built at start: a shader the GL refuses shows then,
// not at the first frame, and the first frame waits for no link.
StageChoice startChoice(bool floatValues, bool adjusted) {
    StageChoice choice;
    choice.floatValues = floatValues;
    choice.view = floatValues ? ViewStage::curves : ViewStage::none;
    choice.adjusted = adjusted;
    return choice;
}

}  // namespace

const char* displayShaderSource(uint32_t type) {
    static const std::string fragment =
        assembleFragmentSource(displayStagesFor(startChoice(false, true)));
    return type == GL_VERTEX_SHADER ? displayVertexSource : fragment.c_str();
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
    gpu.vertexShaderId = compileShader(GL_VERTEX_SHADER, vertexSource);
    if (gpu.vertexShaderId == 0) return false;
    gpu.programs.reserve(assembledProgramsKept);
    // The colour pipeline first: its source is the one a caller may have given.
    const std::pair<StageChoice, const char*> first[] = {
        {startChoice(false, true), fragmentSource},
        {startChoice(false, false), nullptr},
        {startChoice(true, false), nullptr},
    };
    for (const auto& [choice, source] : first) {
        AssembledProgram assembled = assemble(gpu, choice, source);
        if (assembled.program == 0) {
            releaseDisplayResources(gpu);
            return false;
        }
        gpu.programs.push_back(std::move(assembled));
    }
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
    return createDisplayProgramFrom(gpu, displayVertexSource,
                                    displayShaderSource(GL_FRAGMENT_SHADER));
}

const AssembledProgram* assembledProgramFor(DisplayResources& gpu, const StageChoice& choice) {
    ++gpu.draws;
    for (AssembledProgram& kept : gpu.programs)
        if (kept.choice == choice) {
            kept.lastUsed = gpu.draws;
            return kept.program != 0 ? &kept : nullptr;
        }
    AssembledProgram assembled = assemble(gpu, choice, nullptr);
    assembled.lastUsed = gpu.draws;
    if (gpu.programs.size() < assembledProgramsKept) {
        gpu.programs.push_back(std::move(assembled));
        return gpu.programs.back().program != 0 ? &gpu.programs.back() : nullptr;
    }
    auto leastRecent = std::min_element(gpu.programs.begin(), gpu.programs.end(),
                                        [](const AssembledProgram& a, const AssembledProgram& b) {
                                            return a.lastUsed < b.lastUsed;
                                        });
    deleteAssembled(*leastRecent);
    *leastRecent = std::move(assembled);
    return leastRecent->program != 0 ? &*leastRecent : nullptr;
}

void releaseDisplayResources(DisplayResources& gpu) {
    for (PictureTexture& texture : gpu.pictures) {
        if (texture.name != 0) glDeleteTextures(1, &texture.name);
        texture = PictureTexture{};
    }
    for (AssembledProgram& assembled : gpu.programs) deleteAssembled(assembled);
    gpu.programs.clear();
    if (gpu.vertexShaderId != 0) {
        glDeleteShader(gpu.vertexShaderId);
        gpu.vertexShaderId = 0;
    }
    if (gpu.vertexArrayId != 0) {
        glDeleteVertexArrays(1, &gpu.vertexArrayId);
        gpu.vertexArrayId = 0;
    }
    gpu.draws = 0;
    gpu.glResourcesReady = false;
}
