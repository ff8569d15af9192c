#pragma once
// Sequence opening: from one chosen file to the ordered list of frame paths, through the
// Open dialog. Frame identity is the position in the sorted list, never the digits' value.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// --- Sequence scan -------------------------------------------------------------------------

// The numbered siblings of `path` (UTF-8): files of the same directory whose stem is the chosen
// stem's prefix followed by one or more ASCII digits (or, for a stem without trailing digits,
// exactly that stem), with the same extension in any ASCII letter case. Regular files only,
// links followed. Sorted byte-wise. A path without a folder part looks in the current folder
// and gives bare names. Empty when the directory cannot be listed, also when the listing
// breaks off part-way; an entry whose type cannot be read is left out.
std::vector<std::string> scanSequence(const std::string& path);

// Whether a file called `fileName` (no folder part) would be one of scanSequence(chosenPath)'s
// siblings by its name alone (its type is not asked).
bool fileNameBelongsToRun(const std::string& chosenPath, const std::string& fileName);

// The run of ASCII digits that ends the stem of `path`; empty when there is none.
std::string frameDigits(const std::string& path);

// The digit run of frameDigits read as a decimal integer, for display and for finding gaps;
// the order of frames stays the byte order of their names. None without digits or on overflow.
std::optional<uint64_t> frameNumber(const std::string& path);

// The extension of `path` (from its last dot, as std::filesystem splits it) with 'A'-'Z' lowered.
std::string lowercaseExtension(const std::string& path);

// The numbers absent between consecutive files of a run, the files' digit runs compared as
// integers (0999 then 1000 is no gap, nor is a change of padding).
struct MissingRange {
    uint64_t first = 0, last = 0;  // inclusive
    size_t width = 0;              // digits of the file before the gap, for zero-padding
};
struct MissingNumbers {
    uint64_t count = 0;                // 0: no gaps, or no comparable numbers
    std::vector<MissingRange> ranges;  // the first few, in order (at most missingRangesKept)
    uint64_t rangeCount = 0;           // all the ranges, also those not kept
};
inline constexpr size_t missingRangesKept = 3;

// The gaps in `paths` from 1-based `inPosition` to `outPosition` (clamped to the list), as the
// files are: a frame step skips files that exist, so it plays no part. Nothing is missing
// when some file in the range has no number or the numbers do not rise strictly in the list's
// (byte) order, as with f_10 before f_2: such names have no comparable numbers.
MissingNumbers findMissingNumbers(const std::vector<std::string>& paths, int inPosition,
                                  int outPosition);
// "Missing 3: 0045–0046, 0120": the count, then at most `rangesShown` ranges, each end
// zero-padded to its width, and "…" after them when there are more; empty when none are
// missing.
std::string missingNumbersText(const MissingNumbers& missing, size_t rangesShown);

// The frames k of `framePaths` after which numbers are missing: frame k + 1's number exceeds
// frame k's by more than `step` (files skipped by the step are not missing), in order. Empty
// when some path has no number or the numbers do not rise strictly.
std::vector<int32_t> frameGapsAfter(const std::vector<std::string>& framePaths, int32_t step);

// --- Frame list building -------------------------------------------------------------------

// The Open dialog's choices on Accept.
struct OpenOptions {
    bool sequence = true;  // false: the single file
    int sizeDivisor = 1;   // 1, 2 or 4
    int step = 1;          // every n-th file: 1, 2 or 3
    int inPosition = 1;    // 1-based positions in the sorted scan
    int outPosition = 1;
    std::string path;  // the chosen file, UTF-8
};

// Extensions the single-file mode opens, lower case with the dot, in the order they are tried.
inline constexpr std::array<const char*, 9> supportedExtensions = {
    ".png", ".jpg", ".jpeg", ".bmp", ".tga", ".hdr", ".exr", ".tif", ".tiff"};

bool isSupportedSingleFile(const std::string& path);  // its extension, lowered, is supported

