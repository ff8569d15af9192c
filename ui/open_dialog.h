#pragma once
// The Open dialog: its arithmetic, its own state and its drawing apart from the window, so that
// the viewer and the tests (a GUI context without a display) run the same code. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sequence/sequence.h"

inline constexpr std::array<int, 3> sizeDivisors = {1, 2, 4};  // Size "1", "0.5", "0.25"
inline constexpr std::array<int, 3> stepChoices = {1, 2, 3};   // Step "1", "2", "3"

// The dialog's arithmetic, without a display.
int clampInPosition(int inPosition, int outPosition);  // into 1 ... out, the upper bound first
int clampOutPosition(int outPosition, int inPosition, int candidateCount);  // into in ... count
int openTotalFrames(int inPosition, int outPosition, int step);  // (out - in) / step + 1, >= 0
std::string totalFramesText(int total);  // "Total: 1 frame", otherwise "Total: %d frames"
// "Estimated RAM: ..." for `total` frames the size and format of the probed first candidate,
// reduced by `sizeDivisor`, and `otherClipBytes` of the other sequence compared with it;
// "Estimated RAM: ---" without a probe result.
std::string memoryEstimateText(int probeWidth, int probeHeight, PixelFormat probeFormat,
                               int sizeDivisor, int total, uint64_t otherClipBytes = 0);
// The bytes memoryEstimateText counts; 0 without a probe result.
uint64_t estimatedMemoryBytes(int probeWidth, int probeHeight, PixelFormat probeFormat,
                              int sizeDivisor, int total);
// "48.0 KB" below a tenth of a mebibyte, "791.0 MB" below a gibibyte, "6.59 GB" from it on (of
// 2^10, 2^20 and 2^30 bytes).
std::string memorySizeText(uint64_t bytes);
// Whether the dialog's selection (a Sequence with no path problem), with the other sequence's
// frames (state.otherClipBytes), takes more than the cache's budget, state.cacheBudgetBytes (0: no limit): the estimate then says its frames will be
// decoded as they play, on two more lines.
bool estimateOverBudget(const OpenDialogState& state);
// Those two lines for a budget of `budgetBytes`: "over the 2.00 GB cache:" and "frames will be
// decoded as they play". Each fits the dialog's column.
std::array<std::string, 2> overBudgetLines(uint64_t budgetBytes);
// The Pixels row ("8-bit" / "Float") shows for a first candidate with high-dynamic-range values.
bool pixelsRowShown(const OpenDialogState& state);
// The format the frames will be kept in with the dialog's choices: what the estimate counts.
PixelFormat dialogFrameFormat(const OpenDialogState& state);
// "Open — " and the file-name component of `path`.
std::string openDialogTitle(const std::string& path);
// "(digits)" for the candidate at 1-based `position`; empty when there is no such candidate.
std::string frameDigitsLabel(const std::vector<std::string>& candidates, int position);
// `text` cut in the middle to "head...tail" so that `width` of it is at most `maxWidth`, whole
// UTF-8 characters kept, the tail (frame digits, extension) favoured; unchanged when it fits.
std::string elideMiddle(const std::string& text, float maxWidth,
                        const std::function<float(const std::string&)>& width);

// When `pendingPath` differs from state.dialogPath: Sequence, size "1", step "1", a fresh scan,
// In 1, Out the number of candidates, the probe of the first candidate, and whether the path is
// a file that can be read; the Missing line is found afresh. True when it set up anew (the caller
// then retitles the window); false for the same path, which keeps everything.
bool setUpOpenDialog(OpenDialogState& state, const std::string& pendingPath);

// Emits the dialog over a window of `width` x `height` window units, inside a GUI frame.
// The choices when Accept (the button, Enter or keypad Enter) was pressed this frame with a
// non-empty `pendingPath` and no state.pathProblem; nothing otherwise.
std::optional<OpenOptions> drawOpenDialogWindow(OpenDialogState& state,
                                                const std::string& pendingPath, float width,
                                                float height);
