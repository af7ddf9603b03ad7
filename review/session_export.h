// The session export without its dialogs: every stored flat and rolled image of the station in
// one ANSI/NIST-ITL transaction (Type-1, Type-2, one Type-14 image record per image), each
// image graded with NFIQ on the way and WSQ-compressed by default, written atomically with the
// rights every saved file keeps. Before that, the whole sequence check of the session, whose
// findings the station shows before it asks whether to export anyway.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "images/finger_image_store.h"
#include "sequence/session_templates.h"

namespace review {

// 0.75 bits per pixel, the agencies' usual WSQ setting; 500 ppi, the scanner's resolution.
inline constexpr double kExportBitRate = 0.75;
inline constexpr int kExportPpi = 500;
// Added to a file name typed without an extension.
inline constexpr const char* kExportExtension = ".an2";

inline constexpr const char* kTextNothingStored = "No image is stored: nothing to export.";
inline constexpr const char* kTextExportAnyway = "Export anyway?";

// A copy of one stored image, taken when the export starts, so that a capture finishing while
// the export runs changes nothing in the file.
struct StoredPrint {
    images::ImageKind kind = images::ImageKind::Flat;
    int slot = 0;
    std::vector<std::uint8_t> pixels;  // 600 x 600
};

// Every stored image: an image that is not all white holds a capture. Rolled impressions first,
// then the flat ones, each in the standard finger order (right thumb .. left little), the order
// of a ten-print card.
std::vector<StoredPrint> collect_stored_prints(images::FingerImageStore& store);

struct AgencyIds {
    std::string destination;  // DAI, the receiver's code
    std::string originating;  // ORI, this station's agency
};

// Empty when both are usable: present, and printable ASCII only (the Type-1 record's rule);
// otherwise a message naming the identifier at fault.
std::string check_agency_ids(const AgencyIds& ids);

// The file the export writes: the chosen name, with kExportExtension added when it has none.
std::string resolve_export_path(const std::string& chosen_path);

struct ExportSettings {
    AgencyIds agencies;
    bool wsq = true;          // false: uncompressed 8-bit images
    std::time_t created = 0;  // DAT, GMT and the control number
};

// Told before image `done` of `total` is graded and encoded, and with done == total before the
// file is written; answering false cancels, and nothing is written.
using ExportProgress = std::function<bool(int done, int total)>;

enum ExportCode : int {
    kExportWritten = 0,
    kExportNothingStored = 1,
    kExportCancelled = 2,
    kExportFailed = 3,  // the message says why; no file was written or changed
};

struct ExportResult {
    int code = kExportFailed;
    std::string message;
    int images = 0;           // image records in the transaction
    std::vector<int> grades;  // NFIQ grade of each, in file order (0: could not be graded)
};

// The transaction of the prints, in `out` (replaced; empty unless written).
ExportResult build_session_transaction(const std::vector<StoredPrint>& prints,
                                       const ExportSettings& settings,
                                       const ExportProgress& progress,
                                       std::vector<std::uint8_t>& out);

// build_session_transaction, then the file, written whole or not at all.
ExportResult export_session(const std::vector<StoredPrint>& prints, const ExportSettings& settings,
                            const std::string& path, const ExportProgress& progress);

// The sequence check's lines for the operator: empty when it finds no problem.
std::vector<std::string> session_findings(const sequence::SessionTemplates& session);

// The findings, one a line, then kTextExportAnyway.
std::string export_anyway_question(const std::vector<std::string>& findings);

}  // namespace review
