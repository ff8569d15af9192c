#pragma once
// Sequence opening: from one chosen file to the ordered list of frame paths, through the
// Open dialog. Frame identity is the position in the ordered list; the numbers in the names
// only order it and name gaps.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/frame_image.h"

// --- Sequence scan -------------------------------------------------------------------------

// The numbered siblings of `path` (UTF-8): files of the same directory whose stem is the chosen
// stem's prefix followed by a frame number (or, for a stem without trailing digits, exactly
// that stem), with the same extension in any ASCII letter case. Regular files only, links
// followed. In frame order (sortIntoFrameOrder). A path without a folder part looks in the
// current folder and gives bare names. Empty when the directory cannot be listed, also when
// the listing breaks off part-way; an entry whose type cannot be read is left out.
std::vector<std::string> scanSequence(const std::string& path);

// Whether a file called `fileName` (no folder part) would be one of scanSequence(chosenPath)'s
// siblings by its name alone (its type is not asked).
bool fileNameBelongsToRun(const std::string& chosenPath, const std::string& fileName);

// Where the frame number begins in `stem`: at the run of ASCII digits that ends it, or at the
// '-' right before them when a '.' or '_' stands before that (s.-0005: a pre-roll frame of the
// run "s."); stem.size() when the stem ends in no digit. The stem before it is the run's prefix.
size_t frameNumberStart(std::string_view stem);

// The frame number of `path` as its name writes it, sign included ("0042", "-0005"); empty
// when the stem ends in no digit.
std::string frameDigits(const std::string& path);

// A frame number's value: its digits read as a decimal integer, and its sign. Minus zero is
// zero.
struct FrameNumber {
    bool negative = false;
    uint64_t magnitude = 0;
};
inline bool operator==(const FrameNumber& a, const FrameNumber& b) {
    return a.negative == b.negative && a.magnitude == b.magnitude;
}
bool operator<(const FrameNumber& a, const FrameNumber& b);

// The frame number of `path` with its sign; none without digits or when the digits do not fit
// 64 bits: such a name has no comparable number.
std::optional<FrameNumber> signedFrameNumber(const std::string& path);
// The digits of frameDigits alone read as a decimal integer, without the sign; none as above.
std::optional<uint64_t> frameNumber(const std::string& path);

// Puts the paths of one run in frame order: by their frame numbers when every one has a
// comparable number (-5 before 5, 990 before 1000; the same number twice, as f_01 and f_1, by
// bytes), otherwise byte-wise, as std::string orders them.
void sortIntoFrameOrder(std::vector<std::string>& paths);

// The extension of `path` (from its last dot, as std::filesystem splits it) with 'A'-'Z' lowered.
std::string lowercaseExtension(const std::string& path);

// The numbers absent between consecutive files of a run, the files' numbers compared as
// integers (0999 then 1000 is no gap, nor is a change of padding; -0001 then 0001 misses 0).
struct MissingRange {
    FrameNumber first, last;  // inclusive
    size_t width = 0;         // digits of the file before the gap, for zero-padding
};
struct MissingNumbers {
    uint64_t count = 0;                // 0: no gaps, or no comparable numbers; at most UINT64_MAX
    std::vector<MissingRange> ranges;  // the first few, in order (at most missingRangesKept)
    uint64_t rangeCount = 0;           // all the ranges, also those not kept
};
inline constexpr size_t missingRangesKept = 3;

// The gaps in `paths` from 1-based `inPosition` to `outPosition` (clamped to the list), as the
// files are: a frame step skips files that exist, so it plays no part. Nothing is missing
// when some file in the range has no comparable number or the numbers do not rise strictly in
// the list's order (the same number twice, as f_01 and f_1, or a list not in frame order).
MissingNumbers findMissingNumbers(const std::vector<std::string>& paths, int inPosition,
                                  int outPosition);
// "Missing 3: 0045–0046, 0120": the count, then at most `rangesShown` ranges, each end
// zero-padded to its width (after its sign), and "…" after them when there are more; empty
// when none are missing.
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
    std::string path;          // the chosen file, UTF-8
    bool floatPixels = false;  // OpenEXR, Radiance HDR and float TIFF frames kept as half floats
};

