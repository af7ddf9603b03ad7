// The codes the interchange records share: finger positions, impression types and the NFIQ
// grade in each record's quality field.
#pragma once

#include <cstdint>

namespace interchange {

// Impression types of the friction-ridge tables (ANSI/NIST IMP, the minutiae and image records'
// impression field). A contact live-scan station writes only these two.
inline constexpr int kLiveScanPlain = 0;
inline constexpr int kLiveScanRolled = 1;

// Standard finger position (1 right thumb .. 5 right little, 6 left thumb .. 10 left little) of
// a station slot (images::FingerPosition: 0 right little .. 4 right thumb, 5 left thumb .. 9
// left little); 0 (unknown finger) for anything else.
int standard_finger_position(int slot);
// The station slot of a standard position 1..10; -1 for anything else.
int station_slot(int position);

// NFIQ 1.0 grade as ANSI/NIST NQM writes it: 1..5, 254 when none was computed (grade 0 or
// anything outside 1..5).
int nqm_value(int nfiq_grade);
// NFIQ 1.0 grade on the 0..100 scale of the ISO/ANSI records: (6 - NFIQ) x 20, so 1 -> 100,
// 3 -> 60, 5 -> 20. 254 (not computed) for the image record without a grade, 0 for the
// minutiae records (which have no "not computed" value).
int image_record_quality(int nfiq_grade);
int minutiae_record_quality(int nfiq_grade);

// Pixels per centimetre from pixels per inch, rounded: 500 -> 197.
int ppcm_from_ppi(int ppi);
// Type-1 NSR/NTR text: pixels per millimetre as NN.NN, 500 -> "19.69".
void ppmm_text(int ppi, char (&out)[6]);

}  // namespace interchange
