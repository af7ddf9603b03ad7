// Interchange records: what other systems read from this station. One header per job; this
// one includes them all and shows which calls each caller needs. No Qt, no codec (WSQ bytes come
// in and go out already encoded), no exceptions: every reader and writer returns a code
// (result.h: kOk, kMalformed, kInvalidValue, kUnsupportedVersion, kBadArgument) and a message
// that names the record, field or value at fault.
//
// ANSI/NIST-ITL 1-2011, traditional encoding (VER 0500):
//   an2k_transaction.h  the data: records of fields (subfields of items), binary records
//   an2k_writer.h       write_transaction: every LEN and CNT computed
//   an2k_reader.h       read_transaction: framing by LEN, the content and field checks
//   an2k_build.h        Type-1 / Type-2 / Type-14 / Type-4 from the station's values
//   an2k_images.h       image_records: each image record's position, size, codec and bytes
//   an2k_dump.h         dump_transaction: every record and field as text
// ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004 minutiae records:
//   minutiae_record.h   write / read / detect / convert between the two
//   template_minutiae.h the extractor's template record as one view (angle conventions there)
// ISO/IEC 19794-4:2005 finger image records (.fir):
//   finger_image_record.h
// Shared codes: finger_codes.h (slot -> finger position, NFIQ -> quality fields, units).
//
// The callers, in short:
//   an2k make OUT [--wsq] POS:IMPRESSION:IMAGE...
//       An2kImage per argument (position, kLiveScanPlain/Rolled, size, raw pixels or WSQ
//       bytes with ImageCompression::Wsq, nfiq); TransactionHeader with set_creation_time;
//       write_image_transaction(header, images, ImageRecordKind::Type14, bytes).
//   an2k dump FILE       read_transaction(bytes, t); print dump_transaction(t) and r.issues.
//   an2k images FILE -o DIR
//       read_transaction; for each image_records(t) entry: "NONE" -> width x height pixels,
//       "WSQ20" -> decode data with the codec; name it by idc and positions.
//   extract --format iso|ansi
//       after Extract: minutiae_record_from_template(record, TemplateSource{w, h, ppi,
//       position, impression, nfiq}, MinutiaeFormat::..., rec); write_minutiae_record(rec, out).
//   Station "Export session..."
//       per stored image: An2kImage{standard_finger_position(slot), kLiveScanPlain or
//       kLiveScanRolled, 600, 600, ...WSQ bytes, nfiq grade}; header DAI/ORI from settings;
//       write_image_transaction; write the bytes atomically.
//   convert to .fir     single_finger_image_record(position, impression, w, h, ppi,
//                        kFirUncompressed or kFirWsq, bytes, nfiq); write_finger_image_record.
//   convert from .fir   read_finger_image_record; images[0] with record.compression.
#pragma once

#include "interchange/an2k_build.h"
#include "interchange/an2k_dump.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_reader.h"
#include "interchange/an2k_transaction.h"
#include "interchange/an2k_writer.h"
#include "interchange/finger_codes.h"
#include "interchange/finger_image_record.h"
#include "interchange/minutiae_record.h"
#include "interchange/result.h"
#include "interchange/template_minutiae.h"