// Extensions the single-file mode opens, lower case with the dot, in the order they are tried.
inline constexpr std::array<const char*, 9> supportedExtensions = {
    ".png", ".jpg", ".jpeg", ".bmp", ".tga", ".hdr", ".exr", ".tif", ".tiff"};

bool isSupportedSingleFile(const std::string& path);  // its extension, lowered, is supported
// The same extensions as the file dialog's filter takes them: without dots, comma-separated
// ("png,jpg,..."), so that the dialog offers every file the viewer opens.
std::string supportedExtensionList();

// The In-Out range of `scanned` (1-based positions, pulled into the list) with every
// `step`-th path kept, the first always. Empty only when `scanned` is.
std::vector<std::string> steppedFrameRange(const std::vector<std::string>& scanned, int inPosition,
                                           int outPosition, int step);

// The list a reload of a sequence opened at `firstPath` with `step` gives from a new scan
// (`scanned`, in frame order): from that file (or, when it is gone, the one that would follow
// it in frame order) to the end of the run, every `step`-th file, so that files written since
// are appended and continue the stepping. Empty when nothing is left from there on.
std::vector<std::string> reloadFrameRange(const std::vector<std::string>& scanned,
                                          const std::string& firstPath, int step);
// The list a reload of the open sequence activates: a new scan with the options it was opened
// with (a single file: that file, while it is still a regular file). Empty when there is none.
std::vector<std::string> rescanForReload(const OpenOptions& openedWith,
                                         const std::string& firstPath);

// The frames the Open dialog's choices give: `options.path` scanned afresh, the In-Out range
// cut with the step. Empty when the scan finds nothing.
std::vector<std::string> openedFrameRange(const OpenOptions& options);
// Whether `path` can be opened as a single image: a supported extension, and a regular file
// (links followed).
bool openableAsSingleFile(const std::string& path);

// --- Files written since opening ----------------------------------------------------------

struct NoticedFiles;
class FolderWatch;

// The watch on the open run's folder and what it noticed. The count crosses from the watch's
// thread to the main thread; everything else is the main thread's.
struct RunWatch {
    std::function<void()> wake;  // runs on the watch's thread for each file noticed
    std::shared_ptr<NoticedFiles> noticed;
    std::unique_ptr<FolderWatch> watch;

    RunWatch();
    ~RunWatch();
    RunWatch(RunWatch&&) noexcept;
    RunWatch& operator=(RunWatch&&) noexcept;
};

// Runs on the folder watch's thread each time a file of the run is noticed (to wake the main
// loop); set once at start-up, before the first watch.
void setNewFilesWakeHook(RunWatch& run, std::function<void()> wake);
// Notices files of the run of `chosenPath` written and closed or moved into its folder, new or
// rewritten, from now on; replaces the earlier watch and its count. A folder that cannot be
// watched notices nothing and is told in one line on standard error, and so is a watch that
// fails later (it stops; what it noticed stays).
void watchRunForNewFiles(RunWatch& run, const std::string& chosenPath);
// watchRunForNewFiles with the watch's events read from `eventSource`, a descriptor it takes
// over, instead of from the system's watch on the folder: the seam through which tests feed
// it files and faults.
void watchRunThroughEventSource(RunWatch& run, const std::string& chosenPath, int eventSource);
void stopWatchingRun(RunWatch& run);  // at the next activation and at shutdown
// Distinct files noticed since the watch started or the last forgetNoticedFiles; main thread.
// noticedFilesUnknown once the system lost events, until the next forgetNoticedFiles: files
// may have been written unnoticed, and only reading the folder again tells.
int noticedFileCount(const RunWatch& run);
inline constexpr int noticedFilesUnknown = -1;
void forgetNoticedFiles(RunWatch& run);  // before a reload reads the folder again
// The panel's note for a count of noticedFileCount: "+3 new · R", "+? new · R" for
// noticedFilesUnknown; empty for 0.
std::string newFilesText(int count);