// The In-Out range of `scanned` (1-based positions, pulled into the list) with every
// `step`-th path kept, the first always. Empty only when `scanned` is.
std::vector<std::string> steppedFrameRange(const std::vector<std::string>& scanned, int inPosition,
                                           int outPosition, int step);

// The list a reload of a sequence opened at `firstPath` with `step` gives from a new scan
// (`scanned`, sorted byte-wise): from that file (or, when it is gone, the next name after it)
// to the end of the run, every `step`-th file, so that files written since are appended and
// continue the stepping. Empty when nothing is left from there on.
std::vector<std::string> reloadFrameRange(const std::vector<std::string>& scanned,
                                          const std::string& firstPath, int step);
// The list a reload of the open sequence activates: a new scan with the options it was opened
// with (a single file: that file, while it is still a regular file). Empty when there is none.
std::vector<std::string> rescanForReload(const OpenOptions& openedWith,
                                         const std::string& firstPath);

// Scans `options.path` afresh, cuts the In-Out range with the step, stores frameStep and
// sizeFactor and activates the list. Does nothing at all when the scan comes back empty.
void openSequence(const OpenOptions& options);
// Activates the one file `options.path` with frameStep 1 when its extension is supported and
// it is a regular file (links followed); otherwise does nothing at all.
void openSingle(const OpenOptions& options);

// --- Files written since opening ----------------------------------------------------------

// Runs on the folder watch's thread each time a file of the run is noticed (to wake the main
// loop); set once at start-up, before the first watch.
void setNewFilesWakeHook(std::function<void()> wake);
// Notices files of the run of `chosenPath` written and closed or moved into its folder, new or
// rewritten, from now on; replaces the earlier watch and its count. A folder that cannot be
// watched notices nothing.
void watchRunForNewFiles(const std::string& chosenPath);
void stopWatchingRun();  // at the next activation and at shutdown
// Distinct files noticed since the watch started or the last forgetNoticedFiles; main thread.
int noticedFileCount();
void forgetNoticedFiles();  // after a reload has picked them up
// The panel's note for `count` noticed files: "+3 new · R"; empty for 0.
std::string newFilesText(int count);

// --- Open dialog ---------------------------------------------------------------------------

// Draws one frame of the Open dialog for the viewer's pending path; on Accept it builds the
// frame list and activates it. Inside a GUI frame, main thread only.
void drawOpenDialog();

inline constexpr std::array<int, 3> sizeDivisors = {1, 2, 4};  // Size "1", "0.5", "0.25"
inline constexpr std::array<int, 3> stepChoices = {1, 2, 3};   // Step "1", "2", "3"

// The dialog's arithmetic, without a display.
int clampInPosition(int inPosition, int outPosition);  // into 1 ... out, the upper bound first
int clampOutPosition(int outPosition, int inPosition, int candidateCount);  // into in ... count
int openTotalFrames(int inPosition, int outPosition, int step);  // (out - in) / step + 1, >= 0
std::string totalFramesText(int total);  // "Total: 1 frame", otherwise "Total: %d frames"
// "Estimated RAM: ..." for `total` frames the size of the probed first candidate, reduced by
// `sizeDivisor`; "Estimated RAM: ---" without a probe result.
std::string memoryEstimateText(int probeWidth, int probeHeight, int sizeDivisor, int total);
// "Open — " and the file-name component of `path`.
std::string openDialogTitle(const std::string& path);
// "(digits)" for the candidate at 1-based `position`; empty when there is no such candidate.
std::string frameDigitsLabel(const std::vector<std::string>& candidates, int position);
// `text` cut in the middle to "head...tail" so that `width` of it is at most `maxWidth`, whole
// UTF-8 characters kept, the tail (frame digits, extension) favoured; unchanged when it fits.
std::string elideMiddle(const std::string& text, float maxWidth,
                        const std::function<float(const std::string&)>& width);
