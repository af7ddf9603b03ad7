#include "interchange/finger_codes.h"

#include <cstdio>

#include "images/finger_position.h"

namespace interchange {

int standard_finger_position(int slot) {
    if (!images::is_finger_position(slot)) return 0;
    // Slots run right little .. right thumb, then left thumb .. left little; the standard
    // counts each hand from the thumb.
    return slot <= images::RightThumb ? images::RightThumb - slot + 1 : slot + 1;
}

int station_slot(int position) {
    if (position < 1 || position > 10) return -1;
    return position <= 5 ? images::RightThumb - (position - 1) : position - 1;
}

int nqm_value(int nfiq_grade) {
    return nfiq_grade >= 1 && nfiq_grade <= 5 ? nfiq_grade : 254;
}

int image_record_quality(int nfiq_grade) {
    return nfiq_grade >= 1 && nfiq_grade <= 5 ? (6 - nfiq_grade) * 20 : 254;
}

int minutiae_record_quality(int nfiq_grade) {
    return nfiq_grade >= 1 && nfiq_grade <= 5 ? (6 - nfiq_grade) * 20 : 0;
}

int ppcm_from_ppi(int ppi) {
    return (ppi * 100 + 127) / 254;
}

void ppmm_text(int ppi, char (&out)[6]) {
    // Hundredths of a millimetre, rounded: 500 ppi = 19.685 -> 19.69.
    int hundredths = (ppi * 10000 + 1270) / 2540;
    if (hundredths > 9999) hundredths = 9999;
    if (hundredths < 0) hundredths = 0;
    std::snprintf(out, sizeof out, "%02d.%02d", hundredths / 100, hundredths % 100);
}

}  // namespace interchange