// --- The Open dialog's choices --------------------------------------------------------------

// What keeps the pending path from being opened, found once when the dialog is set up for it
// (notFound, notReadable), or what Accept found it could not open (folderUnreadable,
// notAnImageType, notReadable).
enum class PathProblem { none, notFound, notReadable, folderUnreadable, notAnImageType };
// The dialog's words for a problem, before the file's name: "File not found:" ...; empty for
// none.
const char* pathProblemHeading(PathProblem problem);

// The first file, by name, of `folder` that the viewer opens (a supported extension, a regular
// file, links followed): what `kinetto FOLDER` opens. Empty when there is none or the folder
// cannot be read.
std::string firstImageInFolder(const std::string& folder);
// Where a file dialog asked from the Open dialog starts: `path` itself when it is a folder,
// else its folder when that exists; empty (the dialog's own choice) otherwise.
std::string browseFolderFor(const std::string& path);

// Kept between frames and between showings; set up afresh only when the pending path changes.
struct OpenDialogState {
    std::string dialogPath;  // the pending path the fields below were set up for
    PathProblem pathProblem = PathProblem::none;  // shown in place of the count; Accept is off
    // Why the last Accept opened nothing, shown in the same place until the path changes;
    // Accept stays on, as the folder may be readable a moment later.
    PathProblem acceptProblem = PathProblem::none;
    bool browseClicked = false;  // Browse was clicked in the frame last drawn
    // While a sequence is open: "Open as B" beside Accept, which opens the choice as the second
    // sequence of a comparison (acceptedAsB in the frame it was pressed).
    bool openAsBOffered = false;
    bool acceptedAsB = false;
    // The second sequence of `kinetto --compare`, named under Accept and loaded with the choice;
    // empty otherwise.
    std::string comparePath;
    // Its run as probed once for that path: the number of files and the first one's probe.
    std::string compareProbedPath;
    int compareCount = 0;
    int compareProbeWidth = 0, compareProbeHeight = 0;
    PixelFormat compareProbeFormat = PixelFormat::Rgba8;
    bool compareProbeHighDynamicRange = false;
    // The frames' memory of the other sequence open or opened with this one, which the estimate
    // counts too.
    uint64_t otherClipBytes = 0;
    std::vector<std::string> candidates;  // scanSequence of dialogPath
    int inputType = 0;                    // 0 "Sequence", 1 "Single"
    int sizeChoice = 0;                   // index into sizeDivisors
    int stepChoice = 0;                   // index into stepChoices
    int inPosition = 1;                   // 1-based positions in candidates
    int outPosition = 1;
    int candidateCount = 1;  // number of candidates, 1 when there are none; Out's upper bound
    int probeWidth = 0;      // size of the first candidate; 0 = unknown
    int probeHeight = 0;
    PixelFormat probeFormat = PixelFormat::Rgba8;  // the format it decodes to, with a size
    // It holds high-dynamic-range values (OpenEXR, Radiance HDR, float TIFF): the Pixels row is
    // offered.
    bool probeHighDynamicRange = false;
    // The Pixels choice: such files kept as half floats. Not reset for a new path: it is
    // remembered while the viewer runs, and --float presets it.
    bool floatPixels = false;
    // A colour configuration is in use: such files are kept as half floats whatever the
    // choice, as its views take the files' own values.
    bool floatRequired = false;
    bool windowSizedForSequence = true;     // the window is created at the Sequence size
    bool windowSizedForPixelsRow = false;   // and without the Pixels row
    bool windowSizedForOverBudget = false;  // or the lines of an estimate over the budget
    // The cache's budget the estimate is held against (the viewer's, set as the dialog is
    // drawn); 0: no limit.
    uint64_t cacheBudgetBytes = 0;
    // The Missing line for the range it was found for, found again only when In, Out or the
    // candidates change rather than on every frame (ten thousand names take a while to read).
    bool missingKnown = false;
    int missingIn = 0, missingOut = 0;
    std::string missingLine;  // empty: nothing missing
};
