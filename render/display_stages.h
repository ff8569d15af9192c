#pragma once
// The display program as a list of stages, in a fixed order: input (the frame's values and
// alpha), exposure, view transform, look (the adjustments), channel view, composition,
// checkerboard. A stage is plain data: its GLSL, the uniforms it reads (set from the picture's
// description on every draw) and its lookup textures (uploaded once, when the program is
// assembled). Which stages a picture needs is a StageChoice; the GL side (render/gpu.h)
// assembles and links one program per choice, once, and keeps it. Plain functions of plain
// values: no GL context, so the choice and the source text are tested without a display.
//
// A new stage (a view transform generated at run time, a way to put two pictures together, a
// new look control) is a function here returning its DisplayStage, a field of StageChoice that
// asks for it, and its line in displayStagesFor.

#include <cstdint>
#include <string>
#include <vector>

#include "decode/frame_image.h"
#include "render/field_count.h"
#include "render/render.h"

enum class StageKind : int32_t {
    input,
    exposure,
    view,
    look,
    channelView,
    composition,
    checkerboard,
};

// The view stage of a float frame. `curves` holds Tone, sRGB and Linear, picked by a uniform:
// changing among them draws with the same program.
enum class ViewStage : int32_t {
    none,     // an 8-bit frame: its values are display values already
    curves,   // Tone, sRGB or Linear
    range,    // Range: the range shown from black to white
    vectors,  // Range of a layer of vectors: 0.5 + 0.5 × value
};

// What a picture's texture holds, as its frame says.
struct TextureValues {
    bool floatValues = false;       // a float frame's own values, to be exposed and viewed
    bool premultiplied = false;     // colour premultiplied by alpha
    bool toneCurveEncoded = false;  // 8-bit colour that is the fixed tone curve of linear values
    bool vectorLayer = false;       // X, Y, Z of a layer of vectors
};

inline bool operator==(const TextureValues& a, const TextureValues& b) {
    return a.floatValues == b.floatValues && a.premultiplied == b.premultiplied &&
           a.toneCurveEncoded == b.toneCurveEncoded && a.vectorLayer == b.vectorLayer;
}
static_assert(aggregateFieldCount<TextureValues>() == 4,
              "a field added to TextureValues must be compared in its operator==");

// The stages a picture needs: the key of an assembled program.
struct StageChoice {
    bool floatValues = false;  // the texture holds a float frame's own values: exposure, view
    // Over the board only (else alpha plays no part): the colour is premultiplied by alpha, and
    // its 8-bit values are the tone curve's.
    bool premultiplied = false;
    bool toneCurveEncoded = false;
    ViewStage view = ViewStage::none;
    bool adjusted = false;      // the look and channel view stages: an adjustment off default
    bool checkerboard = false;  // the board under the picture (never in the A view)
    int32_t pictureCount = 1;
    Composition composition = Composition::alone;
};
inline bool operator==(const StageChoice& a, const StageChoice& b) {
    return a.floatValues == b.floatValues && a.premultiplied == b.premultiplied &&
           a.toneCurveEncoded == b.toneCurveEncoded && a.view == b.view &&
           a.adjusted == b.adjusted && a.checkerboard == b.checkerboard &&
           a.pictureCount == b.pictureCount && a.composition == b.composition;
}
static_assert(aggregateFieldCount<StageChoice>() == 8,
              "a field added to StageChoice must be compared in its operator==");

// The stages for `look` over the first picture's texture. Every adjustment at its default gives
// the short lists: the frame's own colours for an 8-bit frame, exposure and view alone for a
// float one.
StageChoice stageChoiceFor(const PictureLook& look, const TextureValues& values,
                           int32_t pictureCount, Composition composition);

// The range the Range view shows from black to white: the frame's own (`frameRange`, 0 to 1
// when it is not known) unless the look holds one.
struct ShownRange {
    float min = 0, max = 1;
};
ShownRange rangeShown(const PictureLook& look, const ValueRange& frameRange);

// The board's grey `shown` (a display value) as the first picture's own value: mapped back
// through the inverse of its view and divided by its exposure factor, so that the view shows the
// board at `shown` whatever the view and exposure.
float boardInFrameValues(float shown, const PictureToDraw& picture);

// A uniform's value for one draw.
struct UniformValue {
    enum class Type : int32_t { float1, float2, float4, int1 };
    Type type = Type::float1;
    float x = 0, y = 0, z = 0, w = 0;
    int32_t i = 0;
};
// Where a uniform's value comes from on each draw: a plain function of the description.
using UniformSource = UniformValue (*)(const PictureToDraw& picture);
struct StageUniform {
    const char* name;  // in the program's GLSL (the vertex stage's uScale and uOffset too)
    UniformSource value;
};

// A table the stage's GLSL samples: 32-bit floats, one texture unit of its own.
struct LookupTexture {
    std::string sampler;     // the sampler's name in the stage's declarations
    int32_t dimensions = 1;  // 1, 2 or 3 (sampler1D, sampler2D, sampler3D)
    int32_t width = 0, height = 1, depth = 1;
    int32_t channels = 3;       // 1 (red) or 3 (RGB)
    bool linear = true;         // sampled with linear interpolation, else nearest
    std::vector<float> values;  // width × height × depth × channels, rows first
};

struct DisplayStage {
    StageKind kind = StageKind::input;
    std::string declarations;  // its uniforms and functions, at file scope
    std::string statements;    // its part of main(), in a block of its own: reads and writes
                               // `vec4 c`, the input stage declares it
    std::vector<StageUniform> uniforms;
    std::vector<LookupTexture> lookups;
};

// Whether `composition` draws the first picture alone, in its own rectangle, as one picture
// is drawn: the stages read its texture at the vertex stage's coordinates.
bool drawnAsOnePicture(Composition composition);

// The stages of `choice`, in the pipeline's order. Two pictures put together (any composition
// but those drawn as one picture) run the stages before the composition on each picture, as a
// function of its texture and coordinates the composition stage calls, over the whole area.
std::vector<DisplayStage> displayStagesFor(const StageChoice& choice);
// The fragment shader of `stages`: each stage's declarations, then main() running their
// statements in order and writing `c.rgb`, opaque.
std::string assembleFragmentSource(const std::vector<DisplayStage>& stages);

// The sampler of each picture's texture, on texture unit 0, 1, ...; a stage's lookup textures
// take the units after them.
inline constexpr const char* pictureSamplerNames[maxPictures] = {"uTex", "uTex1"};
