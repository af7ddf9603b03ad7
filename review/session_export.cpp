/*
 * Turns the stored fingerprint images into one transaction in memory and writes it to a file as
 * the last step. The caller first takes copies with collect_stored_prints, then passes them with
 * the settings to export_session, which builds the records and touches the file once the build has
 * succeeded. Failures and cancels come back as a code with a message. The sequence findings and
 * the question made from them are separate helpers: the export itself does not run that check.
 */
#include "review/session_export.h"

#include <algorithm>

#include "images/image_files.h"
#include "interchange/an2k_build.h"
#include "interchange/finger_codes.h"
#include "nfiq/nfiq_grade.h"
#include "review/image_quality.h"
#include "sequence/sequence_check.h"
#include "wsq/wsq.h"

namespace review {

namespace {

// A single pixel that is not white is enough to count as a capture.
bool holds_capture(const std::uint8_t* image) {
    return std::any_of(image, image + images::kImageBytes,
                       [](std::uint8_t v) { return v != images::kWhite; });
}

std::string print_label(const StoredPrint& print) {
    return sequence::print_name({print.kind, print.slot});
}

// The NFIQ grade as the review pages show it; 0 where the engine could not grade the image.
int nfiq_grade(const StoredPrint& print) {
    const QualityOutcome outcome = outcome_of(
        nfiq::grade(print.pixels.data(), images::kImageWidth, images::kImageHeight, kExportPpi));
    // An empty image and one with too few minutiae also carry a grade worth recording. For any
    // other code the outcome's grade is ignored and 0 stands in for it.
    const bool graded = outcome.code == kQualityGraded || outcome.code == kQualityEmptyImage ||
                        outcome.code == kQualityTooFewMinutiae;
    return graded ? outcome.grade : 0;
}

// Starts from a fresh result, so grades gathered before the failure are dropped and the image
// count is 0.
ExportResult failed(std::string message) {
    ExportResult r;
    r.code = kExportFailed;
    r.message = std::move(message);
    return r;
}

ExportResult cancelled() {
    ExportResult r;
    r.code = kExportCancelled;
    r.message = "Cancelled.";
    return r;
}

bool printable_ascii(const std::string& text) {
    // Works whether char is signed or not: the byte 0xC3 is either -61, below 0x20, or 195, above
    // 0x7E, and is refused both ways. Control characters, among them the format's own separators
    // such as 0x1D, fail the lower bound.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::vector<StoredPrint> collect_stored_prints(images::FingerImageStore& store) {
    std::vector<StoredPrint> prints;
    for (const images::ImageKind kind : {images::ImageKind::Roll, images::ImageKind::Flat}) {
        // Walks the standard finger positions 1 to 10 and maps each to the station's slot, because
        // the order of the file follows the positions and not the slot numbers.
        for (int position = 1; position <= images::kFingerCount; ++position) {
            const int slot = interchange::station_slot(position);
            const std::uint8_t* image = store.image(kind, slot);
            if (!holds_capture(image)) continue;
            prints.push_back({kind, slot, {image, image + images::kImageBytes}});
        }
    }
    return prints;
}

std::string check_agency_ids(const AgencyIds& ids) {
    const struct {
        const char* name;
        const std::string& value;
    } fields[] = {{"Destination agency", ids.destination}, {"Originating agency", ids.originating}};
    // Stops at the first fault, so when both identifiers are bad the message names the
    // destination.
    for (const auto& f : fields) {
        if (f.value.empty()) return std::string(f.name) + " is missing.";
        if (!printable_ascii(f.value))
            return std::string(f.name) + " may hold only letters, digits, spaces and ASCII signs.";
    }
    return {};
}

// In "/tmp/a.b/session" the last dot is at 6 and the name starts at 9, so the dot belongs to a
// folder and ".an2" is added. In "/tmp/session." the dot at 12 is the last character, so the
// extension is added from its second character on, which avoids a double dot.
std::string resolve_export_path(const std::string& chosen_path) {
    const std::size_t slash = chosen_path.find_last_of('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen_path.find_last_of('.');
    // A dot in a folder name, or a hidden file's leading dot, starts no extension.
    if (dot == std::string::npos || dot <= name_start || dot + 1 == chosen_path.size())
        return chosen_path + (chosen_path.ends_with('.') ? kExportExtension + 1 : kExportExtension);
    return chosen_path;
}

ExportResult build_session_transaction(const std::vector<StoredPrint>& prints,
                                       const ExportSettings& settings,
                                       const ExportProgress& progress,
                                       std::vector<std::uint8_t>& out) {
    // Cleared before the first check, so that each early return leaves the caller no bytes from a
    // previous build.
    out.clear();
    if (prints.empty()) {
        ExportResult r;
        r.code = kExportNothingStored;
        r.message = kTextNothingStored;
        return r;
    }
    // Checked ahead of the loop, so a bad identifier is reported before any image is graded or
    // encoded.
    if (const std::string bad = check_agency_ids(settings.agencies); !bad.empty())
        return failed(bad);

    const int total = static_cast<int>(prints.size());
    ExportResult result;
    std::vector<interchange::An2kImage> records;
    for (int i = 0; i < total; ++i) {
        // An empty callback is allowed and means no reports and no cancelling. With two prints the
        // calls are (0, 2), (1, 2) and, after the loop, (2, 2).
        if (progress && !progress(i, total)) return cancelled();
        const StoredPrint& print = prints[static_cast<std::size_t>(i)];
        interchange::An2kImage image;
        image.position = interchange::standard_finger_position(print.slot);
        image.impression = print.kind == images::ImageKind::Roll ? interchange::kLiveScanRolled
                                                                 : interchange::kLiveScanPlain;
        image.width = images::kImageWidth;
        image.height = images::kImageHeight;
        image.ppi = kExportPpi;
        image.nfiq = nfiq_grade(print);
        image.comment = print_label(print);
        if (settings.wsq) {
            std::string error;
            image.compression = interchange::ImageCompression::Wsq;
            // One image that cannot be encoded fails the whole export; the message starts with the
            // name of its print.
            if (wsq::encode(print.pixels.data(), image.width, image.height, image.ppi,
                            kExportBitRate, image.data, &error) != wsq::kOk)
                return failed(print_label(print) + ": WSQ: " + error);
        } else {
            image.compression = interchange::ImageCompression::None;
            image.data = print.pixels;
        }
        // Added in step with the records, so grades[i] belongs to records[i].
        result.grades.push_back(image.nfiq);
        records.push_back(std::move(image));
    }
    if (progress && !progress(total, total)) return cancelled();

    interchange::TransactionHeader header;
    header.destination_agency = settings.agencies.destination;
    header.originating_agency = settings.agencies.originating;
    interchange::set_creation_time(header, settings.created);
    const interchange::Result written = interchange::write_image_transaction(
        header, records, interchange::ImageRecordKind::Type14, out);
    if (!written.ok()) {
        // Removes whatever the writer may have put there before it failed, to keep the rule that
        // out is empty unless written.
        out.clear();
        return failed("ANSI/NIST-ITL: " + written.message);
    }
    result.code = kExportWritten;
    result.images = total;
    return result;
}

ExportResult export_session(const std::vector<StoredPrint>& prints, const ExportSettings& settings,
                            const std::string& path, const ExportProgress& progress) {
    std::vector<std::uint8_t> bytes;
    ExportResult result = build_session_transaction(prints, settings, progress, bytes);
    // The file is first touched after this test, so a refusal or a cancel leaves an existing file
    // at the path as it was.
    if (result.code != kExportWritten) return result;
    const images::WriteResult written = images::WriteFileBytes(path, bytes.data(), bytes.size());
    if (!written) return failed(written.reason);
    return result;
}

std::vector<std::string> session_findings(const sequence::SessionTemplates& session) {
    const sequence::SequenceReport report = sequence::check_session(session);
    // The report as a whole decides: without a problem its lines are dropped, with one they are
    // all returned, including those that are no problem by themselves.
    if (!report.has_problem()) return {};
    return sequence::finding_texts(report);
}

// Each finding ends its own line, and the extra newline makes a blank line before the question. An
// empty list gives the blank line and the question alone.
std::string export_anyway_question(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& line : findings) text += line + "\n";
    return text + "\n" + kTextExportAnyway;
}

}  // namespace review
